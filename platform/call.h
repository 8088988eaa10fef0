// How the link's named entries call an operation: Invoke<Op::Name>(arguments...) passes the
// arguments in the listed order through the operation's entry, after checking at compile time
// that their number and kinds (word or address) are those of the list of operations, and gives
// back the result as the list types it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "formats/operations.h"
#include "platform/link.h"

namespace platform_call {

template <typename T>
machine::FarArg ToFarArg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return machine::PointerArg(value);
  } else {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 2, "a word, a signed word or a byte");
    return machine::WordArg(static_cast<uint16_t>(value));
  }
}

// Whether each argument is passed as the list of operations says: an address or a word.
template <typename... A>
constexpr bool KindsMatch(const ops::OperationInfo& info) {
  constexpr bool pointer[] = {std::is_pointer_v<A>..., false};
  for (size_t i = 0; i < sizeof...(A); ++i) {
    if (ops::IsPointer(info.args[i].kind) != pointer[i]) return false;
  }
  return true;
}

// The result is typed by the list's result kind: nothing, a word, a signed word, the low byte of
// AX, or a far pointer.
template <ops::Op kOp, typename... A>
ops::ResultOf<kOp> Invoke(A... args) {
  constexpr const ops::OperationInfo& info = ops::Info(kOp);
  static_assert(info.argCount == sizeof...(A), "argument count differs from the list");
  static_assert(KindsMatch<A...>(info), "an argument's kind differs from the list");
  const FarResult result = CallEntry<static_cast<uint8_t>(kOp)>({ToFarArg(args)...});
  using R = ops::ResultOf<kOp>;
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_pointer_v<R>) {
    return result.pointer;
  } else {
    return static_cast<R>(result.ax);
  }
}

}  // namespace platform_call
