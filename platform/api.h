// The pen-interface library's operations that the demonstration calls, with their records.
// Every entry passes its arguments, in the listed order, through the link; the operations'
// numbers, argument kinds and the named constant arguments are those of formats/operations.h.
// The entries are written from that list (api.cpp), which also checks each declaration here
// against its line: one that takes or gives other types than the line does not compile.
#pragma once

#include <cstdint>

#include "formats/operations.h"
#include "platform/link.h"

using FormHandle = uint16_t;
using WindowHandle = uint16_t;
using ErrorWord = uint16_t;
using FontPtr = const void*;

// The records passed by address, declared once for the program and the library
// (formats/call_records.h). EvtGetEvent fills the 30-byte event record; for eType 9 its eData
// (the word at byte 17) is the selected control's id, for eType 6 the handle of the form that
// lost the active state.
using ops::EventRecord;
using ops::Rect;
using ops::TextDescriptor;

constexpr uint16_t kEventControlSelected = ops::kControlSelectedEvent;
constexpr uint16_t kEventFormDeactivated = ops::kFormDeactivatedEvent;

// Storage the library fills for a control built at run time.
struct ControlStorage {
  uint8_t bytes[40];
};

// Controls
void CtlNewButton(ControlStorage* record, uint16_t id, uint16_t notUsed1, uint16_t notUsed2,
                  uint16_t notUsed3, uint8_t notUsed4, uint16_t notUsed5, uint16_t notUsed6,
                  uint16_t notUsed7, const Rect* bounds, const char* label, uint16_t labelLength);
void CtlDrawControl(ControlStorage* record, uint8_t notUsed);
uint8_t CtlHandleEvent(ControlStorage* record, EventRecord* event, ErrorWord* status);

// Events and the pen
void EvtGetEvent(EventRecord* event, ErrorWord* status);
void PenSetInking(uint8_t on);
uint8_t PenGetInking();
void PenSetOrientation(uint8_t orientation);

// Forms
FormHandle FrmInitForm(uint16_t resourceId, ErrorWord* status);
void FrmDeleteForm(FormHandle* form, ErrorWord* status);
void FrmDrawForm(FormHandle form, uint16_t notUsed, uint8_t what);
void FrmEraseForm(FormHandle form);
void FrmSetActiveForm(FormHandle form);
uint16_t FrmGetControlIndex(FormHandle form, uint16_t id);
uint16_t FrmGetFieldIndex(FormHandle form, uint16_t id);
uint16_t FrmGetControlValue(FormHandle form, uint16_t index);
void FrmSetControlValue(FormHandle form, uint16_t index, uint16_t value);
void FrmGetObjectData(FormHandle form, uint16_t index, uint16_t kind, TextDescriptor* data);
void FrmSetObjectData(FormHandle form, uint16_t index, uint16_t kind, const TextDescriptor* data);
uint8_t FrmHandleEvent(EventRecord* event, ErrorWord* status);

// Resources
uint16_t RscOpenResourceFile(const char* path, ErrorWord* status);
void RscCloseResourceFile(uint16_t file, ErrorWord* status);
const void* RscGetResource(uint16_t id, uint16_t* type, ErrorWord* status);

// Windows
WindowHandle WinCreateWindow(const Rect* bounds, uint16_t style, uint16_t enabled,
                             uint16_t notUsed1, uint16_t notUsed2, uint16_t notUsed3,
                             uint16_t notUsed4, ErrorWord* status);
void WinDeleteWindow(WindowHandle window, uint16_t notUsed, ErrorWord* status);
void WinSetOrientation(uint8_t orientation);
void WinSetDrawWindow(WindowHandle window);
void WinSetActiveWindow(WindowHandle window);
WindowHandle WinGetDrawWindow();
WindowHandle WinGetActiveWindow();
WindowHandle WinGetDisplayWindow();
void WinEnableWindow(WindowHandle window);
void WinDisableWindow(WindowHandle window);
void WinGetWindowBounds(WindowHandle window, Rect* bounds);
void WinDrawWindowFrame();
uint16_t WinSaveBits(const Rect* area, ErrorWord* status);
void WinRestoreBits(uint16_t saved, int16_t left, int16_t top, ErrorWord* status);
void WinEraseRectangle(const Rect* area, uint16_t notUsed);
void RctSetRectangle(Rect* rect, int16_t left, int16_t top, int16_t width, int16_t height);
uint8_t WinGetOrientation();

// Text and fonts
void WinDrawChars(const char* text, uint16_t length, int16_t x, int16_t y);
FontPtr FntSetFont(FontPtr font);
int16_t FntLineHeight();
int16_t FntCharWidth();
