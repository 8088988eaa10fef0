// Forms: a form resource turned into the library's form model.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "formats/resource_format.h"
#include "penlib/backend.h"
#include "penlib/rsc/bitmap.h"
#include "penlib/rsc/resources.h"

namespace penlib::rsc {

namespace {

// Sizes are copied as stored, so a -1 comes through unchanged; only the form's bounds and pictures
// read with a source have it resolved afterwards.
Rect ToRect(const rscfmt::RscRect& r) {
  return Rect{r.left, r.top, r.width, r.height};
}

// The pixels of a rectangle in form coordinates that lie within the form's bounds and on the
// screen, which is 640 pixels along its longer side whichever way the display is turned.
int64_t SeenArea(const Rect& form, int left, int top, int width, int height) {
  auto seen = [](int from, int size, int formAt, int formSize) -> int64_t {
    const int low = std::max({from, 0, -formAt});
    const int high = std::min({from + size, formSize, kPanelPixelsWide - formAt});
    return high > low ? high - low : 0;
  };
  return seen(left, width, form.left, form.width) * seen(top, height, form.top, form.height);
}

int64_t SeenArea(const Rect& form, const Rect& r) {
  return SeenArea(form, r.left, r.top, r.width, r.height);
}

}  // namespace

bool ParseFormResource(const uint8_t* data, size_t size, const BitmapSource& bitmaps,
                       FormResource& form, uint16_t* status, std::string* error) {
  using namespace rscfmt;
  auto fail = [&](const char* why) {
    SetStatus(status, kErrDamaged);
    if (error) *error = why;
    return false;
  };
  const std::span<const uint8_t> bytes(data, data ? size : 0);
  const FormResourceHeader* h = Record<FormResourceHeader>(bytes, 0);
  if (!h) return fail("form shorter than its header");
  // A section: count records of type T where its RelPtr points, inside the resource.
  auto section = []<typename T>(std::span<const uint8_t> in, uint16_t count, const RelPtr& ptr,
                                std::span<const T>* out) {
    *out = {};
    if (count == 0) return true;
    if (ptr.marker != kRelPtrMarker) return false;
    const size_t at = ptr.offset;
    if (at < sizeof(FormResourceHeader) || at > in.size() || count * sizeof(T) > in.size() - at) {
      return false;
    }
    *out = std::span<const T>(Record<T>(in, at), count);
    return true;
  };
  std::span<const FieldRecord> fields;
  std::span<const ControlRecord> controls;
  std::span<const LabelRecord> labels;
  std::span<const PictureRecord> pictures;
  if (!section(bytes, h->fieldCount, h->fields, &fields) ||
      !section(bytes, h->controlCount, h->controls, &controls) ||
      !section(bytes, h->labelCount, h->labels, &labels) ||
      !section(bytes, h->pictureCount, h->pictures, &pictures)) {
    return fail("a form section reaches past the end of the resource");
  }
  // The fifth list holds records of a kind this library does not know.
  if (h->fifthCount != 0) return fail("form with a fifth list");

  // The string table: its texts, each zero-terminated inside its own range.
  std::vector<std::string> texts;
  if (h->strings.marker == kRelPtrMarker) {
    const size_t at = h->strings.offset;
    if (at < sizeof(FormResourceHeader) || at > size) {
      return fail("string table past the end of the resource");
    }
    const std::span<const uint8_t> t = bytes.subspan(at);
    const StringTableHeader* th = Record<StringTableHeader>(t, 0);
    if (!th) return fail("string table past the end of the resource");
    if (std::memcmp(th->mark, kStringTableMark, sizeof kStringTableMark) != 0) {
      return fail("string table without its SS mark");
    }
    const size_t n = th->count;
    const size_t first = sizeof(StringTableHeader) + sizeof(Le16) * (n + 1);
    if (first > t.size()) return fail("string table offsets past the end of the resource");
    // Entry k of the offsets; entry n is the table's size.
    auto offset = [&t](size_t k) -> size_t {
      return *Record<Le16>(t, sizeof(StringTableHeader) + sizeof(Le16) * k);
    };
    const size_t tableSize = offset(n);
    if (tableSize < first || tableSize > t.size()) {
      return fail("string table past the end of the resource");
    }
    for (size_t k = 0; k < n; ++k) {
      const size_t from = offset(k), to = offset(k + 1);
      if (from < first || to <= from || to > tableSize || t[to - 1] != 0) {
        return fail("a text outside the string table or without its end");
      }
      texts.emplace_back(reinterpret_cast<const char*>(t.data() + from));
    }
  } else if (h->strings.offset != 0) {
    return fail("string table pointer without its marker");
  }
  auto text = [&](uint16_t index, std::string* out) {
    if (index == 0) return true;
    if (index > texts.size()) return false;
    *out = texts[index - 1];
    return true;
  };
  // What the form may ask to draw (resources.h): its objects and the characters they show are
  // counted before anything is copied.
  if (size_t{h->fieldCount} + h->controlCount + h->labelCount + h->pictureCount >
      kFormObjectLimit) {
    return fail("a form with more objects than a form may hold");
  }
  size_t shownCharacters = 0;
  auto count = [&](uint16_t index) {
    if (index > 0 && index <= texts.size()) shownCharacters += texts[index - 1].size();
    return shownCharacters <= kFormTextLimit;
  };
  for (const ControlRecord& r : controls) {
    if (!count(r.textIndex)) return fail("a form showing more text than a form may");
  }
  for (const LabelRecord& r : labels) {
    if (!count(r.textIndex)) return fail("a form showing more text than a form may");
  }

  FormResource f;
  f.bounds = ToRect(h->bounds);
  if (f.bounds.width == -1) f.bounds.width = kPanelPixelsWide;
  if (f.bounds.height == -1) f.bounds.height = kPanelPixelsHigh;
  for (const FieldRecord& r : fields) {
    FieldResource x;
    x.id = r.id;
    x.bounds = ToRect(r.bounds);
    x.attributes = r.attributes;
    f.fields.push_back(x);
  }
  for (const ControlRecord& r : controls) {
    ControlResource x;
    x.textIndex = r.textIndex;
    x.group = r.group;
    x.bounds = ToRect(r.bounds);
    x.id = r.id;
    x.style = r.style;
    x.drawn = r.drawn;
    // The stored caption pointer is not used: the caption comes from the textIndex.
    if (!text(x.textIndex, &x.caption)) return fail("a control's text index beyond the table");
    f.controls.push_back(x);
  }
  for (const LabelRecord& r : labels) {
    LabelResource x;
    x.id = r.id;
    x.textIndex = r.textIndex;
    x.kind = r.kind;
    x.rect = ToRect(r.rect);
    if (!text(x.textIndex, &x.text)) return fail("a label's text index beyond the table");
    f.labels.push_back(x);
  }
  for (const PictureRecord& r : pictures) {
    PictureResource x;
    x.id = r.id;
    x.rect = ToRect(r.rect);
    x.bitmapId = r.bitmapId;
    if (bitmaps) {
      x.bitmap = bitmaps(x.bitmapId, status);
      if (!x.bitmap) {
        if (error) *error = "a picture's bitmap cannot be read";
        return false;
      }
      if (x.rect.width == -1) x.rect.width = static_cast<int16_t>(x.bitmap->width);
      if (x.rect.height == -1) x.rect.height = static_cast<int16_t>(x.bitmap->height);
    }
    f.pictures.push_back(std::move(x));
  }
  // The rectangles it paints: the form, its fields, controls, lines and pictures (each picture
  // as large as its bitmap: it is drawn whole, whatever its record's size says).
  const Rect& b = f.bounds;
  int64_t painted = SeenArea(b, Rect{0, 0, b.width, b.height});
  for (const FieldResource& x : f.fields) painted += SeenArea(b, x.bounds);
  for (const ControlResource& x : f.controls) painted += SeenArea(b, x.bounds);
  for (const LabelResource& x : f.labels) {
    if (x.kind == kLabelKindLine) painted += SeenArea(b, x.rect.left, x.rect.top, x.rect.width, 1);
  }
  for (const PictureResource& x : f.pictures) {
    if (x.bitmap)
      painted += SeenArea(b, x.rect.left, x.rect.top, x.bitmap->width, x.bitmap->height);
  }
  if (painted > static_cast<int64_t>(kFormPaintLimit)) {
    return fail("a form painting more than a form may");
  }
  form = std::move(f);
  SetStatus(status, kOk);
  return true;
}

// Both the form and its pictures come from the file opened last. Records naming the same bitmap
// share one decoded copy, which the form keeps alive through its pointers.
bool ReadForm(uint16_t id, FormResource& form, uint16_t* status) {
  std::vector<uint8_t> bytes;
  uint16_t type = 0;
  if (!ReadResource(id, bytes, &type, status)) return false;
  // A resource of another type under this id is reported as if there were none.
  if (type != rscfmt::kRscTypeForm) {
    SetStatus(status, kErrNoResource);
    return false;
  }
  if (!ParseFormResource(bytes.data(), bytes.size(), ReadPicture, form, status)) return false;
  // Set only after parsing, which replaces the whole form and would reset an id stored earlier to
  // 0.
  form.resourceId = id;
  return true;
}

}  // namespace penlib::rsc
