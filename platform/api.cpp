// The program's entries for the library's operations (api.h): each is one typed call through
// the link, its arguments in the listed order, its result typed by the list of operations.
#include "platform/api.h"

#include "platform/call.h"

using ops::Op;
using platform_call::Invoke;

// The seven notUsed words must still be passed, because Invoke checks the argument count against
// the list of operations at compile time. That check only tells addresses from words, so two
// swapped word arguments would still compile; keep the order by hand.
void CtlNewButton(ControlStorage* record, uint16_t id, uint16_t notUsed1, uint16_t notUsed2,
                  uint16_t notUsed3, uint8_t notUsed4, uint16_t notUsed5, uint16_t notUsed6,
                  uint16_t notUsed7, const Rect* bounds, const char* label, uint16_t labelLength) {
  Invoke<Op::CtlNewButton>(record, id, notUsed1, notUsed2, notUsed3, notUsed4, notUsed5, notUsed6,
                           notUsed7, bounds, label, labelLength);
}

void CtlDrawControl(ControlStorage* record, uint8_t notUsed) {
  Invoke<Op::CtlDrawControl>(record, notUsed);
}

// Only the low byte of AX comes back: an AX of 0x1201 is returned as 1.
uint8_t CtlHandleEvent(ControlStorage* record, EventRecord* event, ErrorWord* status) {
  return Invoke<Op::CtlHandleEvent>(record, event, status);
}

// The status word reports only what the library answers. With no library attached, ApiCall ends
// the process before anything is written to it.
void EvtGetEvent(EventRecord* event, ErrorWord* status) {
  Invoke<Op::EvtGetEvent>(event, status);
}

void PenSetInking(uint8_t on) {
  Invoke<Op::PenSetInking>(on);
}

// Gives 1 after any nonzero byte passed to PenSetInking, so the result can be kept and passed back
// later to restore the switch.
uint8_t PenGetInking() {
  return Invoke<Op::PenGetInking>();
}

// The library keeps this apart from the display's orientation, and WinSetOrientation does not
// change it. Turning the screen therefore takes both calls, or pen points go on being mapped the
// old way.
void PenSetOrientation(uint8_t orientation) {
  Invoke<Op::PenSetOrientation>(orientation);
}

FormHandle FrmInitForm(uint16_t resourceId, ErrorWord* status) {
  return Invoke<Op::FrmInitForm>(resourceId, status);
}

// Takes the address of the handle, where the other form calls take the handle itself.
void FrmDeleteForm(FormHandle* form, ErrorWord* status) {
  Invoke<Op::FrmDeleteForm>(form, status);
}

void FrmDrawForm(FormHandle form, uint16_t notUsed, uint8_t what) {
  Invoke<Op::FrmDrawForm>(form, notUsed, what);
}

void FrmEraseForm(FormHandle form) {
  Invoke<Op::FrmEraseForm>(form);
}

void FrmSetActiveForm(FormHandle form) {
  Invoke<Op::FrmSetActiveForm>(form);
}

uint16_t FrmGetControlIndex(FormHandle form, uint16_t id) {
  return Invoke<Op::FrmGetControlIndex>(form, id);
}

uint16_t FrmGetFieldIndex(FormHandle form, uint16_t id) {
  return Invoke<Op::FrmGetFieldIndex>(form, id);
}

uint16_t FrmGetControlValue(FormHandle form, uint16_t index) {
  return Invoke<Op::FrmGetControlValue>(form, index);
}

// Takes an index, not a control id; FrmGetControlIndex turns the id into one.
void FrmSetControlValue(FormHandle form, uint16_t index, uint16_t value) {
  Invoke<Op::FrmSetControlValue>(form, index, value);
}

void FrmGetObjectData(FormHandle form, uint16_t index, uint16_t kind, TextDescriptor* data) {
  Invoke<Op::FrmGetObjectData>(form, index, kind, data);
}

void FrmSetObjectData(FormHandle form, uint16_t index, uint16_t kind, const TextDescriptor* data) {
  Invoke<Op::FrmSetObjectData>(form, index, kind, data);
}

uint8_t FrmHandleEvent(EventRecord* event, ErrorWord* status) {
  return Invoke<Op::FrmHandleEvent>(event, status);
}

uint16_t RscOpenResourceFile(const char* path, ErrorWord* status) {
  return Invoke<Op::RscOpenResourceFile>(path, status);
}

