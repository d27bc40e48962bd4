// Bounds-checked little-endian reading over bytes from the file. Every read returns false and
// leaves the position where it was when too few bytes remain, so decoders can trust nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quorvane::jet {

// Little-endian loads. REQUIRES: p points at enough bytes (callers check first).
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes; never overflows.
inline bool InBounds(size_t size, size_t offset, size_t length) {
  return offset <= size && length <= size - offset;
}

// Points *out at `[offset, offset + length)` of `bytes` (a view: nothing is copied) if it lies
// inside; false otherwise.
inline bool SubSpan(std::span<const uint8_t> bytes, size_t offset, size_t length,
                    std::span<const uint8_t>* out) {
  if (!InBounds(bytes.size(), offset, length)) return false;
  *out = bytes.subspan(offset, length);
  return true;
}

// Reads fields at a given offset (At) without a cursor.
inline bool ReadU8At(std::span<const uint8_t> b, size_t offset, uint8_t* v) {
  if (!InBounds(b.size(), offset, 1)) return false;
  *v = b[offset];
  return true;
}
inline bool ReadU16At(std::span<const uint8_t> b, size_t offset, uint16_t* v) {
  if (!InBounds(b.size(), offset, 2)) return false;
  *v = LoadU16(b.data() + offset);
  return true;
}
inline bool ReadU32At(std::span<const uint8_t> b, size_t offset, uint32_t* v) {
  if (!InBounds(b.size(), offset, 4)) return false;
  *v = LoadU32(b.data() + offset);
  return true;
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

  bool ReadU8(uint8_t* v) {
    if (remaining() < 1) return false;
    *v = bytes_[position_++];
    return true;
  }
  bool ReadU16LE(uint16_t* v) {
    if (remaining() < 2) return false;
    *v = LoadU16(bytes_.data() + position_);
    position_ += 2;
    return true;
  }
  bool ReadU32LE(uint32_t* v) {
    if (remaining() < 4) return false;
    *v = LoadU32(bytes_.data() + position_);
    position_ += 4;
    return true;
  }
  bool Skip(size_t n) {
    if (remaining() < n) return false;
    position_ += n;
    return true;
  }
  // The next `n` bytes, consumed.
  bool ReadSpan(size_t n, std::span<const uint8_t>* out) {
    if (remaining() < n) return false;
    *out = bytes_.subspan(position_, n);
    position_ += n;
    return true;
  }
  // Moves to absolute `offset` (<= size).
  bool Seek(size_t offset) {
    if (offset > bytes_.size()) return false;
    position_ = offset;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace quorvane::jet
