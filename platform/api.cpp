#include "platform/api.h"

using machine::PointerArg;
using machine::WordArg;

namespace {

uint16_t W(int16_t v) {
  return static_cast<uint16_t>(v);
}

}  // namespace

void CtlNewButton(ControlStorage* control, uint16_t id, uint16_t a, uint16_t b, uint16_t c,
                  uint8_t d, uint16_t e, uint16_t f, uint16_t g, const Rect* bounds,
                  const char* label, uint16_t labelLength) {
  CallEntry<0x04>({PointerArg(control), WordArg(id), WordArg(a), WordArg(b), WordArg(c), WordArg(d),
                   WordArg(e), WordArg(f), WordArg(g), PointerArg(bounds), PointerArg(label),
                   WordArg(labelLength)});
}

void CtlDrawControl(ControlStorage* control, uint8_t flag) {
  CallEntry<0x08>({PointerArg(control), WordArg(flag)});
}

uint8_t CtlHandleEvent(ControlStorage* control, EventRecord* event, ErrorWord* status) {
  return static_cast<uint8_t>(
      CallEntry<0x09>({PointerArg(control), PointerArg(event), PointerArg(status)}).ax & 0xFF);
}

void EvtGetEvent(EventRecord* event, ErrorWord* status) {
  CallEntry<0x0A>({PointerArg(event), PointerArg(status)});
}

void PenSetInking(uint8_t on) {
  CallEntry<0x0F>({WordArg(on)});
}

uint8_t PenGetInking() {
  return static_cast<uint8_t>(CallEntry<0x10>({}).ax & 0xFF);
}

void PenSetOrientation(uint8_t orientation) {
  CallEntry<0x51>({WordArg(orientation)});
}

FormHandle FrmInitForm(uint16_t resourceId, ErrorWord* status) {
  return CallEntry<0x27>({WordArg(resourceId), PointerArg(status)}).ax;
}

void FrmDeleteForm(FormHandle* form, ErrorWord* status) {
  CallEntry<0x28>({PointerArg(form), PointerArg(status)});
}

void FrmDrawForm(FormHandle form, uint16_t one, uint8_t flag) {
  CallEntry<0x29>({WordArg(form), WordArg(one), WordArg(flag)});
}

void FrmEraseForm(FormHandle form) {
  CallEntry<0x2A>({WordArg(form)});
}

void FrmSetActiveForm(FormHandle form) {
  CallEntry<0x2B>({WordArg(form)});
}

uint16_t FrmGetControlIndex(FormHandle form, uint16_t id) {
  return CallEntry<0x2E>({WordArg(form), WordArg(id)}).ax;
}

uint16_t FrmGetFieldIndex(FormHandle form, uint16_t id) {
  return CallEntry<0x2F>({WordArg(form), WordArg(id)}).ax;
}

uint16_t FrmGetControlValue(FormHandle form, uint16_t index) {
  return CallEntry<0x36>({WordArg(form), WordArg(index)}).ax;
}

void FrmSetControlValue(FormHandle form, uint16_t index, uint16_t value) {
  CallEntry<0x37>({WordArg(form), WordArg(index), WordArg(value)});
}

void FrmGetObjectData(FormHandle form, uint16_t index, uint16_t kind, TextDescriptor* data) {
  CallEntry<0x3A>({WordArg(form), WordArg(index), WordArg(kind), PointerArg(data)});
}

void FrmSetObjectData(FormHandle form, uint16_t index, uint16_t kind, const TextDescriptor* data) {
  CallEntry<0x3B>({WordArg(form), WordArg(index), WordArg(kind), PointerArg(data)});
}

uint8_t FrmHandleEvent(EventRecord* event, ErrorWord* status) {
  return static_cast<uint8_t>(CallEntry<0x41>({PointerArg(event), PointerArg(status)}).ax & 0xFF);
}

uint16_t RscOpenResourceFile(const char* path, ErrorWord* status) {
  return CallEntry<0x52>({PointerArg(path), PointerArg(status)}).ax;
}

void RscCloseResourceFile(uint16_t file, ErrorWord* status) {
  CallEntry<0x53>({WordArg(file), PointerArg(status)});
}

const void* RscGetResource(uint16_t id, uint16_t* word, ErrorWord* status) {
  return CallEntry<0x55>({WordArg(id), PointerArg(word), PointerArg(status)}).pointer;
}

WindowHandle WinCreateWindow(const Rect* bounds, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                             uint16_t e, uint16_t f, ErrorWord* status) {
  return CallEntry<0x5B>({PointerArg(bounds), WordArg(a), WordArg(b), WordArg(c), WordArg(d),
                          WordArg(e), WordArg(f), PointerArg(status)})
      .ax;
}

void WinDeleteWindow(WindowHandle window, uint16_t a, ErrorWord* status) {
  CallEntry<0x5D>({WordArg(window), WordArg(a), PointerArg(status)});
}

void WinSetOrientation(uint8_t orientation) {
  CallEntry<0x5E>({WordArg(orientation)});
}

void WinSetDrawWindow(WindowHandle window) {
  CallEntry<0x5F>({WordArg(window)});
}

void WinSetActiveWindow(WindowHandle window) {
  CallEntry<0x60>({WordArg(window)});
}

WindowHandle WinGetDrawWindow() {
  return CallEntry<0x61>({}).ax;
}

WindowHandle WinGetActiveWindow() {
  return CallEntry<0x62>({}).ax;
}

WindowHandle WinGetDisplayWindow() {
  return CallEntry<0x63>({}).ax;
}

void WinEnableWindow(WindowHandle window) {
  CallEntry<0x64>({WordArg(window)});
}

void WinDisableWindow(WindowHandle window) {
  CallEntry<0x65>({WordArg(window)});
}

void WinGetWindowBounds(WindowHandle window, Rect* bounds) {
  CallEntry<0x67>({WordArg(window), PointerArg(bounds)});
}

void WinDrawWindowFrame() {
  CallEntry<0x68>({});
}

uint16_t WinSaveBits(const Rect* area, ErrorWord* status) {
  return CallEntry<0x6A>({PointerArg(area), PointerArg(status)}).ax;
}

void WinRestoreBits(uint16_t saved, int16_t left, int16_t top, ErrorWord* status) {
  CallEntry<0x6B>({WordArg(saved), WordArg(W(left)), WordArg(W(top)), PointerArg(status)});
}

void WinEraseRectangle(const Rect* area, uint16_t a) {
  CallEntry<0x83>({PointerArg(area), WordArg(a)});
}

void RctSetRectangle(Rect* rect, int16_t left, int16_t top, int16_t width, int16_t height) {
  CallEntry<0x8A>(
      {PointerArg(rect), WordArg(W(left)), WordArg(W(top)), WordArg(W(width)), WordArg(W(height))});
}

uint8_t WinGetOrientation() {
  return static_cast<uint8_t>(CallEntry<0xA6>({}).ax & 0xFF);
}

void WinDrawChars(const char* text, uint16_t length, int16_t x, int16_t y) {
  CallEntry<0x9A>({PointerArg(text), WordArg(length), WordArg(W(x)), WordArg(W(y))});
}

FontPtr FntSetFont(FontPtr font) {
  return CallEntry<0x92>({PointerArg(font)}).pointer;
}

int16_t FntLineHeight() {
  return static_cast<int16_t>(CallEntry<0x96>({}).ax);
}

int16_t FntCharWidth() {
  return static_cast<int16_t>(CallEntry<0x97>({}).ax);
}
