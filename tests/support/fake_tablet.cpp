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
bool TakesStatus(uint8_t op) {
  switch (op) {
    case 0x09:
    case 0x0A:
    case 0x27:
    case 0x28:
    case 0x41:
    case 0x52:
    case 0x53:
    case 0x55:
    case 0x5B:
    case 0x5D:
    case 0x6A:
    case 0x6B:
      return true;
    default:
      return false;
  }
}

std::string TextOf(const void* pointer, uint16_t length) {
  if (pointer == nullptr) return std::string();
  return std::string(static_cast<const char*>(pointer), length);
}

}  // namespace

FakeTablet::FakeTablet() : lib(FreshLibrary()) {
  console.Install();
  lib->respond = [this](const RecordedCall& c) {
    machine::FarResult r{};
    if (TakesStatus(c.op)) *c.Status() = 0;
    switch (c.op) {
      case 0x09:  // CtlHandleEvent
        r.ax = controlHandles;
        break;
      case 0x0F:
        inking = static_cast<uint8_t>(c.Word(0));
        break;
      case 0x10:
        r.ax = inking;
        break;
      case 0x51:
        penOrientation = static_cast<uint8_t>(c.Word(0));
        break;
      case 0x5E:
        orientation = static_cast<uint8_t>(c.Word(0));
        break;
      case 0xA6:
        r.ax = orientation;
        break;
      case 0x2B:  // FrmSetActiveForm
      case 0x60:  // WinSetActiveWindow
        if (activeWindow == popUpForm && c.Word(0) != popUpForm) {
          lib->events.push_front({6, popUpForm});
        }
        activeWindow = c.Word(0);
        break;
      case 0x5F:
        drawWindow = c.Word(0);
        break;
      case 0x61:
        r.ax = drawWindow;
        break;
      case 0x62:
        r.ax = activeWindow;
        break;
      case 0x63:
        r.ax = displayWindow;
        break;
      case 0x2E:  // FrmGetControlIndex
      case 0x2F:  // FrmGetFieldIndex
        r.ax = c.Word(1);
        break;
      case 0x36:
        r.ax = controlValues[{c.Word(0), c.Word(1)}];
        break;
      case 0x37:
        controlValues[{c.Word(0), c.Word(1)}] = c.Word(2);
        break;
      case 0x3A: {  // FrmGetObjectData
        auto* data = static_cast<TextDescriptor*>(c.Pointer(3));
        const std::string& text = fieldTexts[{c.Word(0), c.Word(1)}];
        data->text = text.c_str();
        data->length = static_cast<uint16_t>(text.size());
        break;
      }
      case 0x3B: {  // FrmSetObjectData
        auto* data = static_cast<const TextDescriptor*>(c.Pointer(3));
        std::string text = TextOf(data->text, data->length);
        fieldTexts[{c.Word(0), c.Word(1)}] = text;
        fieldSets.push_back({c.Word(0), c.Word(1), text});
        break;
      }
      case 0x5B: {  // WinCreateWindow
        static uint16_t nextWindow = 500;
        r.ax = nextWindow++;
        windowBounds[r.ax] = *static_cast<const Rect*>(c.Pointer(0));
        *c.Status() = createStatus;
        break;
      }
      case 0x67:
        *static_cast<Rect*>(c.Pointer(1)) = windowBounds[c.Word(0)];
        break;
      case 0x6A:
        r.ax = 0x77;
        *c.Status() = saveStatus;
        break;
      case 0x8A: {  // RctSetRectangle
        auto* rect = static_cast<Rect*>(c.Pointer(0));
        *rect = Rect{static_cast<int16_t>(c.Word(1)), static_cast<int16_t>(c.Word(2)),
                     static_cast<int16_t>(c.Word(3)), static_cast<int16_t>(c.Word(4))};
        break;
      }
      case 0x9A:
        drawn.push_back({TextOf(c.Pointer(0), c.Word(1)), static_cast<int16_t>(c.Word(2)),
                         static_cast<int16_t>(c.Word(3))});
        break;
      case 0x92:
        r.pointer = const_cast<void*>(currentFont);
        currentFont = c.Pointer(0);
        break;
      case 0x96:
        r.ax = static_cast<uint16_t>(lineHeight);
        break;
      case 0x97:
        r.ax = static_cast<uint16_t>(charWidth);
        break;
      default:
        break;
    }
    return r;
  };
  ApiAttach();
  ClearRecords();
}

FakeTablet::~FakeTablet() {
  lib.reset();
  ResetMachine();
}

void FakeTablet::ClearRecords() {
  lib->calls.clear();
  drawn.clear();
  fieldSets.clear();
}

}  // namespace testing_support
