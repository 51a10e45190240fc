/*
 * Hashes a string with OpenSSL's one-shot EVP call and spells the digest in hexadecimal, throwing
 * when the call fails.
 */
#include "server/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace server {

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr))
        throw std::runtime_error("MD5 is not available");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x4f gives '4', then 'f'.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace server
