// The library's operations by number: the list they are named in (formats/operations.h), each
// operation's arguments by the names the list gives them, and the code that performs them. The
// code of every listed operation is declared here from the list, with its arguments and its
// result typed by the list's kinds; the library's handler table is written from the same list,
// so an operation without code does not link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "formats/operations.h"
#include "penlib/core/abi.h"

namespace penlib {

using OpHandler = machine::FarResult (*)(const Call& call);

using ops::Op;

// The code of an operation, null when the library does not provide it.
OpHandler FindOp(uint8_t number);

// Places the library's 16-byte header at 9F00:0010 with the call entry at +2 and points the
// vector at it; RemoveEntry takes both away again.
void PlaceEntry(uint8_t vector);
void RemoveEntry(uint8_t vector);

// Exit code of the process on a library fault (an operation the library does not provide, the
// library reached while it is not installed).
constexpr int kLibraryFaultExitCode = 70;

// How the library sees an argument of each kind.
template <ops::Arg kKind>
constexpr auto ArgTypeTag() {
  using ops::Arg;
  if constexpr (kKind == Arg::kWord) {
    return std::type_identity<uint16_t>{};
  } else if constexpr (kKind == Arg::kSigned) {
    return std::type_identity<int16_t>{};
  } else if constexpr (kKind == Arg::kByte) {
    return std::type_identity<uint8_t>{};
  } else if constexpr (kKind == Arg::kStatus || kKind == Arg::kVariable) {
    return std::type_identity<uint16_t*>{};
  } else if constexpr (kKind == Arg::kRect) {
    return std::type_identity<Rect*>{};
  } else if constexpr (kKind == Arg::kText) {
    return std::type_identity<TextDescriptor*>{};
  } else if constexpr (kKind == Arg::kCounted || kKind == Arg::kPath) {
    return std::type_identity<const char*>{};
  } else if constexpr (kKind == Arg::kEvent) {
    return std::type_identity<EventRecord*>{};
  } else if constexpr (kKind == Arg::kControl) {
    return std::type_identity<void*>{};
  } else {
    return std::type_identity<const uint8_t*>{};  // kFont
  }
}
template <ops::Arg kKind>
using ArgType = typename decltype(ArgTypeTag<kKind>())::type;

// An argument's name as a template argument: call.Get<"bounds">().
template <size_t N>
struct ArgName {
  char text[N] = {};
  constexpr ArgName(const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view View() const { return {text, N - 1}; }
};

// The arguments of one call of operation kOp, by the names and kinds of the list. A name the
// operation does not have, or a status asked of an operation without one, does not compile.
template <Op kOp>
class Args {
 public:
  static constexpr const ops::OperationInfo& kInfo = ops::Info(kOp);

  explicit Args(const Call& call) : call_(call) {}

  // The argument called kName, typed by its kind (a word, a signed word, a byte, an address).
  template <ArgName kName>
  auto Get() const {
    constexpr size_t i = ops::ArgIndex(kInfo, kName.View());
    static_assert(i < kInfo.argCount, "the operation has no argument of that name");
    return Read<kInfo.args[i].kind>(i);
  }

  // The operation's status word (its one argument of that kind).
  uint16_t* Status() const {
    constexpr size_t i = ops::KindIndex(kInfo, ops::Arg::kStatus);
    static_assert(i < kInfo.argCount, "the operation has no status word");
    return Read<ops::Arg::kStatus>(i);
  }

 private:
  template <ops::Arg kKind>
  ArgType<kKind> Read(size_t i) const {
    using T = ArgType<kKind>;
    if constexpr (kKind == ops::Arg::kWord) {
      return call_.Word(i);
    } else if constexpr (kKind == ops::Arg::kSigned) {
      return call_.Signed(i);
    } else if constexpr (kKind == ops::Arg::kByte) {
      return call_.Byte(i);
    } else {
      return static_cast<T>(call_.Pointer(i));
    }
  }

  const Call& call_;
};

// The code of every listed operation, one function by the operation's name, defined by the
// manager the operation belongs to: handler::WinCreateWindow, handler::FrmDrawForm, ...
namespace handler {
#define ORSA_HANDLER_DECLARATION(number, name, ...) \
  ops::ResultOf<Op::name> name(const Args<Op::name>& call);
#define ORSA_HANDLER_NO_ARG(kind, name, meaning, ...)
ORSA_OPERATIONS(ORSA_HANDLER_DECLARATION, ORSA_HANDLER_NO_ARG)
#undef ORSA_HANDLER_DECLARATION
#undef ORSA_HANDLER_NO_ARG
}  // namespace handler

// Performs operation kOp by its code kHandler: the arguments read by the list's names, the
// result given back in AX (a word, a signed word, a byte) or as a far pointer.
template <Op kOp, ops::ResultOf<kOp> (*kHandler)(const Args<kOp>&)>
machine::FarResult Perform(const Call& call) {
  using R = ops::ResultOf<kOp>;
  const Args<kOp> args(call);
  if constexpr (std::is_void_v<R>) {
    kHandler(args);
    return machine::FarResult{};
  } else if constexpr (std::is_pointer_v<R>) {
    return machine::FarResult{0, 0, const_cast<void*>(kHandler(args))};
  } else {
    return machine::FarResult{static_cast<uint16_t>(kHandler(args)), 0, nullptr};
  }
}

// Every listed operation's code at its number, written from the list: an operation without code
// does not link (Install takes the table).
constexpr std::array<OpHandler, 256> HandlerTable() {
  std::array<OpHandler, 256> handlers{};
#define ORSA_HANDLER_ENTRY(number, name, ...) handlers[number] = &Perform<Op::name, &handler::name>;
#define ORSA_HANDLER_NO_ARG(kind, name, meaning, ...)
  ORSA_OPERATIONS(ORSA_HANDLER_ENTRY, ORSA_HANDLER_NO_ARG)
#undef ORSA_HANDLER_ENTRY
#undef ORSA_HANDLER_NO_ARG
  return handlers;
}

}  // namespace penlib
