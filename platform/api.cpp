#include "platform/api.h"

#include "platform/call.h"

using ops::Op;
using platform_call::Invoke;

void CtlNewButton(ControlStorage* control, uint16_t id, uint16_t a, uint16_t b, uint16_t c,
                  uint8_t d, uint16_t e, uint16_t f, uint16_t g, const Rect* bounds,
                  const char* label, uint16_t labelLength) {
  Invoke<Op::CtlNewButton>(control, id, a, b, c, d, e, f, g, bounds, label, labelLength);
}

void CtlDrawControl(ControlStorage* control, uint8_t flag) {
  Invoke<Op::CtlDrawControl>(control, flag);
}

uint8_t CtlHandleEvent(ControlStorage* control, EventRecord* event, ErrorWord* status) {
  return static_cast<uint8_t>(Invoke<Op::CtlHandleEvent>(control, event, status).ax & 0xFF);
}

void EvtGetEvent(EventRecord* event, ErrorWord* status) {
  Invoke<Op::EvtGetEvent>(event, status);
}

void PenSetInking(uint8_t on) {
  Invoke<Op::PenSetInking>(on);
}

uint8_t PenGetInking() {
  return static_cast<uint8_t>(Invoke<Op::PenGetInking>().ax & 0xFF);
}

void PenSetOrientation(uint8_t orientation) {
  Invoke<Op::PenSetOrientation>(orientation);
}

FormHandle FrmInitForm(uint16_t resourceId, ErrorWord* status) {
  return Invoke<Op::FrmInitForm>(resourceId, status).ax;
}

void FrmDeleteForm(FormHandle* form, ErrorWord* status) {
  Invoke<Op::FrmDeleteForm>(form, status);
}

void FrmDrawForm(FormHandle form, uint16_t one, uint8_t flag) {
  Invoke<Op::FrmDrawForm>(form, one, flag);
}

void FrmEraseForm(FormHandle form) {
  Invoke<Op::FrmEraseForm>(form);
}

void FrmSetActiveForm(FormHandle form) {
  Invoke<Op::FrmSetActiveForm>(form);
}

uint16_t FrmGetControlIndex(FormHandle form, uint16_t id) {
  return Invoke<Op::FrmGetControlIndex>(form, id).ax;
}

uint16_t FrmGetFieldIndex(FormHandle form, uint16_t id) {
  return Invoke<Op::FrmGetFieldIndex>(form, id).ax;
}

uint16_t FrmGetControlValue(FormHandle form, uint16_t index) {
  return Invoke<Op::FrmGetControlValue>(form, index).ax;
}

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
  return static_cast<uint8_t>(Invoke<Op::FrmHandleEvent>(event, status).ax & 0xFF);
}

uint16_t RscOpenResourceFile(const char* path, ErrorWord* status) {
  return Invoke<Op::RscOpenResourceFile>(path, status).ax;
}

void RscCloseResourceFile(uint16_t file, ErrorWord* status) {
  Invoke<Op::RscCloseResourceFile>(file, status);
}

const void* RscGetResource(uint16_t id, uint16_t* word, ErrorWord* status) {
  return Invoke<Op::RscGetResource>(id, word, status).pointer;
}

WindowHandle WinCreateWindow(const Rect* bounds, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                             uint16_t e, uint16_t f, ErrorWord* status) {
  return Invoke<Op::WinCreateWindow>(bounds, a, b, c, d, e, f, status).ax;
}

void WinDeleteWindow(WindowHandle window, uint16_t a, ErrorWord* status) {
  Invoke<Op::WinDeleteWindow>(window, a, status);
}

void WinSetOrientation(uint8_t orientation) {
  Invoke<Op::WinSetOrientation>(orientation);
}

void WinSetDrawWindow(WindowHandle window) {
  Invoke<Op::WinSetDrawWindow>(window);
}

void WinSetActiveWindow(WindowHandle window) {
  Invoke<Op::WinSetActiveWindow>(window);
}

WindowHandle WinGetDrawWindow() {
  return Invoke<Op::WinGetDrawWindow>().ax;
}

WindowHandle WinGetActiveWindow() {
  return Invoke<Op::WinGetActiveWindow>().ax;
}

WindowHandle WinGetDisplayWindow() {
  return Invoke<Op::WinGetDisplayWindow>().ax;
}

void WinEnableWindow(WindowHandle window) {
  Invoke<Op::WinEnableWindow>(window);
}

void WinDisableWindow(WindowHandle window) {
  Invoke<Op::WinDisableWindow>(window);
}

void WinGetWindowBounds(WindowHandle window, Rect* bounds) {
  Invoke<Op::WinGetWindowBounds>(window, bounds);
}

void WinDrawWindowFrame() {
  Invoke<Op::WinDrawWindowFrame>();
}

uint16_t WinSaveBits(const Rect* area, ErrorWord* status) {
  return Invoke<Op::WinSaveBits>(area, status).ax;
}

void WinRestoreBits(uint16_t saved, int16_t left, int16_t top, ErrorWord* status) {
  Invoke<Op::WinRestoreBits>(saved, left, top, status);
}

void WinEraseRectangle(const Rect* area, uint16_t a) {
  Invoke<Op::WinEraseRectangle>(area, a);
}

void RctSetRectangle(Rect* rect, int16_t left, int16_t top, int16_t width, int16_t height) {
  Invoke<Op::RctSetRectangle>(rect, left, top, width, height);
}

uint8_t WinGetOrientation() {
  return static_cast<uint8_t>(Invoke<Op::WinGetOrientation>().ax & 0xFF);
}

void WinDrawChars(const char* text, uint16_t length, int16_t x, int16_t y) {
  Invoke<Op::WinDrawChars>(text, length, x, y);
}

FontPtr FntSetFont(FontPtr font) {
  return Invoke<Op::FntSetFont>(font).pointer;
}

int16_t FntLineHeight() {
  return static_cast<int16_t>(Invoke<Op::FntLineHeight>().ax);
}

int16_t FntCharWidth() {
  return static_cast<int16_t>(Invoke<Op::FntCharWidth>().ax);
}
