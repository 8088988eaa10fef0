// Damaged input: each fixture is a good resource with one thing broken. Every one is refused
// with a non-zero status and without reading past its end (the sanitizers watch that).
#include <gtest/gtest.h>

#include <functional>

#include "formats/resource_format.h"
#include "penlib/penlib.h"
#include "penlib/rsc/bitmap.h"
#include "penlib/rsc/font.h"
#include "penlib/rsc/resources.h"
#include "platform/api.h"
#include "platform/link.h"
#include "resources/tools/bitmap_encode.h"
#include "resources/tools/container.h"
#include "resources/tools/form_source.h"
#include "tests/resources/helpers.h"

namespace {

using namespace rscfmt;
using Bytes = std::vector<uint8_t>;

// One way to break a good resource. what labels the case in a failure trace; breakIt edits a fresh
// copy of the good bytes in place, by resizing it or overwriting fields, so cases never build on
// each other.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> breakIt;
};

// Parses a copy trimmed to exactly its size, so a read past the end is a sanitizer error.
bool ParseForm(const Bytes& b) {
  // A vector cut with resize keeps its old capacity, so a read just past its new end could still
  // land in allocated memory. A heap block of exactly b.size() bytes makes the first byte too far
  // detectable.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
  std::copy(b.begin(), b.end(), exact.get());
  penlib::rsc::FormResource form;
  uint16_t status = 0;
  bool ok = penlib::rsc::ParseFormResource(exact.get(), b.size(), nullptr, form, &status);
  // The two ways of reporting must agree: true goes with status 0, false with a non-zero status.
  EXPECT_EQ(ok, status == 0);
  return ok;
}

