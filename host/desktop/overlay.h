// The key help the window draws over the panel (F1): a framed box of text in the library's
// system font, centred and upright in the view whatever its turn. It is the host's own
// drawing: the panel as the library delivered it (snapshots, the recording) never holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/view.h"

namespace overlay {

// Draws `lines` in a box over `panel` (packed as the library presents it), so that it reads
// upright in the view turned by `r`.
void DrawBox(view::Rotation r, const std::vector<std::string>& lines, uint8_t* panel);

}  // namespace overlay
