// The operations of the pen-interface library, listed once: number, name, result and, for each
// argument in the order the caller lists it, how it is passed, its name and what it means. The
// program's link (its named entries and their results), the library (its handlers' declarations
// and their registration, their arguments by name, the call trace) and the tests all derive
// from this list. Below it, the named constant arguments the
// program passes and the library reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "formats/call_records.h"

namespace ops {

// How an argument is passed; the letter is also how the call trace knows how to show it.
enum class Arg : char {
  kWord = 'w',      // a word
  kSigned = 'i',    // a signed word: a coordinate or a size
  kByte = 'b',      // a byte, passed in a word; only the low byte counts
  kStatus = 'e',    // address of the ErrorWord the library sets
  kRect = 'r',      // address of a Rect
  kText = 'd',      // address of a TextDescriptor
  kCounted = 't',   // address of characters; the next argument is their count
  kPath = 'z',      // address of a zero-terminated text
  kVariable = 'h',  // address of a word variable the operation reads and may set
  kEvent = 'v',     // address of a 30-byte EventRecord
  kControl = 'c',   // address of a 40-byte control record
  kFont = 'f',      // address of a font's bytes
};

// What comes back: nothing, a word (AX), its low byte (AL) or a far pointer.
enum class Result : char {
  kNone = '-',
  kWord = 'w',
  kSigned = 'i',
  kByte = 'b',
  kPointer = 'p',  // a far pointer to a resource
  kFont = 'f',     // a far pointer to a font
};

constexpr bool IsPointer(Arg kind) {
  return kind != Arg::kWord && kind != Arg::kSigned && kind != Arg::kByte;
}

// OP(number, Name, result, ARG(kind, name, meaning[, program type])...), in ascending order of
// number. Each argument has a name, by which both sides reach it, and says what it means; where
// the program passes it as a type of its own rather than the kind's (an address of a record the
// library only reads), that type follows. The operation reference of docs/library.md is written
// from this list (the test Operations.ReferenceInTheLibraryGuideIsCurrent checks it).
//
// The operations the link calls by itself, from ApiAttach and ApiDetach, with no entry of their
// own. LibOpen is called with CX = 2, the calling convention's version; no other operation uses
// CX.
#define ORSA_LINK_OPERATIONS(OP, ARG) \
  OP(0x00, LibOpen, kWord)            \
  OP(0x01, LibClose, kWord)
// The operations the program calls, each through its named entry (platform/api.h).
#define ORSA_PROGRAM_OPERATIONS(OP, ARG)                                                           \
  OP(0x04, CtlNewButton, kNone, ARG(kControl, record, "record the library fills"),                 \
     ARG(kWord, id, "the button's id"), ARG(kWord, notUsed1, "not used (0)"),                      \
     ARG(kWord, notUsed2, "not used (1)"), ARG(kWord, notUsed3, "not used (5)"),                   \
     ARG(kByte, notUsed4, "not used (1)"), ARG(kWord, notUsed5, "not used (0)"),                   \
     ARG(kWord, notUsed6, "not used (0)"), ARG(kWord, notUsed7, "not used (0)"),                   \
     ARG(kRect, bounds, "bounds", const Rect*), ARG(kCounted, label, "label"),                     \
     ARG(kWord, labelLength, "label length"))                                                      \
  OP(0x08, CtlDrawControl, kNone, ARG(kControl, record, "record"),                                 \
     ARG(kByte, notUsed, "not used (0)"))                                                          \
  OP(0x09, CtlHandleEvent, kByte, ARG(kControl, record, "record"), ARG(kEvent, event, "event"),    \
     ARG(kStatus, status, "status"))                                                               \
  OP(0x0A, EvtGetEvent, kNone, ARG(kEvent, event, "event filled"), ARG(kStatus, status, "status")) \
  OP(0x0F, PenSetInking, kNone, ARG(kByte, on, "inking on"))                                       \
  OP(0x10, PenGetInking, kByte)                                                                    \
  OP(0x27, FrmInitForm, kWord, ARG(kWord, resourceId, "form resource id"),                         \
     ARG(kStatus, status, "status"))                                                               \
  OP(0x28, FrmDeleteForm, kNone, ARG(kVariable, form, "form handle, set to 0xFFFF"),               \
     ARG(kStatus, status, "status"))                                                               \
  OP(0x29, FrmDrawForm, kNone, ARG(kWord, form, "form"), ARG(kWord, notUsed, "not used (1)"),      \
     ARG(kByte, what, "what to draw"))                                                             \
  OP(0x2A, FrmEraseForm, kNone, ARG(kWord, form, "form"))                                          \
  OP(0x2B, FrmSetActiveForm, kNone, ARG(kWord, form, "form"))                                      \
  OP(0x2E, FrmGetControlIndex, kWord, ARG(kWord, form, "form"), ARG(kWord, id, "control id"))      \
  OP(0x2F, FrmGetFieldIndex, kWord, ARG(kWord, form, "form"), ARG(kWord, id, "field id"))          \
  OP(0x36, FrmGetControlValue, kWord, ARG(kWord, form, "form"),                                    \
     ARG(kWord, index, "control index"))                                                           \
  OP(0x37, FrmSetControlValue, kNone, ARG(kWord, form, "form"),                                    \
     ARG(kWord, index, "control index"), ARG(kWord, value, "value"))                               \
  OP(0x3A, FrmGetObjectData, kNone, ARG(kWord, form, "form"), ARG(kWord, index, "field index"),    \
     ARG(kWord, kind, "kind of data"), ARG(kText, data, "descriptor filled"))                      \
  OP(0x3B, FrmSetObjectData, kNone, ARG(kWord, form, "form"), ARG(kWord, index, "field index"),    \
     ARG(kWord, kind, "kind of data"), ARG(kText, data, "text to copy", const TextDescriptor*))    \
  OP(0x41, FrmHandleEvent, kByte, ARG(kEvent, event, "event"), ARG(kStatus, status, "status"))     \
  OP(0x51, PenSetOrientation, kNone, ARG(kByte, orientation, "orientation"))                       \
  OP(0x52, RscOpenResourceFile, kWord, ARG(kPath, path, "path"), ARG(kStatus, status, "status"))   \
  OP(0x53, RscCloseResourceFile, kNone, ARG(kWord, file, "file"), ARG(kStatus, status, "status"))  \
  OP(0x55, RscGetResource, kPointer, ARG(kWord, id, "resource id"),                                \
     ARG(kVariable, type, "receives the resource's type"), ARG(kStatus, status, "status"))         \
  OP(0x5B, WinCreateWindow, kWord, ARG(kRect, bounds, "bounds", const Rect*),                      \
     ARG(kWord, style, "style"), ARG(kWord, enabled, "enabled"),                                   \
     ARG(kWord, notUsed1, "not used (0)"), ARG(kWord, notUsed2, "not used (0)"),                   \
     ARG(kWord, notUsed3, "not used (0)"), ARG(kWord, notUsed4, "not used (0)"),                   \
     ARG(kStatus, status, "status"))                                                               \
  OP(0x5D, WinDeleteWindow, kNone, ARG(kWord, window, "window"),                                   \
     ARG(kWord, notUsed, "not used (0)"), ARG(kStatus, status, "status"))                          \
  OP(0x5E, WinSetOrientation, kNone, ARG(kByte, orientation, "orientation"))                       \
  OP(0x5F, WinSetDrawWindow, kNone, ARG(kWord, window, "window"))                                  \
  OP(0x60, WinSetActiveWindow, kNone, ARG(kWord, window, "window"))                                \
  OP(0x61, WinGetDrawWindow, kWord)                                                                \
  OP(0x62, WinGetActiveWindow, kWord)                                                              \
  OP(0x63, WinGetDisplayWindow, kWord)                                                             \
  OP(0x64, WinEnableWindow, kNone, ARG(kWord, window, "window"))                                   \
  OP(0x65, WinDisableWindow, kNone, ARG(kWord, window, "window"))                                  \
  OP(0x67, WinGetWindowBounds, kNone, ARG(kWord, window, "window"),                                \
     ARG(kRect, bounds, "bounds filled"))                                                          \
  OP(0x68, WinDrawWindowFrame, kNone)                                                              \
  OP(0x6A, WinSaveBits, kWord, ARG(kRect, area, "area", const Rect*),                              \
     ARG(kStatus, status, "status"))                                                               \
  OP(0x6B, WinRestoreBits, kNone, ARG(kWord, saved, "saved area"), ARG(kSigned, left, "left"),     \
     ARG(kSigned, top, "top"), ARG(kStatus, status, "status"))                                     \
  OP(0x83, WinEraseRectangle, kNone, ARG(kRect, area, "area", const Rect*),                        \
     ARG(kWord, notUsed, "not used (0)"))                                                          \
  OP(0x8A, RctSetRectangle, kNone, ARG(kRect, rect, "rectangle filled"),                           \
     ARG(kSigned, left, "left"), ARG(kSigned, top, "top"), ARG(kSigned, width, "width"),           \
     ARG(kSigned, height, "height"))                                                               \
  OP(0x92, FntSetFont, kFont, ARG(kFont, font, "font"))                                            \
  OP(0x96, FntLineHeight, kSigned)                                                                 \
  OP(0x97, FntCharWidth, kSigned)                                                                  \
  OP(0x9A, WinDrawChars, kNone, ARG(kCounted, text, "text"), ARG(kWord, length, "length"),         \
     ARG(kSigned, x, "x"), ARG(kSigned, y, "y"))                                                   \
  OP(0xA6, WinGetOrientation, kByte)
// Every operation of the library.
#define ORSA_OPERATIONS(OP, ARG) ORSA_LINK_OPERATIONS(OP, ARG) ORSA_PROGRAM_OPERATIONS(OP, ARG)

// The operations by name.
enum class Op : uint8_t {
#define ORSA_OP_ENUM(number, name, ...) name = number,
#define ORSA_OP_NO_ARG(kind, name, meaning, ...)
  ORSA_OPERATIONS(ORSA_OP_ENUM, ORSA_OP_NO_ARG)
#undef ORSA_OP_ENUM
#undef ORSA_OP_NO_ARG
};

constexpr size_t kMaxArgs = 12;

struct ArgInfo {
  Arg kind = Arg::kWord;
  const char* name = "";
  const char* meaning = "";
};

struct OperationInfo {
  uint8_t number = 0;
  const char* name = "";
  Result result = Result::kNone;
  size_t argCount = 0;
  ArgInfo args[kMaxArgs] = {};
};

constexpr OperationInfo MakeOperation(uint8_t number, const char* name, Result result,
                                      std::initializer_list<ArgInfo> args) {
  OperationInfo info;
  info.number = number;
  info.name = name;
  info.result = result;
  for (const ArgInfo& a : args) info.args[info.argCount++] = a;
  return info;
}

inline constexpr OperationInfo kOperations[] = {
#define ORSA_OP_INFO(number, name, result, ...) \
  MakeOperation(number, #name, Result::result, {__VA_ARGS__}),
#define ORSA_OP_ARG(kind, name, meaning, ...) \
  ArgInfo {                                   \
    Arg::kind, #name, meaning                 \
  }
    ORSA_OPERATIONS(ORSA_OP_INFO, ORSA_OP_ARG)
#undef ORSA_OP_INFO
#undef ORSA_OP_ARG
};

constexpr size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

// Each number's place in kOperations, kUnlisted for a number the list does not hold.
constexpr uint8_t kUnlisted = 0xFF;
static_assert(kOperationCount < kUnlisted, "every place fits a byte");
inline constexpr std::array<uint8_t, 256> kOperationIndex = [] {
  std::array<uint8_t, 256> index{};
  index.fill(kUnlisted);
  for (size_t i = 0; i < kOperationCount; ++i)
    index[kOperations[i].number] = static_cast<uint8_t>(i);
  return index;
}();

// The listed operation with that number, or null.
constexpr const OperationInfo* FindOperation(uint8_t number) {
  const uint8_t place = kOperationIndex[number];
  return place == kUnlisted ? nullptr : &kOperations[place];
}

constexpr const OperationInfo& Info(Op op) {
  return *FindOperation(static_cast<uint8_t>(op));
}

constexpr bool ListInAscendingOrder() {
  for (size_t i = 1; i < kOperationCount; ++i) {
    if (kOperations[i].number <= kOperations[i - 1].number) return false;
  }
  return true;
}
static_assert(ListInAscendingOrder(), "each number once, in ascending order");

// The place of the argument with that name, or kMaxArgs when the operation has none.
constexpr size_t ArgIndex(const OperationInfo& info, std::string_view name) {
  for (size_t i = 0; i < info.argCount; ++i) {
    if (name == info.args[i].name) return i;
  }
  return kMaxArgs;
}

// The place of the operation's one argument of that kind, or kMaxArgs when it has none or
// more than one.
constexpr size_t KindIndex(const OperationInfo& info, Arg kind) {
  size_t found = kMaxArgs;
  for (size_t i = 0; i < info.argCount; ++i) {
    if (info.args[i].kind != kind) continue;
    if (found != kMaxArgs) return kMaxArgs;
    found = i;
  }
  return found;
}

// What an operation gives back, as both sides see it: nothing, a word, a signed word, a byte or
// a far pointer.
template <Result kResult>
constexpr auto ResultTypeTag() {
  if constexpr (kResult == Result::kWord) {
    return std::type_identity<uint16_t>{};
  } else if constexpr (kResult == Result::kSigned) {
    return std::type_identity<int16_t>{};
  } else if constexpr (kResult == Result::kByte) {
    return std::type_identity<uint8_t>{};
  } else if constexpr (kResult == Result::kNone) {
    return std::type_identity<void>{};
  } else {
    return std::type_identity<const void*>{};  // kPointer, kFont
  }
}
template <Op kOp>
using ResultOf = typename decltype(ResultTypeTag<Info(kOp).result>())::type;

// --- The library's signature and the event record's types ----------------------------------

// What the library's header holds at +4 and the link looks for: the length 11, then the name.
inline constexpr uint8_t kLibrarySignature[12] = {0x0B, 'Q', 'u', 'i', 'l', 'l',
                                                  'e',  't', ' ', 'A', 'P', 'I'};

// The first word of the 30-byte event record that EvtGetEvent fills.
enum EventType : uint16_t {
  kNilEvent = 0,
  kPenDownEvent = 1,
  kPenUpEvent = 2,
  kPenMoveEvent = 3,
  kKeyDownEvent = 4,
  kFormDeactivatedEvent = 6,  // the word at byte 17: the form that lost the active state
  kControlSelectedEvent = 9,  // the word at byte 17: the control's id
};

// --- Constant arguments the program passes --------------------------------------------------

// FrmDrawForm(form, kDrawFormWord, what): the middle word is always 1 and not used; the byte
// says whether the whole form is drawn or only its fields (any nonzero byte: the whole form).
constexpr uint16_t kDrawFormWord = 1;
constexpr uint8_t kDrawWholeForm = 1;
constexpr uint8_t kDrawFieldsOnly = 0;

// WinCreateWindow(bounds, style, enabled, 0, 0, 0, 0, status): bit 0 of the style asks for a
// frame; the other bits are not used. The notices' windows have style 0x29.
constexpr uint16_t kWindowStyleFramed = 0x0001;
constexpr uint16_t kWindowStyleNotice = 0x0029;
constexpr uint16_t kWindowEnabled = 1;
constexpr uint16_t kWindowDisabled = 0;

// A word the operation takes but does not use (WinCreateWindow's last four words,
// WinDeleteWindow's second, WinEraseRectangle's second).
constexpr uint16_t kUnusedWord = 0;

// CtlDrawControl(record, kDrawControlByte): the byte is not used.
constexpr uint8_t kDrawControlByte = 0;

// FrmGetObjectData and FrmSetObjectData: the kind of object data, a field's text.
constexpr uint16_t kObjectDataFieldText = 3;

// WinSetOrientation, PenSetOrientation, WinGetOrientation: landscape as delivered, portrait (the
// device turned a quarter clockwise), turned over for the left hand.
constexpr uint8_t kOrientationLandscape = 0;
constexpr uint8_t kOrientationPortrait = 1;
constexpr uint8_t kOrientationTurned = 2;

// PenSetInking, PenGetInking.
constexpr uint8_t kInkingOff = 0;
constexpr uint8_t kInkingOn = 1;

}  // namespace ops
