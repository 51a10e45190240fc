#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// What a damaged or foreign replay file raises while it is read; the reader's callers turn it
// into an "unreadable" answer, so it never reaches the player.
class ReplayFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads what ByteWriter wrote. Every read checks the bytes left first, and every count is
// checked against a limit before anything is allocated for it.
class ByteReader {
public:
    ByteReader(std::string_view bytes, std::string what) : bytes_(bytes), what_(std::move(what)) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t varint();
    int64_t svarint() {
        uint64_t v = varint();
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    // A varint that must lie in [0, limit]; `name` says which in the error.
    uint64_t count(uint64_t limit, const char* name);
    int32_t int32();  // a zigzag varint that must fit 32 bits
    float f32();
    std::string text(size_t limit, const char* name);
    std::string_view raw(size_t length, const char* name);

    size_t left() const { return bytes_.size() - at_; }
    bool done() const { return at_ == bytes_.size(); }
    [[noreturn]] void fail(const std::string& reason) const;

private:
    void need(size_t n, const char* name) const;
    std::string_view bytes_;
    size_t at_ = 0;
    std::string what_;  // which part of the file, for the error text
};
