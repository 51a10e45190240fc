#pragma once
#include <array>
#include <cstdint>
#include <string>

// The MD5 message digest (RFC 1321) of a whole string. Only the score submission's check
// value uses it; it is no protection against anyone who reads the game.
class MD5 {
public:
    explicit MD5(const std::string& text);
    // 32 lower-case hexadecimal digits.
    std::string hexdigest() const;

private:
    void transform(const uint8_t block[64]);
    std::array<uint32_t, 4> state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

// The lower-case hexadecimal MD5 digest of the text's bytes.
std::string md5(const std::string& text);
