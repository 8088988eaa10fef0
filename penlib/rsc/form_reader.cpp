// Forms: a form resource turned into the library's form model, and the form objects' data.
#include <vector>

#include "formats/resource_format.h"
#include "penlib/rsc/bitmap.h"
#include "penlib/rsc/resources.h"

namespace penlib::rsc {

bool ReadResource(uint16_t id, std::vector<uint8_t>& out, uint16_t* type, uint16_t* status);

namespace {

Rect GetRect(const uint8_t* p) {
  return Rect{rscfmt::GetI16(p), rscfmt::GetI16(p + 2), rscfmt::GetI16(p + 4),
              rscfmt::GetI16(p + 6)};
}

}  // namespace

bool ParseFormResource(const uint8_t* data, size_t size, const BitmapSource& bitmaps, Form& form,
                       uint16_t* status, std::string* error) {
  using namespace rscfmt;
  auto fail = [&](const char* why) {
    SetStatus(status, kErrDamaged);
    if (error) *error = why;
    return false;
  };
  if (!data || size < kFormHeaderSize) return fail("form shorter than its header");
  // A section: count records of recordSize bytes where its RelPtr points, inside the resource.
  auto section = [&](size_t countAt, size_t ptrAt, size_t recordSize, size_t* offset) {
    size_t count = GetU16(data + countAt);
    *offset = 0;
    if (count == 0) return true;
    if (GetU16(data + ptrAt + 2) != kRelPtrMarker) return false;
    size_t at = GetU16(data + ptrAt);
    if (at < kFormHeaderSize || at > size || count * recordSize > size - at) return false;
    *offset = at;
    return true;
  };
  size_t fieldsAt, controlsAt, labelsAt, picturesAt;
  if (!section(kFormFieldCountOffset, kFormFieldPtrOffset, kFieldRecordSize, &fieldsAt) ||
      !section(kFormControlCountOffset, kFormControlPtrOffset, kControlRecordSize, &controlsAt) ||
      !section(kFormLabelCountOffset, kFormLabelPtrOffset, kLabelRecordSize, &labelsAt) ||
      !section(kFormPictureCountOffset, kFormPicturePtrOffset, kPictureRecordSize, &picturesAt)) {
    return fail("a form section reaches past the end of the resource");
  }
  // The fifth list holds records of a kind this library does not know.
  if (GetU16(data + kFormFifthCountOffset) != 0) return fail("form with a fifth list");

  // The string table: its texts, each zero-terminated inside its own range.
  std::vector<std::string> texts;
  if (GetU16(data + kFormStringPtrOffset + 2) == kRelPtrMarker) {
    size_t at = GetU16(data + kFormStringPtrOffset);
    if (at < kFormHeaderSize || at > size || size - at < kStringTableHeaderSize) {
      return fail("string table past the end of the resource");
    }
    const uint8_t* t = data + at;
    if (t[0] != kStringTableMagic[0] || t[1] != kStringTableMagic[1]) {
      return fail("string table without its SS mark");
    }
    size_t n = GetU16(t + kStringTableCountOffset);
    size_t first = kStringTableHeaderSize + 2 * (n + 1);
    if (first > size - at) return fail("string table offsets past the end of the resource");
    size_t tableSize = GetU16(t + kStringTableHeaderSize + 2 * n);
    if (tableSize < first || tableSize > size - at) {
      return fail("string table past the end of the resource");
    }
    for (size_t k = 0; k < n; ++k) {
      size_t from = GetU16(t + kStringTableHeaderSize + 2 * k);
      size_t to = GetU16(t + kStringTableHeaderSize + 2 * (k + 1));
      if (from < first || to <= from || to > tableSize || t[to - 1] != 0) {
        return fail("a text outside the string table or without its end");
      }
      texts.emplace_back(reinterpret_cast<const char*>(t + from));
    }
  } else if (GetU16(data + kFormStringPtrOffset) != 0) {
    return fail("string table pointer without its marker");
  }
  auto text = [&](uint16_t index, std::string* out) {
    if (index == 0) return true;
    if (index > texts.size()) return false;
    *out = texts[index - 1];
    return true;
  };

  Form f;
  f.resource.assign(data, data + size);
  f.bounds = GetRect(data + kFormBoundsOffset);
  if (f.bounds.width == -1) f.bounds.width = kPanelWidth;
  if (f.bounds.height == -1) f.bounds.height = kPanelHeight;
  for (size_t i = 0, n = GetU16(data + kFormFieldCountOffset); i < n; ++i) {
    const uint8_t* r = data + fieldsAt + i * kFieldRecordSize;
    FormField x;
    x.id = GetU16(r + kFieldIdOffset);
    x.bounds = GetRect(r + kFieldBoundsOffset);
    x.attributes = GetU16(r + kFieldAttributesOffset);
    x.byte33 = r[kFieldByte33];
    x.byte34 = r[kFieldByte34];
    x.byte63 = r[kFieldByte63];
    x.byte65 = r[kFieldByte65];
    f.fields.push_back(x);
  }
  for (size_t i = 0, n = GetU16(data + kFormControlCountOffset); i < n; ++i) {
    const uint8_t* r = data + controlsAt + i * kControlRecordSize;
    FormControl x;
    x.textIndex = GetU16(r + kControlTextIndexOffset);
    x.group = GetU16(r + kControlGroupOffset);
    x.bounds = GetRect(r + kControlBoundsOffset);
    x.id = GetU16(r + kControlIdOffset);
    x.style = GetU16(r + kControlStyleOffset);
    x.drawn = GetU16(r + kControlDrawnOffset);
    // The stored caption pointer is not used: the caption comes from the textIndex.
    if (!text(x.textIndex, &x.caption)) return fail("a control's text index beyond the table");
    f.controls.push_back(x);
  }
  for (size_t i = 0, n = GetU16(data + kFormLabelCountOffset); i < n; ++i) {
    const uint8_t* r = data + labelsAt + i * kLabelRecordSize;
    FormLabel x;
    x.id = GetU16(r + kLabelIdOffset);
    x.textIndex = GetU16(r + kLabelTextIndexOffset);
    x.kind = GetU16(r + kLabelKindOffset);
    x.rect = GetRect(r + kLabelRectOffset);
    if (!text(x.textIndex, &x.text)) return fail("a label's text index beyond the table");
    f.labels.push_back(x);
  }
  for (size_t i = 0, n = GetU16(data + kFormPictureCountOffset); i < n; ++i) {
    const uint8_t* r = data + picturesAt + i * kPictureRecordSize;
    FormPicture x;
    x.id = GetU16(r + kPictureIdOffset);
    x.rect = GetRect(r + kPictureRectOffset);
    x.bitmapId = GetU16(r + kPictureBitmapOffset);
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
  form = std::move(f);
  SetStatus(status, kOk);
  return true;
}

uint16_t InitForm(uint16_t id, uint16_t* status) {
  std::vector<uint8_t> bytes;
  uint16_t type = 0;
  if (!ReadResource(id, bytes, &type, status)) return kNotFound;
  if (type != rscfmt::kRscTypeForm) {
    SetStatus(status, kErrNoResource);
    return kNotFound;
  }
  BitmapSource bitmaps = [](uint16_t bitmapId, uint16_t* st) -> std::shared_ptr<const Bitmap> {
    std::vector<uint8_t> b;
    uint16_t t = 0;
    if (!ReadResource(bitmapId, b, &t, st)) return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    if (t != rscfmt::kRscTypeBitmap || !DecodeBitmap(b.data(), b.size(), *bitmap, nullptr)) {
      SetStatus(st, kErrDamaged);
      return nullptr;
    }
    return bitmap;
  };
  auto form = std::make_unique<Form>();
  if (!ParseFormResource(bytes.data(), bytes.size(), bitmaps, *form, status)) return kNotFound;
  form->resourceId = id;
  auto window = std::make_unique<Window>();
  window->bounds = form->bounds;
  window->form = std::move(form);
  SetStatus(status, kOk);
  return AddWindow(std::move(window));
}

void DeleteForm(uint16_t* handle, uint16_t* status) {
  if (!handle || !FindForm(*handle)) {
    SetStatus(status, kErrBadHandle);
    return;
  }
  RemoveWindow(*handle);
  *handle = kNotFound;
  SetStatus(status, kOk);
}

uint16_t GetControlIndex(uint16_t form, uint16_t id) {
  Form* f = FindForm(form);
  if (!f) return kNotFound;
  for (size_t i = 0; i < f->controls.size(); ++i) {
    if (f->controls[i].id == id) return static_cast<uint16_t>(i);
  }
  return kNotFound;
}

uint16_t GetFieldIndex(uint16_t form, uint16_t id) {
  Form* f = FindForm(form);
  if (!f) return kNotFound;
  for (size_t i = 0; i < f->fields.size(); ++i) {
    if (f->fields[i].id == id) return static_cast<uint16_t>(i);
  }
  return kNotFound;
}

uint16_t GetControlValue(uint16_t form, uint16_t index) {
  Form* f = FindForm(form);
  if (!f || index >= f->controls.size()) return 0;
  return f->controls[index].value;
}

void SetControlValue(uint16_t form, uint16_t index, uint16_t value) {
  Form* f = FindForm(form);
  if (!f || index >= f->controls.size()) return;
  f->controls[index].value = value;
}

void GetObjectData(uint16_t form, uint16_t index, uint16_t kind, TextDescriptor* text) {
  Form* f = FindForm(form);
  if (!text || !f || kind != kObjectDataFieldText || index >= f->fields.size()) return;
  const std::string& t = f->fields[index].text;
  text->text = t.c_str();
  text->length = static_cast<uint16_t>(t.size());
}

void SetObjectData(uint16_t form, uint16_t index, uint16_t kind, const TextDescriptor* text) {
  Form* f = FindForm(form);
  if (!text || !f || kind != kObjectDataFieldText || index >= f->fields.size()) return;
  std::string t = text->text ? std::string(text->text, text->length) : std::string();
  // A text is held up to its first zero byte, as the program's strings are.
  t.resize(t.find('\0') == std::string::npos ? t.size() : t.find('\0'));
  f->fields[index].text = t;
  FieldTextSet(form, index);
}

}  // namespace penlib::rsc
