// Bitmaps: the build side's encoder against the library's decoder, and hand-made streams.
#include "penlib/rsc/bitmap.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/resource_format.h"
#include "resources/tools/bitmap_encode.h"
#include "tests/resources/helpers.h"

namespace {

using pictures::Picture;

Picture Random(int w, int h, unsigned seed, int density) {
  std::mt19937 rng(seed);
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h), 0, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Mostly rows like the one above, as pictures are, with scattered changes.
      uint8_t above = y ? p.pixels[(y - 1) * w + x] : 0;
      p.pixels[y * w + x] = static_cast<int>(rng() % 100) < density ? !above : above;
    }
  }
  return p;
}

// A bitmap resource around a hand-made run-length stream.
std::vector<uint8_t> Resource(int w, int h, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> r;
  r.reserve(19 + stream.size());
  r.resize(16, 0);
  r[0] = 'B';
  r[1] = 'I';
  rscfmt::PutU16(&r[2], 16);
  rscfmt::PutU16(&r[4], static_cast<uint16_t>(w));
  rscfmt::PutU16(&r[6], static_cast<uint16_t>(h));
  rscfmt::PutU16(&r[8], static_cast<uint16_t>(3 + stream.size()));
  r[11] = 1;
  r[12] = 1;
  for (uint8_t b : {0xFA, 0x06, 0x40}) r.push_back(b);
  for (uint8_t b : stream) r.push_back(b);
  return r;
}

TEST(Bitmap, EncoderAndDecoderRoundTrip) {
  struct Case {
    int w, h, density;
  } cases[] = {{174, 162, 3}, {640, 400, 1}, {1, 1, 50}, {17, 5, 50}, {16, 300, 0}, {129, 3, 90}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Picture p = Random(c.w, c.h, seed++, c.density);
    std::vector<uint8_t> r = rscbuild::EncodeBitmap(p);
    EXPECT_EQ(r.back(), 0x00);
    EXPECT_EQ(rscfmt::GetU16(&r[8]), r.size() - 16);
    penlib::Bitmap b;
    std::string error;
    ASSERT_TRUE(penlib::DecodeBitmap(r.data(), r.size(), b, &error)) << error;
    EXPECT_EQ(b.width, c.w);
    EXPECT_EQ(b.height, c.h);
    EXPECT_EQ(b.pixels, p.pixels);
  }
}

TEST(Bitmap, BuiltPicturesDecodeToTheirSizes) {
  for (uint16_t id = 0x8000; id <= 0x8009; ++id) {
    std::vector<uint8_t> r = rsctest::BuiltResource(id);
    penlib::Bitmap b;
    std::string error;
    ASSERT_TRUE(penlib::DecodeBitmap(r.data(), r.size(), b, &error)) << id << ": " << error;
    EXPECT_EQ(b.width, id == 0x8000 ? 174 : 640);
    EXPECT_EQ(b.height, id == 0x8000 ? 162 : 400);
    const uint8_t tail[] = {0, 1, 1, 0, 0, 0, 0xFA, 0x06, 0x40};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), r.begin() + 10));
  }
}

TEST(Bitmap, RowDeltaOfABlankPage) {
  Picture blank{640, 400, std::vector<uint8_t>(640 * 400, 0), 0, {}};
  std::vector<uint8_t> delta = rscbuild::RowDelta(rscbuild::PackRows(blank), 80);
  EXPECT_EQ(delta.size(), 80u + 399 * 10);  // row 0, then a zero mask per row
  Picture face{174, 162, std::vector<uint8_t>(174 * 162, 0), 0, {}};
  EXPECT_EQ(rscbuild::RowDelta(rscbuild::PackRows(face), 22).size(), 22u + 161 * 3);
}

TEST(Bitmap, PixelOrderOfAWord) {
  // Pixel 0 is bit 7 of the word's second byte, pixel 8 bit 7 of its first.
  Picture p{16, 1, std::vector<uint8_t>(16, 0), 0, {}};
  p.pixels[0] = 1;
  p.pixels[15] = 1;
  EXPECT_EQ(rscbuild::PackRows(p), (std::vector<uint8_t>{0x01, 0x80}));
  penlib::Bitmap b;
  std::vector<uint8_t> r = Resource(16, 1, {0x02, 0x01, 0x80, 0x00});
  ASSERT_TRUE(penlib::DecodeBitmap(r.data(), r.size(), b, nullptr));
  EXPECT_EQ(b.pixels, p.pixels);
}

TEST(Bitmap, HandMadeStreams) {
  penlib::Bitmap b;
  std::string error;
  // 16 x 3: row 0 and the mask of row 1 in one copy that crosses the row, then a run for the
  // changed bytes of row 1 and a zero mask for row 2.
  std::vector<uint8_t> r = Resource(16, 3, {0x03, 0xFF, 0x00, 0xC0, 0x82, 0x0F, 0x81, 0x00, 0x00});
  ASSERT_TRUE(penlib::DecodeBitmap(r.data(), r.size(), b, &error)) << error;
  auto black = [&b](int y) {
    int n = 0;
    for (int x = 0; x < 16; ++x) n += b.Black(x, y);
    return n;
  };
  EXPECT_EQ(black(0), 8);  // 0xFF in the first byte: the right half
  EXPECT_TRUE(b.Black(8, 0) && !b.Black(0, 0));
  EXPECT_EQ(black(1), 8);  // 0x0F 0x0F: four on each half
  EXPECT_EQ(black(2), 8);  // the same as the row above

  // A run of 127 zero bytes makes a blank 640-pixel row 0 plus 47 bytes of masks.
  // Rows 1..4 need 4 masks of 10 bytes: 40 of the 47 are there, 7 are too many.
  r = Resource(640, 5, {0xFF, 0x00, 0x00});
  EXPECT_FALSE(penlib::DecodeBitmap(r.data(), r.size(), b, &error));
  EXPECT_NE(error.find("runs long"), std::string::npos) << error;
  r = Resource(640, 5, {0xF8, 0x00, 0x00});  // 120 = 80 + 4 x 10
  ASSERT_TRUE(penlib::DecodeBitmap(r.data(), r.size(), b, &error)) << error;
  EXPECT_EQ(b.height, 5);
  // The end byte: the encoder's longest run and copy are 127 bytes, and the stream ends in 0x00.
  std::vector<uint8_t> same(300, 0xAA);
  std::vector<uint8_t> coded = rscbuild::RunLength(same);
  EXPECT_EQ(coded, (std::vector<uint8_t>{0xFF, 0xAA, 0xFF, 0xAA, 0xAE, 0xAA, 0x00}));
  std::vector<uint8_t> mixed(200);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i);
  coded = rscbuild::RunLength(mixed);
  ASSERT_EQ(coded.size(), 1 + 127 + 1 + 73 + 1u);
  EXPECT_EQ(coded[0], 127);
  EXPECT_EQ(coded[128], 73);
  EXPECT_EQ(coded.back(), 0x00);
}

}  // namespace
