#include "meta/MD5.h"

#include <openssl/evp.h>

MD5::MD5(const std::string& text) {
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest_.data(), &length, EVP_md5(), nullptr) || length != 16)
        digest_.fill(0);  // OpenSSL without MD5 (a FIPS-only build): an all-zero digest the server refuses
}

std::string MD5::hexdigest() const {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest_) {
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

std::string md5(const std::string& text) { return MD5(text).hexdigest(); }