TEST(Damaged, Containers) {
  rsctest::InstalledLibrary library;
  const Bytes good = rsctest::ReadBytes(ORSA_CONTAINER);
  // Entries follow the file header without a gap. The header takes 26 bytes and an entry 16, so
  // the 23 entries end at 26 + 368 = 394, where the first resource starts.
  auto entry = [](Bytes& b, size_t i) {
    return EditRecord<RscDirEntry>(b, sizeof(RscFileHeader) + i * sizeof(RscDirEntry));
  };
  auto header = [](Bytes& b) { return EditRecord<RscFileHeader>(b, 0); };
  // Each case aims at one check. An entry size of 2835 for the font is one byte more than its
  // 2834, and the font ends the file. File offset 30 lies between the header's end at 26 and the
  // directory's end at 394. A directory size of 352 is 22 entries of 16 bytes, against a count of
  // 23.
  const Damage cases[] = {
      {"directory longer than the file",
       [&](Bytes& b) {
         // Count and size are changed together, 4000 x 16 = 64000, so they still agree and the
         // refusal has to come from the comparison with the file's length.
         header(b)->dirCount = 4000;
         header(b)->dirSize = 64000;
       }},
      {"directory size and count disagree", [&](Bytes& b) { header(b)->dirSize = 352; }},
      {"entry reaching past the end", [&](Bytes& b) { entry(b, 22)->size = 2835; }},
      {"entry starting past the end", [&](Bytes& b) { entry(b, 3)->fileOffset = 0x7FFFFFF0; }},
      {"entry inside the directory", [&](Bytes& b) { entry(b, 0)->fileOffset = 30; }},
      {"file cut inside the directory", [](Bytes& b) { b.resize(200); }},
      {"file cut inside the last resource", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"header mark broken", [](Bytes& b) { b[0] = 0xFC; }},
      {"header only", [](Bytes& b) { b.resize(20); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes b = good;
    d.breakIt(b);
    std::string path = rsctest::TempPath("damaged.rsc");
    rsctest::WriteBytes(path, b);
    // Starts at 0, the success value, so the check below passes only if the open call really
    // writes an error.
    uint16_t status = 0;
    EXPECT_EQ(penlib::rsc::OpenResourceFile(path.c_str(), &status), 0);
    EXPECT_NE(status, 0);
  }
  penlib::rsc::CloseAll();
}

TEST(Damaged, Forms) {
  const Bytes beef = rsctest::BuiltResource(0x800B);
  const Bytes check = rsctest::BuiltResource(0x8042);
  // Both forms must parse untouched, otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(ParseForm(beef));
  ASSERT_TRUE(ParseForm(check));
  // beefForm: seven controls, eight labels, one picture, then its string table of 11 texts.
  const size_t controls = 80, labels = 80 + 7 * 51, table = labels + 8 * 19 + 16;
  auto head = [](Bytes& b) { return EditRecord<FormResourceHeader>(b, 0); };
  // Reaches the k-th 16-bit offset behind the string table's header; the table starts at 80 + 357
  // + 152 + 16 = 605. The 11 texts use offsets 0 to 10, and slot 11 behind them holds the table's
  // size.
  auto offsets = [&](Bytes& b, size_t k) {
    return EditRecord<Le16>(b, table + sizeof(StringTableHeader) + 2 * k);
  };
  // The numbers are picked against the form's 1267 bytes. Thirty controls of 51 bytes from 80
  // would end at 1610, eight labels of 19 bytes from 1200 at 1352, and a string table at 1266 has
  // a single byte left for its header. The textIndex edits hit the second control and the second
  // label, so checking just the first record of a list is not enough.
  const Damage cases[] = {
      {"shorter than its header", [](Bytes& b) { b.resize(79); }},
      {"control textIndex beyond the table",
       [&](Bytes& b) { EditRecord<ControlRecord>(b, controls + 51)->textIndex = 12; }},
      {"label textIndex beyond the table",
       [&](Bytes& b) { EditRecord<LabelRecord>(b, labels + 19)->textIndex = 40; }},
      {"control count that does not fit", [&](Bytes& b) { head(b)->controlCount = 30; }},
      {"label section past the end", [&](Bytes& b) { head(b)->labels.offset = 1200; }},
      {"section pointer without its marker", [&](Bytes& b) { head(b)->controls.marker = 0; }},
      {"section inside the header", [&](Bytes& b) { head(b)->controls.offset = 10; }},
      {"a fifth list", [&](Bytes& b) { head(b)->fifthCount = 1; }},
      {"string table past the end", [&](Bytes& b) { head(b)->strings.offset = 1266; }},
      {"text count past the end",
       [&](Bytes& b) { EditRecord<StringTableHeader>(b, table)->count = 3000; }},
      {"table size past the end",
       [&](Bytes& b) { *offsets(b, 11) = static_cast<uint16_t>(b.size()); }},
      {"text offsets out of order", [&](Bytes& b) { *offsets(b, 1) = 2; }},
      {"text without its terminating zero", [](Bytes& b) { b.back() = 'x'; }},
      {"resource cut inside the table", [](Bytes& b) { b.resize(b.size() - 10); }},
      {"table mark broken", [&](Bytes& b) { b[table] = 'T'; }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes b = beef;
    d.breakIt(b);
    EXPECT_FALSE(ParseForm(b));
  }
  Bytes fields = check;
  // Sections may overlap: the parser's limit is the end of the resource, not the start of the next
  // section.
  head(fields)->fieldCount = 5;  // five fields of 71 bytes run into the controls: still inside
  EXPECT_TRUE(ParseForm(fields));
  // 12 x 71 = 852 bytes, and a section cannot start inside the 80-byte header, so the fields would
  // end at 932 or later in a form of 857 bytes.
  head(fields)->fieldCount = 12;  // twelve reach past the end
  EXPECT_FALSE(ParseForm(fields));
}

// A form's limits on what it may ask to draw: each case is a form at a limit, taken, and the
// same form one step past it, refused as damaged.
TEST(Damaged, FormsAskingToDrawMoreThanAFormMay) {
  using penlib::rsc::kFormObjectLimit;
  using penlib::rsc::kFormTextLimit;
  auto page = [] {
    rscbuild::FormSource f;
    f.id = 0x8000;
    f.bounds = {0, 0, -1, -1};
    return f;
  };
  auto labels = [](rscbuild::FormSource& f, size_t n, uint16_t text) {
    for (size_t i = 0; i < n; ++i) f.labels.push_back({0, {0, 0, -1, -1}, text, 0});
  };
  // A whole-panel picture for every bitmap id: drawn as large as the bitmap, whatever its
  // record says.
  auto panel = std::make_shared<penlib::Bitmap>();
  panel->width = 640;
  panel->height = 400;
  panel->pixels.assign(size_t{640} * 400, 0);
  const penlib::rsc::BitmapSource bitmaps = [&](uint16_t, uint16_t*) { return panel; };
  struct Limit {
    const char* what;
    std::function<void(rscbuild::FormSource&)> atTheLimit, oneStepPast;
  };
  const Limit limits[] = {
      {"objects", [&](auto& f) { labels(f, kFormObjectLimit, 0); },
       [&](auto& f) { labels(f, 1, 0); }},
      // One long text named by many labels counts for each of them.
      {"characters shown",
       [&](auto& f) {
         f.texts = {std::string(kFormTextLimit / 16, 'W'), "x"};
         labels(f, 16, 1);
         labels(f, 20, 0);
       },
       [&](auto& f) { labels(f, 1, 2); }},
      // The form itself and fifteen panels more: fourteen buttons over all of it (as much as
      // lies on it), one over all but its last row, and a line along that row; a button beside
      // the form and a field above it paint nothing.
      {"pixels painted",
       [&](auto& f) {
         for (int i = 0; i < 14; ++i) f.controls.push_back({0, {-5, -5, 700, 500}, 0, 0, 0, 1});
         f.controls.push_back({0, {0, 0, 640, 399}, 0, 0, 0, 1});
         f.labels.push_back({0, {0, 399, 640, 0}, 0, 1});
         f.controls.push_back({0, {640, 0, 640, 400}, 0, 0, 0, 1});
         f.fields.push_back({0, {0, -400, 640, 400}, 0x0001, {}});
       },
       [&](auto& f) {
         f.labels.push_back({0, {0, 10, 1, 0}, 0, 1});
       }},
      {"pixels painted by pictures",
       [&](auto& f) {
         for (int i = 0; i < 15; ++i) f.pictures.push_back({0, {0, 0, 1, 1}, 0x8100});
         f.pictures.push_back({0, {-640, 0, 1, 1}, 0x8100});
       },
       [&](auto& f) { f.pictures.back().rect.left = -639; }},
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.what);
    rscbuild::FormSource f = page();
    limit.atTheLimit(f);
    for (int past = 0; past < 2; ++past) {
      if (past) limit.oneStepPast(f);
      const Bytes b = rscbuild::CompileForm(f);
      penlib::rsc::FormResource form;
      uint16_t status = 0;
      std::string why;
      EXPECT_EQ(penlib::rsc::ParseFormResource(b.data(), b.size(), bitmaps, form, &status, &why),
                past == 0)
          << why;
      EXPECT_EQ(status, past ? penlib::kErrDamaged : 0);
    }
  }
}

// A container of forms whose picture records name 4096 x 4096 bitmaps of 4 KiB each (the
// largest side the decoder takes, all white): form 0x8000 has `records` pictures of one bitmap,
// form 0x8001 one picture of each of `distinct` bitmaps.
Bytes PictureBomb(int records, int distinct) {
  pictures::Picture white;
  white.width = white.height = 4096;
  white.pixels.assign(size_t{4096} * 4096, 0);
  const Bytes bitmap = rscbuild::EncodeBitmap(white);
  std::vector<rscbuild::Resource> resources;
  rscbuild::FormSource one, many;
  one.id = 0x8000;
  many.id = 0x8001;
  one.bounds = many.bounds = rscbuild::SrcRect{0, 0, -1, -1};
  // Beside the panel, so that they paint nothing and only the decoding is measured.
  for (int i = 0; i < records; ++i) {
    one.pictures.push_back({static_cast<uint16_t>(i), {-4096, 0, -1, -1}, 0x8100});
  }
  for (int i = 0; i < distinct; ++i) {
    const uint16_t id = static_cast<uint16_t>(0x8100 + i);
    many.pictures.push_back({static_cast<uint16_t>(i), {0, 0, -1, -1}, id});
    resources.push_back({id, kRscTypeBitmap, bitmap});
  }
  resources.push_back({one.id, kRscTypeForm, rscbuild::CompileForm(one)});
  resources.push_back({many.id, kRscTypeForm, rscbuild::CompileForm(many)});
  Bytes container;
  std::string error;
  EXPECT_TRUE(rscbuild::BuildContainer(resources, 0, container, &error)) << error;
  return container;
}

TEST(Damaged, PicturesAreDecodedOnceAndWithinTheBudget) {
  rsctest::InstalledLibrary library;
  using penlib::rsc::HeldPictureBytes;
  constexpr size_t kSide = 4096 * 4096;
  ASSERT_EQ(penlib::rsc::kPictureBudgetBytes, 4 * kSide);
  // 1000 records of one picture in a form of 16 KB: the picture is decoded once (16 MiB), not
  // 1000 times (16 GiB).
  const std::string path = rsctest::TempPath("bomb.rsc");
  rsctest::WriteBytes(path, PictureBomb(1000, 5));
  EXPECT_LT(rsctest::ReadBytes(path).size(), 100'000u);
  uint16_t status = 0;
  ASSERT_NE(penlib::rsc::OpenResourceFile(path.c_str(), &status), 0);
  {
    penlib::rsc::FormResource form, again;
    ASSERT_TRUE(penlib::rsc::ReadForm(0x8000, form, &status));
    ASSERT_TRUE(penlib::rsc::ReadForm(0x8000, again, &status));
    ASSERT_EQ(form.pictures.size(), 1000u);
    EXPECT_EQ(form.pictures.front().bitmap, form.pictures.back().bitmap);
    EXPECT_EQ(form.pictures.front().bitmap, again.pictures.front().bitmap);
    EXPECT_EQ(HeldPictureBytes(), kSide);
    // Five pictures of that size pass the budget (the one already held counts): the form is
    // refused as a damaged one, and what it had decoded is let go.
    penlib::rsc::FormResource five;
    EXPECT_FALSE(penlib::rsc::ReadForm(0x8001, five, &status));
    EXPECT_EQ(status, penlib::kErrDamaged);
    EXPECT_EQ(HeldPictureBytes(), kSide);
  }
  EXPECT_EQ(HeldPictureBytes(), 0u);
  {
    // With nothing held, four fill the budget exactly, and a form naming one of them again
    // shares it.
    rsctest::WriteBytes(path, PictureBomb(1, 4));
    ASSERT_NE(penlib::rsc::OpenResourceFile(path.c_str(), &status), 0);
    penlib::rsc::FormResource four, one;
    EXPECT_TRUE(penlib::rsc::ReadForm(0x8001, four, &status));
    EXPECT_TRUE(penlib::rsc::ReadForm(0x8000, one, &status));
    EXPECT_EQ(HeldPictureBytes(), 4 * kSide);
  }
  EXPECT_EQ(HeldPictureBytes(), 0u);
  penlib::rsc::CloseAll();
}

// A container of bitmaps 0x8100 and up, one of each picture, and a form 0x8000 showing them.
Bytes PictureContainer(const std::vector<pictures::Picture>& pictures) {
  std::vector<rscbuild::Resource> resources;
  rscbuild::FormSource form;
  form.id = 0x8000;
  form.bounds = rscbuild::SrcRect{0, 0, -1, -1};
  for (size_t i = 0; i < pictures.size(); ++i) {
    const uint16_t id = static_cast<uint16_t>(0x8100 + i);
    form.pictures.push_back({static_cast<uint16_t>(i), {0, 0, -1, -1}, id});
    resources.push_back({id, kRscTypeBitmap, rscbuild::EncodeBitmap(pictures[i])});
  }
  resources.push_back({form.id, kRscTypeForm, rscbuild::CompileForm(form)});
  Bytes container;
  std::string error;
  EXPECT_TRUE(rscbuild::BuildContainer(resources, 0, container, &error)) << error;
  return container;
}

// Pictures decoded for the process before any library is installed (as a kiosk does before its
// visits) are taken as they are by every library installed later, from any file holding the
// same bytes, and count once against the budget; a picture of other bytes is decoded as ever.
// In a process of its own: what is prepared stays for the process.
TEST(Damaged, PreparedPicturesAreSharedByEveryLibraryInstalledLater) {
  using penlib::rsc::HeldPictureBytes;
  pictures::Picture a, b, c;
  a.width = b.width = c.width = 64;
  a.height = b.height = c.height = 32;
  a.pixels.assign(64 * 32, 0);
  b.pixels = c.pixels = a.pixels;
  b.pixels[100] = 1;
  c.pixels[200] = 1;
  const std::string path = rsctest::TempPath("prepared.rsc");
  const std::string other = rsctest::TempPath("other.rsc");
  rsctest::WriteBytes(path, PictureContainer({a, b}));
  rsctest::WriteBytes(other, PictureContainer({b, c}));
  auto check = [&]() -> const char* {
    if (penlib::PreparePictures(rsctest::TempPath("missing.rsc").c_str())) return "missing file";
    if (!penlib::PreparePictures(path.c_str())) return "not prepared";
    if (HeldPictureBytes() != 2 * 64 * 32) return "not held once each";
    const penlib::Bitmap* second = nullptr;
    for (int visit = 0; visit < 2; ++visit) {
      rsctest::InstalledLibrary library;
      uint16_t status = 0;
      if (penlib::rsc::OpenResourceFile(path.c_str(), &status) == 0) return "not opened";
      penlib::rsc::FormResource form;
      if (!penlib::rsc::ReadForm(0x8000, form, &status)) return "form not read";
      if (visit == 0) second = form.pictures[1].bitmap.get();
      if (form.pictures[1].bitmap.get() != second) return "decoded again";
      if (!form.pictures[1].bitmap->Black(100 % 64, 100 / 64)) return "wrong picture";
      if (HeldPictureBytes() != 2 * 64 * 32) return "held twice";
    }
    // The same bytes in another file are the same picture; other bytes are decoded.
    rsctest::InstalledLibrary library;
    uint16_t status = 0;
    if (penlib::rsc::OpenResourceFile(other.c_str(), &status) == 0) return "other not opened";
    if (penlib::rsc::ReadPicture(0x8100, &status).get() != second) return "same bytes decoded";
    std::shared_ptr<const penlib::Bitmap> third = penlib::rsc::ReadPicture(0x8101, &status);
    if (!third || !third->Black(200 % 64, 200 / 64)) return "other bytes not decoded";
    if (HeldPictureBytes() != 3 * 64 * 32) return "other bytes not counted";
    if (penlib::rsc::ReadPicture(0x8000, &status)) return "a form taken for a picture";
    return nullptr;
  };
  EXPECT_EXIT(
      {
        const char* wrong = check();
        if (wrong) std::fprintf(stderr, "%s\n", wrong);
        std::_Exit(wrong ? 1 : 0);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(Damaged, Bitmaps) {
  const Bytes good = rsctest::BuiltResource(0x8000);
  ASSERT_FALSE(good.empty());
  auto decodes = [](const Bytes& b) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
    std::copy(b.begin(), b.end(), exact.get());
    penlib::Bitmap bitmap;
    return penlib::DecodeBitmap(exact.get(), b.size(), bitmap, nullptr);
  };
  ASSERT_TRUE(decodes(good));
  auto head = [](Bytes& b) { return EditRecord<BitmapHeader>(b, 0); };
  // Keeps the good 16-byte header and the three opening bytes, replaces the stream and brings
  // dataSize in line with it. Without that last step the size check could refuse the resource
  // before the stream is looked at.
  auto withStream = [&](Bytes& b, const Bytes& stream) {
    b.assign(good.begin(), good.begin() + 19);
    b.insert(b.end(), stream.begin(), stream.end());
    head(b)->dataSize = static_cast<uint16_t>(b.size() - 16);
  };
  const Damage cases[] = {
      {"stream ends early (end byte too soon)",
       [&](Bytes& b) {
         // 0x96 is a run of 0x16 = 22 bytes, just row 0 of a picture 174 pixels wide; the end byte
         // then comes before the other 161 rows.
         withStream(b, {0x96, 0x00, 0x00});
       }},
      {"stream runs long",
       [&](Bytes& b) {
         // Eight runs of 127 give 1016 bytes, while a blank picture of this size takes 22 + 161 x
         // 3 = 505, so the fourth run already passes the end.
         withStream(b, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                        0xFF, 0x00, 0xFF, 0x00, 0x00});
       }},
      {"copy past the end",
       [&](Bytes& b) {
         // 0x7F announces a copy of 127 bytes, but two follow.
         withStream(b, {0x7F, 0x01, 0x02});
       }},
      {"run without its byte", [&](Bytes& b) { withStream(b, {0x85}); }},
      {"no end byte", [](Bytes& b) { b.back() = 0x81; }},
      {"bytes behind the end byte",
       [&](Bytes& b) {
         b.push_back(0x00);
         // Counts the extra byte in, so that the sizes agree and the misplaced end byte is what
         // gets noticed.
         head(b)->dataSize = static_cast<uint16_t>(b.size() - 16);
       }},
      {"data size disagrees", [&](Bytes& b) { head(b)->dataSize = 100; }},
      {"mark broken", [](Bytes& b) { b[0] = 'X'; }},
      {"opening bytes broken", [](Bytes& b) { b[17] = 0x07; }},
      {"width zero", [&](Bytes& b) { head(b)->width = 0; }},
      {"mask bit past the row",
       [&](Bytes& b) {
         // A row has 22 bytes, numbered 0 to 21, and its three mask bytes have 24 bits, highest
         // bit first. The last two bits therefore name no byte; setting one must not lead to a
         // write behind the row.
         Bytes s(22, 0);  // row 0
         s.push_back(0x00);
         s.push_back(0x00);
         s.push_back(0x01);  // bit 0 of the third mask byte: row byte 23 of 22
         s.push_back(0x55);
         // The 26 bytes fit one copy, whose count byte is simply their number; this works up to
         // 127.
         Bytes stream = {static_cast<uint8_t>(s.size())};
         stream.insert(stream.end(), s.begin(), s.end());
         stream.push_back(0x00);
         withStream(b, stream);
       }},
      {"header only", [](Bytes& b) { b.resize(16); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes b = good;
    d.breakIt(b);
    EXPECT_FALSE(decodes(b));
  }
}

TEST(Damaged, Fonts) {
  const Bytes good = rsctest::BuiltResource(0x800A);
  auto parses = [](const Bytes& b) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
    std::copy(b.begin(), b.end(), exact.get());
    penlib::FontFace face;
    return penlib::ParseFont(exact.get(), b.size(), face, nullptr);
  };
  ASSERT_TRUE(parses(good));
  auto head = [](Bytes& b) { return EditRecord<FontHeader>(b, 0); };
  auto entry = [](Bytes& b, size_t k) { return EditRecord<FontCharEntry>(b, FontCharEntryAt(k)); };
  // An offset of 2820 leaves 14 of the font's 2834 bytes for the glyph. The cuts fall in the
  // glyphs, the table and the header in turn, and the remaining cases change one header field
  // each.
  const Damage cases[] = {
      {"table entry pointing outside", [&](Bytes& b) { entry(b, 96)->offset = 2820; }},
      {"table entry wider than its data", [&](Bytes& b) { entry(b, 96)->width = 20; }},
      {"cut inside the glyphs", [](Bytes& b) { b.resize(2000); }},
      {"cut inside the table", [](Bytes& b) { b.resize(300); }},
      {"cut inside the header", [](Bytes& b) { b.resize(100); }},
      {"last character beyond the table", [&](Bytes& b) { head(b)->lastChar = 0xFF; }},
      {"first above last", [&](Bytes& b) { head(b)->firstChar = 0x80; }},
      {"default character outside", [&](Bytes& b) { head(b)->defaultChar = 0x70; }},
      {"another version", [&](Bytes& b) { head(b)->version = 0x0300; }},
      {"height zero", [&](Bytes& b) { head(b)->pixelHeight = 0; }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    Bytes b = good;
    d.breakIt(b);
    EXPECT_FALSE(parses(b));
  }
}

// A font resource shorter than the size its own header states, selected as the program selects
// its font: through the library, from the copy RscGetResource handed out. The library reads no
// further than the resource, refuses the font and keeps the current one.
TEST(Damaged, FontsSelectedThroughTheLibrary) {
  const Bytes good = rsctest::BuiltResource(0x800A);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    // Whether FntSetFont should take the font; if not, the system font must stay current.
    bool accepted;
  };
  // The cuts get shorter until the size itself is in doubt: six bytes still hold the size word,
  // which claims more than is there, and with four even reading it would pass the end.
  const Case cases[] = {
      {"the font as built", [](Bytes&) {}, true},
      {"cut inside the glyphs, size word kept", [](Bytes& b) { b.resize(2000); }, false},
      {"cut inside the table, size word kept", [](Bytes& b) { b.resize(300); }, false},
      {"cut inside the header", [](Bytes& b) { b.resize(100); }, false},
      {"only the size word", [](Bytes& b) { b.resize(6); }, false},
      {"under six bytes", [](Bytes& b) { b.resize(4); }, false},
      {"empty", [](Bytes& b) { b.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes font = good;
    c.breakIt(font);
    Bytes container;
    // The container is well formed and its directory records the shortened length, so opening and
    // fetching succeed and the damage first shows when the font is selected.
    ASSERT_TRUE(rscbuild::BuildContainer({{0x800A, kRscTypeFont, font}}, 0, container, nullptr));
    const std::string path = rsctest::TempPath("short-font.rsc");
    rsctest::WriteBytes(path, container);
    // Installed and removed once per case, so that each starts with the system font current and no
    // font carries over.
    penlib::Install(0x60, penlib::Config{});
    ApiAttach();
    ErrorWord status = 1;
    uint16_t file = RscOpenResourceFile(path.c_str(), &status);
    ASSERT_EQ(status, 0);
    uint16_t type = 0;
    FontPtr resource = RscGetResource(0x800A, &type, &status);
    ASSERT_EQ(status, 0);
    // Closed before the font is selected: the pointer handed out must outlive the file.
    RscCloseResourceFile(file, &status);
    // Returns the font that was current before the call, whether or not the new one is accepted.
    FontPtr system = FntSetFont(resource);
    EXPECT_NE(system, nullptr);
    // The built font is 12 high and 10 wide, the system font 16 by 8, so the metrics tell which
    // one is current.
    EXPECT_EQ(FntLineHeight(), c.accepted ? 12 : 16);
    EXPECT_EQ(FntCharWidth(), c.accepted ? 10 : 8);
    // The font given back is the one current before, either way.
    EXPECT_EQ(FntSetFont(system), c.accepted ? resource : system);
    ApiDetach();
    penlib::Uninstall();
  }
}

}  // namespace
