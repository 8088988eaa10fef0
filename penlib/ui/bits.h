// Rows of one-bit pixels packed eight to a byte, the leftmost pixel in the most significant bit,
// as the panel holds them: spans filled, inverted and copied a byte at a time, with masks only
// at their two ends. A row that is read as a source may be read one byte past its last pixel,
// so every source buffer has a spare byte behind it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace penlib::bits {

// The byte with its eight bits in the other order.
inline constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> r{};
  for (int b = 0; b < 256; ++b) {
    int v = 0;
    for (int i = 0; i < 8; ++i) v |= ((b >> i) & 1) << (7 - i);
    r[static_cast<size_t>(b)] = static_cast<uint8_t>(v);
  }
  return r;
}();

inline bool Get(const uint8_t* row, int x) {
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void Put(uint8_t* row, int x, bool black) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = black ? row[x >> 3] | bit : row[x >> 3] & ~bit;
}

// The mask of the bits of byte `x >> 3` from bit x on, and of those before bit x.
inline uint8_t FromBit(int x) {
  return static_cast<uint8_t>(0xFF >> (x & 7));
}
inline uint8_t BeforeBit(int x) {
  return static_cast<uint8_t>(~FromBit(x));
}

enum class Op { kCopy, kOr, kXor, kSet, kClear };

inline constexpr uint8_t Apply(Op op, uint8_t dst, uint8_t src, uint8_t mask) {
  switch (op) {
    case Op::kCopy:
      return static_cast<uint8_t>((dst & ~mask) | (src & mask));
    case Op::kOr:
      return static_cast<uint8_t>(dst | (src & mask));
    case Op::kXor:
      return static_cast<uint8_t>(dst ^ (src & mask));
    case Op::kSet:
      return static_cast<uint8_t>(dst | mask);
    case Op::kClear:
      return static_cast<uint8_t>(dst & ~mask);
  }
  return dst;
}

