#pragma once
#include <cstdint>
#include <string>

// Appends the replay file's primitive fields: little-endian fixed widths, LEB128 varints
// (zigzag for signed values), and strings with their length in front.
class ByteWriter {
public:
    void u8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void varint(uint64_t v);
    void svarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void f32(float v);
    void text(const std::string& s);
    void raw(const std::string& s) { bytes_ += s; }

    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};
