// Fixed little-endian fields for records shared between programs and files: each field holds
// its bytes in record order and reads and writes them by shifts, so a record means the same on
// any host; every field has byte alignment, so a record made of them may be viewed at any
// offset of a byte buffer. The resource container's records (resource_format.h) and the
// operation calls' records (call_records.h) are made of them.
#pragma once

#include <cstdint>

namespace little_endian {

// --- Byte helpers -----------------------------------------------------------------------------
constexpr uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
constexpr int16_t GetI16(const uint8_t* p) {
  return static_cast<int16_t>(GetU16(p));
}
constexpr uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
constexpr uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
constexpr void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// --- Field types ------------------------------------------------------------------------------
// Each is made from and read as its value; a field left to default initialisation holds
// whatever its bytes hold, one value-initialised ({}) holds 0.

// A 16-bit unsigned little-endian field.
struct Le16 {
  uint8_t raw[2];
  Le16() = default;
  constexpr Le16(uint16_t v) : raw{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)} {}
  constexpr operator uint16_t() const { return GetU16(raw); }
  constexpr Le16& operator=(uint16_t v) {
    PutU16(raw, v);
    return *this;
  }
};

// A 16-bit signed (two's complement) little-endian field.
struct LeS16 {
  uint8_t raw[2];
  LeS16() = default;
  constexpr LeS16(int16_t v)
      : raw{static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)} {}
  constexpr operator int16_t() const { return GetI16(raw); }
  constexpr LeS16& operator=(int16_t v) {
    PutU16(raw, static_cast<uint16_t>(v));
    return *this;
  }
};

// A 32-bit unsigned little-endian field.
struct Le32 {
  uint8_t raw[4];
  Le32() = default;
  constexpr Le32(uint32_t v)
      : raw{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)} {}
  constexpr operator uint32_t() const { return GetU32(raw); }
  constexpr Le32& operator=(uint32_t v) {
    PutU32(raw, v);
    return *this;
  }
};

static_assert(sizeof(Le16) == 2 && sizeof(LeS16) == 2 && sizeof(Le32) == 4);
static_assert(alignof(Le16) == 1 && alignof(LeS16) == 1 && alignof(Le32) == 1);

}  // namespace little_endian
