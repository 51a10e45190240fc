/*
 * Holds both directions of the replay file's primitive coding, so a change to one half must be
 * matched in the other. Wider fixed fields are built from u8(), lowest byte first. On the reading
 * side at_ only moves forward, and need() runs before it does, throwing ReplayFormatError through
 * fail() when too few bytes are left.
 */
#include <cstring>

#include "replay/ByteReader.h"
#include "replay/ByteWriter.h"

void ByteWriter::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::varint(uint64_t v) {
    // Seven bits go into a byte, lowest first, and a set top bit means more follow: 300 is written
    // as 0xAC 0x02.
    while (v >= 0x80) {
        u8(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    u8(static_cast<uint8_t>(v));
}

void ByteWriter::f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::text(const std::string& s) {
    varint(s.size());
    bytes_ += s;
}

void ByteReader::fail(const std::string& reason) const {
    throw ReplayFormatError(what_ + ": " + reason + " (at byte " + std::to_string(at_) + ")");
}

void ByteReader::need(size_t n, const char* name) const {
    if (left() < n) fail(std::string("cut short in ") + name);
}

uint8_t ByteReader::u8() {
    need(1, "a byte");
    return static_cast<uint8_t>(bytes_[at_++]);
}

uint16_t ByteReader::u16() {
    need(2, "a 16-bit field");
    // Read in its own statement, since the two operands of | have no fixed order of evaluation.
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
}

uint32_t ByteReader::u32() {
    need(4, "a 32-bit field");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
    return v;
}

uint64_t ByteReader::varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        need(1, "a number");
        uint8_t byte = u8();
        // Nine bytes carry 63 bits, so the tenth can add just bit 63 and must be 0 or 1.
        if (shift == 63 && byte > 1) fail("a number longer than 64 bits");
        v |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return v;
    }
    fail("a number longer than 64 bits");
}

uint64_t ByteReader::count(uint64_t limit, const char* name) {
    uint64_t v = varint();
    if (v > limit) fail(std::string(name) + " is " + std::to_string(v) + ", more than " + std::to_string(limit));
    return v;
}

int32_t ByteReader::int32() {
    int64_t v = svarint();
    if (v < INT32_MIN || v > INT32_MAX) fail("a number out of the 32-bit range");
    return static_cast<int32_t>(v);
}

float ByteReader::f32() {
    uint32_t bits = u32();
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ByteReader::text(size_t limit, const char* name) {
    size_t length = count(limit, name);
    return std::string(raw(length, name));
}

std::string_view ByteReader::raw(size_t length, const char* name) {
    need(length, name);
    // This is a view into the bytes the reader was given, valid only as long as they are; text()
    // returns a copy instead.
    std::string_view part = bytes_.substr(at_, length);
    at_ += length;
    return part;
}