void RscCloseResourceFile(uint16_t file, ErrorWord* status) {
  Invoke<Op::RscCloseResourceFile>(file, status);
}

// The result is the far pointer of the call, not AX. A font resource's address can go straight to
// FntSetFont, which selects fonts by address.
const void* RscGetResource(uint16_t id, uint16_t* type, ErrorWord* status) {
  return Invoke<Op::RscGetResource>(id, type, status);
}

// Creating a window neither draws it nor makes it the draw or active window. To show its frame,
// call WinSetDrawWindow and then WinDrawWindowFrame. A returned handle of 0 means failure, since
// real handles start at 1.
WindowHandle WinCreateWindow(const Rect* bounds, uint16_t style, uint16_t enabled,
                             uint16_t notUsed1, uint16_t notUsed2, uint16_t notUsed3,
                             uint16_t notUsed4, ErrorWord* status) {
  return Invoke<Op::WinCreateWindow>(bounds, style, enabled, notUsed1, notUsed2, notUsed3, notUsed4,
                                     status);
}

// The pixels under the window are not put back. A caller that wants them needs WinSaveBits before
// drawing and WinRestoreBits afterwards, with the same draw window current for both.
void WinDeleteWindow(WindowHandle window, uint16_t notUsed, ErrorWord* status) {
  Invoke<Op::WinDeleteWindow>(window, notUsed, status);
}

// Only the display window is resized; other windows keep their bounds and nothing is redrawn.
void WinSetOrientation(uint8_t orientation) {
  Invoke<Op::WinSetOrientation>(orientation);
}

// There is no status: an unknown handle leaves the old draw window in place, which
// WinGetDrawWindow can reveal.
void WinSetDrawWindow(WindowHandle window) {
  Invoke<Op::WinSetDrawWindow>(window);
}

void WinSetActiveWindow(WindowHandle window) {
  Invoke<Op::WinSetActiveWindow>(window);
}

WindowHandle WinGetDrawWindow() {
  return Invoke<Op::WinGetDrawWindow>();
}

WindowHandle WinGetActiveWindow() {
  return Invoke<Op::WinGetActiveWindow>();
}

WindowHandle WinGetDisplayWindow() {
  return Invoke<Op::WinGetDisplayWindow>();
}

void WinEnableWindow(WindowHandle window) {
  Invoke<Op::WinEnableWindow>(window);
}

void WinDisableWindow(WindowHandle window) {
  Invoke<Op::WinDisableWindow>(window);
}

// Give the rectangle a known value first, since an unknown handle leaves it unchanged.
void WinGetWindowBounds(WindowHandle window, Rect* bounds) {
  Invoke<Op::WinGetWindowBounds>(window, bounds);
}

void WinDrawWindowFrame() {
  Invoke<Op::WinDrawWindowFrame>();
}

// The copy counts against the library's pixel limit until WinRestoreBits uses it up, so a handle
// serves for one restore.
uint16_t WinSaveBits(const Rect* area, ErrorWord* status) {
  return Invoke<Op::WinSaveBits>(area, status);
}

// Signed positions travel as 16-bit words: a left of -5 is passed as 0xFFFB.
void WinRestoreBits(uint16_t saved, int16_t left, int16_t top, ErrorWord* status) {
  Invoke<Op::WinRestoreBits>(saved, left, top, status);
}

void WinEraseRectangle(const Rect* area, uint16_t notUsed) {
  Invoke<Op::WinEraseRectangle>(area, notUsed);
}

// Takes a width and height, not a right and bottom edge. Even this plain fill goes through the
// link, so the library must be attached.
void RctSetRectangle(Rect* rect, int16_t left, int16_t top, int16_t width, int16_t height) {
  Invoke<Op::RctSetRectangle>(rect, left, top, width, height);
}

uint8_t WinGetOrientation() {
  return Invoke<Op::WinGetOrientation>();
}

void WinDrawChars(const char* text, uint16_t length, int16_t x, int16_t y) {
  Invoke<Op::WinDrawChars>(text, length, x, y);
}

// Returns the earlier font so that the caller can select it again. A font that cannot be read
// gives the same result as a successful change, and null just asks for the current font.
FontPtr FntSetFont(FontPtr font) {
  return Invoke<Op::FntSetFont>(font);
}

// Measures the font current at the time of the call, so select the font before laying out text.
int16_t FntLineHeight() {
  return Invoke<Op::FntLineHeight>();
}

int16_t FntCharWidth() {
  return Invoke<Op::FntCharWidth>();
}
