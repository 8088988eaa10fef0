// A tablet for the program tests: the recording library stand-in with forms, controls and
// events enough for the program to run its pages, and the texts it drew.
#include "tests/support/fake_tablet.h"

#include "platform/api.h"

namespace testing_support {

namespace {

// Makes the machine fresh before the library is placed in it.
std::unique_ptr<FakeLibrary> FreshLibrary() {
  ResetMachine();
  return std::make_unique<FakeLibrary>();
}

// The operations that take an ErrorWord, always as their last argument.
bool TakesStatus(Op op) {
  const ops::OperationInfo* info = ops::FindOperation(static_cast<uint8_t>(op));
  return info && info->argCount > 0 && info->args[info->argCount - 1].kind == ops::Arg::kStatus;
}

// The length decides where the text ends, so no terminating zero is needed; a null pointer gives
// an empty text whatever the length.
std::string TextOf(const void* pointer, uint16_t length) {
  if (pointer == nullptr) return std::string();
  return std::string(static_cast<const char*>(pointer), length);
}

}  // namespace

FakeTablet::FakeTablet() : lib(FreshLibrary()) {
  // Must follow FreshLibrary, whose ResetMachine would put the default services back and lose the
  // capture.
  console.Install();
  lib->respond = [this](const RecordedCall& c) {
    machine::FarResult r{};
    // Setting respond switches off the library's own zeroing of statuses, so it is done here
    // first; the window creation and screen saving cases below then overwrite it.
    if (TakesStatus(c.op)) *c.Status() = 0;
    switch (c.op) {
      case Op::CtlHandleEvent:
        r.ax = controlHandles;
        break;
      case Op::PenSetInking:
        inking = static_cast<uint8_t>(c.Word(0));
        break;
      case Op::PenGetInking:
        r.ax = inking;
        break;
      case Op::PenSetOrientation:
        penOrientation = static_cast<uint8_t>(c.Word(0));
        break;
      case Op::WinSetOrientation:
        orientation = static_cast<uint8_t>(c.Word(0));
        break;
      case Op::WinGetOrientation:
        r.ax = orientation;
        break;
      case Op::FrmSetActiveForm:
      case Op::WinSetActiveWindow:
        // Only a real move away from the pop-up counts. With popUpForm and activeWindow both 1200,
        // activating 1000 queues {6, 1200}, while activating 1200 again queues nothing. It goes to
        // the front so that it precedes selections the test has already queued.
        if (activeWindow == popUpForm && c.Word(0) != popUpForm) {
          lib->events.push_front({6, popUpForm});
        }
        activeWindow = c.Word(0);
        break;
      case Op::WinSetDrawWindow:
        drawWindow = c.Word(0);
        break;
      case Op::WinGetDrawWindow:
        r.ax = drawWindow;
        break;
      case Op::WinGetActiveWindow:
        r.ax = activeWindow;
        break;
      case Op::WinGetDisplayWindow:
        r.ax = displayWindow;
        break;
      case Op::FrmGetControlIndex:
      case Op::FrmGetFieldIndex:
        r.ax = c.Word(1);
        break;
      case Op::FrmGetControlValue:
        // A control never set reads as 0, because operator[] creates the missing entry with that
        // value.
        r.ax = controlValues[{c.Word(0), c.Word(1)}];
        break;
      case Op::FrmSetControlValue:
        controlValues[{c.Word(0), c.Word(1)}] = c.Word(2);
        break;
      case Op::FrmGetObjectData: {  // FrmGetObjectData
        auto* data = static_cast<TextDescriptor*>(c.Pointer(3));
        const std::string& text = fieldTexts[{c.Word(0), c.Word(1)}];
        // The caller gets a pointer into the stored string, not a copy. It stays good while other
        // fields are added to the map, but not after this field's text is set again.
        data->text = text.c_str();
        data->length = static_cast<uint16_t>(text.size());
        break;
      }
      case Op::FrmSetObjectData: {  // FrmSetObjectData
        auto* data = static_cast<const TextDescriptor*>(c.Pointer(3));
        // TextOf copies the bytes before the table changes, so the descriptor may still point at
        // the text that FrmGetObjectData handed out for this same field.
        std::string text = TextOf(data->text, data->length);
        fieldTexts[{c.Word(0), c.Word(1)}] = text;
        fieldSets.push_back({c.Word(0), c.Word(1), text});
        break;
      }
      case Op::WinCreateWindow: {  // WinCreateWindow
        // Static, so numbering runs on across tablets: the first window in the process is 500, the
        // next 501, even in a later test. Tests should use the returned id instead of expecting
        // 500.
        static uint16_t nextWindow = 500;
        r.ax = nextWindow++;
        windowBounds[r.ax] = *static_cast<const Rect*>(c.Pointer(0));
        *c.Status() = createStatus;
        break;
      }
      // A window without recorded bounds gets a zeroed Rect.
      case Op::WinGetWindowBounds:
        *static_cast<Rect*>(c.Pointer(1)) = windowBounds[c.Word(0)];
        break;
      case Op::WinSaveBits:
        r.ax = 0x77;
        *c.Status() = saveStatus;
        break;
      case Op::RctSetRectangle: {  // RctSetRectangle
        auto* rect = static_cast<Rect*>(c.Pointer(0));
        *rect = Rect{static_cast<int16_t>(c.Word(1)), static_cast<int16_t>(c.Word(2)),
                     static_cast<int16_t>(c.Word(3)), static_cast<int16_t>(c.Word(4))};
        break;
      }
      case Op::WinDrawChars:
        // Coordinates arrive as unsigned words and are turned back into signed ones: 0xFFF8 is
        // recorded as -8.
        drawn.push_back({TextOf(c.Pointer(0), c.Word(1)), static_cast<int16_t>(c.Word(2)),
                         static_cast<int16_t>(c.Word(3))});
        break;
      case Op::FntSetFont:
        // Hands back the font in use until now, null at first, so that a caller can restore it
        // later.
        r.pointer = const_cast<void*>(currentFont);
        currentFont = c.Pointer(0);
        break;
      case Op::FntLineHeight:
        r.ax = static_cast<uint16_t>(lineHeight);
        break;
      case Op::FntCharWidth:
        r.ax = static_cast<uint16_t>(charWidth);
        break;
      default:
        break;
    }
    return r;
  };
  // Attaching comes after respond is set, so any call it makes is answered like the rest; clearing
  // afterwards lets a test start with empty records.
  ApiAttach();
  ClearRecords();
}

FakeTablet::~FakeTablet() {
  // The library unmaps its code before the machine is reset. The reset also drops the services
  // that point into console, which is still alive here because members are destroyed after this
  // body.
  lib.reset();
  ResetMachine();
}

void FakeTablet::ClearRecords() {
  // Queued events, control values, field texts and window states are kept; only the records go.
  lib->calls.clear();
  drawn.clear();
  fieldSets.clear();
}

}  // namespace testing_support
