// Hand-writing in form fields: the ink of the pen, the entry it makes, and its reading.
//
// A stroke that begins inside a hand-writing field belongs to that field wherever it goes. Its
// ink is drawn as the pen moves (a pen two pixels wide, successive points joined by lines);
// inside the field it stays until the field is drawn again, outside the field every pixel it
// blackened is put back to white when the entry is finished.
//
// The strokes of a character field (attribute 0x0001) make an entry. The entry is finished when
// the pen has stayed lifted for kEntryPauseMs, when the pen goes down anywhere but in the field,
// when a key reaches a form, or when the field's form is drawn or erased. Finishing reads the
// strokes as digits and decimal points, appends what was read to the field's text (as much as
// fits its width), drops the strokes and draws the field again. A near-straight horizontal
// stroke through most of the entry (the ink and the text it holds) is a scratch-out: it empties
// the field at once.
//
// A signature field (0x4003) keeps its strokes: they are drawn with the field every time. It
// reads nothing and knows no scratch-out; finishing only cleans the ink off the page outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "penlib/core/abi.h"
#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"

namespace penlib {

// How long the pen must stay lifted before the entry is read.
constexpr uint32_t kEntryPauseMs = 700;

// The pen writing in field `field` of the form in `window`: Begin at the pen-down, Point for
// every move and for the pen-up, End after the pen-up. Points in form coordinates.
void HandwritingStrokeBegin(Window& window, size_t field, Point p);
void HandwritingStrokePoint(Window& window, size_t field, Point p);
void HandwritingStrokeEnd(Window& window, size_t field);

// Every pen input the backend delivers passes here first: a pen-down outside the pending
// entry's field finishes the entry before anything else sees the pen.
void HandwritingSeeInput(const EventRecord& event);

// Milliseconds until the pending entry is due (0: due now), -1 when none is waiting.
int HandwritingTimeout();

// Finishes the pending entry now (nothing happens when there is none).
void FinishPendingEntry();
// Finishes the pending entry when it belongs to `form`.
void FinishPendingEntryOf(uint16_t form);

// The program set the text of field `index` of `form`: the ink the field held goes with the
// old text. Nothing is drawn.
void FieldTextSet(uint16_t form, size_t index);

// Draws the field's strokes, clipped to its bounds.
void DrawFieldInk(const Canvas& c, const FormField& field);

}  // namespace penlib
