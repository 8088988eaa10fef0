// The program's named entries, written from the list of operations (formats/operations.h):
//
//   ORSA_PROGRAM_OPERATIONS(ORSA_API_ENTRY, ORSA_API_ARG)
//
// gives every operation the program calls a check that its declaration in platform/api.h takes
// and gives what the list says, and its definition: one typed call through the link
// (platform/call.h), its arguments in the listed order and by the listed names. An argument is
// declared as the kind's type below, or as the program's own type where the list gives one.
#pragma once

#include <cstdint>
#include <type_traits>

#include "formats/operations.h"
#include "platform/api.h"
#include "platform/call.h"

namespace platform_entries {

// How the program passes an argument of each kind.
template <ops::Arg kKind>
constexpr auto KindTypeTag() {
  using ops::Arg;
  if constexpr (kKind == Arg::kWord) {
    return std::type_identity<uint16_t>{};
  } else if constexpr (kKind == Arg::kSigned) {
    return std::type_identity<int16_t>{};
  } else if constexpr (kKind == Arg::kByte) {
    return std::type_identity<uint8_t>{};
  } else if constexpr (kKind == Arg::kStatus) {
    return std::type_identity<ErrorWord*>{};
  } else if constexpr (kKind == Arg::kVariable) {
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
    return std::type_identity<ControlStorage*>{};
  } else {
    return std::type_identity<FontPtr>{};  // kFont
  }
}

// An argument's type: the program's own when the list gives one, else the kind's.
template <ops::Arg kKind, typename T = typename decltype(KindTypeTag<kKind>())::type>
using Param = T;

}  // namespace platform_entries

// An argument of the list as the entries take it: (kind, name[, program type]).
#define ORSA_API_ARG(kind, name, meaning, ...) (kind, name __VA_OPT__(, __VA_ARGS__))
#define ORSA_API_TYPE(kind, name, ...) \
  platform_entries::Param<ops::Arg::kind __VA_OPT__(, __VA_ARGS__)>
#define ORSA_API_PARAM(kind, name, ...) ORSA_API_TYPE(kind, name __VA_OPT__(, __VA_ARGS__)) name
#define ORSA_API_NAME(kind, name, ...) name

// ORSA_API_EACH(M, (a...), (b...), ...) is M(a...), M(b...), ...: each argument given to M.
#define ORSA_API_EACH(m, ...) __VA_OPT__(ORSA_API_EXPAND(ORSA_API_EACH_STEP(m, __VA_ARGS__)))
#define ORSA_API_EACH_STEP(m, first, ...) \
  m first __VA_OPT__(, ORSA_API_EACH_AGAIN ORSA_API_PARENS(m, __VA_ARGS__))
#define ORSA_API_EACH_AGAIN() ORSA_API_EACH_STEP
#define ORSA_API_PARENS ()
#define ORSA_API_EXPAND(...) ORSA_API_EXPAND3(ORSA_API_EXPAND3(ORSA_API_EXPAND3(__VA_ARGS__)))
#define ORSA_API_EXPAND3(...) ORSA_API_EXPAND2(ORSA_API_EXPAND2(ORSA_API_EXPAND2(__VA_ARGS__)))
#define ORSA_API_EXPAND2(...) ORSA_API_EXPAND1(ORSA_API_EXPAND1(ORSA_API_EXPAND1(__VA_ARGS__)))
#define ORSA_API_EXPAND1(...) __VA_ARGS__

// One entry: its declaration checked against the list, then its definition.
#define ORSA_API_ENTRY(number, name, result, ...)                                                  \
  static_assert(std::is_same_v<decltype(&::name), ops::ResultOf<ops::Op::name> (*)(                \
                                                      ORSA_API_EACH(ORSA_API_TYPE, __VA_ARGS__))>, \
                "platform/api.h declares " #name " otherwise than the list of operations");        \
  ops::ResultOf<ops::Op::name> name(ORSA_API_EACH(ORSA_API_PARAM, __VA_ARGS__)) {                  \
    return platform_call::Invoke<ops::Op::name>(ORSA_API_EACH(ORSA_API_NAME, __VA_ARGS__));        \
  }