// Pixels [x, x + n) of a row painted black (kSet), white (kClear) or inverted (kXor).
inline void Fill(uint8_t* row, int x, int n, Op op) {
  if (n <= 0) return;
  int first = x >> 3, last = (x + n - 1) >> 3;
  uint8_t head = FromBit(x), tail = static_cast<uint8_t>(0xFF << (7 - ((x + n - 1) & 7)));
  if (first == last) {
    row[first] = Apply(op, row[first], 0xFF, head & tail);
    return;
  }
  row[first] = Apply(op, row[first], 0xFF, head);
  const size_t middle = static_cast<size_t>(last - first - 1);
  if (op == Op::kSet) {
    std::memset(row + first + 1, 0xFF, middle);
  } else if (op == Op::kClear) {
    std::memset(row + first + 1, 0, middle);
  } else {
    for (int i = first + 1; i < last; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
  row[last] = Apply(op, row[last], 0xFF, tail);
}

// Eight source bits from bit s on (s may be as low as -7: the bits before 0 read as 0).
inline uint8_t Fetch8(const uint8_t* src, long s) {
  if (s < 0) return static_cast<uint8_t>(src[0] >> (-s));
  const long b = s >> 3;
  const int shift = static_cast<int>(s & 7);
  if (shift == 0) return src[b];
  return static_cast<uint8_t>((src[b] << shift) | (src[b + 1] >> (8 - shift)));
}

// Pixels [x, x + n) of `dst` combined with n pixels of `src` from bit `from` on. When the two
// lie at the same place within their bytes, the bytes are taken as they are.
template <Op op>
inline void BlitAs(uint8_t* dst, int x, const uint8_t* src, long from, int n) {
  if (n <= 0) return;
  int first = x >> 3, last = (x + n - 1) >> 3;
  uint8_t head = FromBit(x), tail = static_cast<uint8_t>(0xFF << (7 - ((x + n - 1) & 7)));
  // The source bit that lands on the first bit of byte `first`.
  long s = from - (x & 7);
  if ((s & 7) == 0 && s >= 0) {
    const uint8_t* in = src + (s >> 3);
    if (first == last) {
      dst[first] = Apply(op, dst[first], in[0], head & tail);
      return;
    }
    dst[first] = Apply(op, dst[first], in[0], head);
    const int middle = last - first - 1;
    if constexpr (op == Op::kCopy) {
      std::memcpy(dst + first + 1, in + 1, static_cast<size_t>(middle));
    } else {
      for (int i = 1; i <= middle; ++i) dst[first + i] = Apply(op, dst[first + i], in[i], 0xFF);
    }
    dst[last] = Apply(op, dst[last], in[last - first], tail);
    return;
  }
  if (first == last) {
    dst[first] = Apply(op, dst[first], Fetch8(src, s), head & tail);
    return;
  }
  dst[first] = Apply(op, dst[first], Fetch8(src, s), head);
  for (int i = first + 1; i < last; ++i) {
    s += 8;
    dst[i] = Apply(op, dst[i], Fetch8(src, s), 0xFF);
  }
  dst[last] = Apply(op, dst[last], Fetch8(src, s + 8), tail);
}

// The same span of `count` rows, the destination's rows `dstStride` bytes apart and the
// source's `srcStride`: what the rows share is worked out once.
template <Op op>
inline void BlitRowsAs(uint8_t* dst, long dstStride, int x, const uint8_t* src, long srcStride,
                       long from, int n, int count) {
  if (n <= 0) return;
  const int first = x >> 3, last = (x + n - 1) >> 3;
  const uint8_t head = FromBit(x), tail = static_cast<uint8_t>(0xFF << (7 - ((x + n - 1) & 7)));
  const long s = from - (x & 7);
  if (last - first > 1) {
    for (int r = 0; r < count; ++r, dst += dstStride, src += srcStride) {
      BlitAs<op>(dst, x, src, from, n);
    }
    return;
  }
  if (from >= 0 && (from & 7) + n <= 8) {
    // A span within one source byte a row (a glyph of 8 pixels or fewer): the byte shifted to
    // its place, into one or two destination bytes.
    const uint8_t* in = src + (from >> 3);
    uint8_t* out = dst + first;
    const int d = (x & 7) - static_cast<int>(from & 7);
    if (first == last) {
      const uint8_t mask = head & tail;
      if (d >= 0) {
        for (int r = 0; r < count; ++r, out += dstStride, in += srcStride) {
          out[0] = Apply(op, out[0], static_cast<uint8_t>(in[0] >> d), mask);
        }
      } else {
        for (int r = 0; r < count; ++r, out += dstStride, in += srcStride) {
          out[0] = Apply(op, out[0], static_cast<uint8_t>(in[0] << -d), mask);
        }
      }
      return;
    }
    // Across a byte boundary the span lies further right in the destination than in its
    // source byte: d > 0.
    for (int r = 0; r < count; ++r, out += dstStride, in += srcStride) {
      const uint8_t v = in[0];
      out[0] = Apply(op, out[0], static_cast<uint8_t>(v >> d), head);
      out[1] = Apply(op, out[1], static_cast<uint8_t>(v << (8 - d)), tail);
    }
    return;
  }
  if ((s & 7) != 0 || s < 0) {
    // One or two destination bytes a row, from elsewhere within the source's bytes.
    uint8_t* out = dst + first;
    for (int r = 0; r < count; ++r, out += dstStride, src += srcStride) {
      if (first == last) {
        out[0] = Apply(op, out[0], Fetch8(src, s), head & tail);
      } else {
        out[0] = Apply(op, out[0], Fetch8(src, s), head);
        out[1] = Apply(op, out[1], Fetch8(src, s + 8), tail);
      }
    }
    return;
  }
  // One or two whole source bytes a row, at the destination's place.
  const uint8_t* in = src + (s >> 3);
  uint8_t* out = dst + first;
  if (first == last) {
    const uint8_t mask = head & tail;
    for (int r = 0; r < count; ++r, out += dstStride, in += srcStride) {
      out[0] = Apply(op, out[0], in[0], mask);
    }
    return;
  }
  for (int r = 0; r < count; ++r, out += dstStride, in += srcStride) {
    out[0] = Apply(op, out[0], in[0], head);
    out[1] = Apply(op, out[1], in[1], tail);
  }
}

inline void Blit(uint8_t* dst, int x, const uint8_t* src, long from, int n, Op op) {
  switch (op) {
    case Op::kCopy:
      return BlitAs<Op::kCopy>(dst, x, src, from, n);
    case Op::kOr:
      return BlitAs<Op::kOr>(dst, x, src, from, n);
    case Op::kXor:
      return BlitAs<Op::kXor>(dst, x, src, from, n);
    case Op::kSet:
      return BlitAs<Op::kSet>(dst, x, src, from, n);
    case Op::kClear:
      return BlitAs<Op::kClear>(dst, x, src, from, n);
  }
}

}  // namespace penlib::bits
