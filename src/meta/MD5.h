#pragma once
#include <array>
#include <string>

// The MD5 message digest (RFC 1321) of a whole string, from OpenSSL. Only the score submission's
// check value uses it; it is no protection against anyone who reads the game.
class MD5 {
public:
    explicit MD5(const std::string& text);
    // 32 lower-case hexadecimal digits.
    std::string hexdigest() const;

private:
    std::array<unsigned char, 16> digest_{};
};

// The lower-case hexadecimal MD5 digest of the text's bytes.
std::string md5(const std::string& text);
