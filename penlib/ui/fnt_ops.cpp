// Fnt: the current font and its measures.
#include <cstddef>

#include "formats/resource_format.h"
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// FntSetFont(font) -> the font current before. Selects a font by the address of its bytes; an
// address whose bytes are no readable font (or null) leaves the current font as it is.
const void* handler::FntSetFont(const Args<Op::FntSetFont>& call) {
  Runtime& rt = Rt();
  const uint8_t* previous = rt.fontData;
  const uint8_t* data = call.Get<"font">();
  if (!data) return previous;
  auto known = rt.fonts.find(data);
  if (known == rt.fonts.end()) {
    FontFace face;
    // A resource copy is read no further than the resource; memory the library did not hand
    // out is taken at the font's own size word.
    size_t size = 0;
    if (data == SystemFontData()) {
      size = SystemFontSize();
    } else if (!rsc::ResourceCopyExtent(data, &size)) {
      size = rscfmt::GetU32(data + offsetof(rscfmt::FontHeader, size));
    }
    if (!ParseFont(data, size, face, nullptr)) return previous;
    known = rt.fonts.emplace(data, face).first;
  }
  rt.fontData = data;
  rt.font = known->second;
  return previous;
}

// FntLineHeight() -> the current font's pixel height.
int16_t handler::FntLineHeight(const Args<Op::FntLineHeight>&) {
  return static_cast<int16_t>(Rt().font.pixelHeight);
}

// FntCharWidth() -> the current font's widest character (the cell of a fixed-pitch font).
int16_t handler::FntCharWidth(const Args<Op::FntCharWidth>&) {
  return static_cast<int16_t>(Rt().font.maxWidth);
}

}  // namespace penlib
