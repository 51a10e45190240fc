#pragma once
// The digest the game puts in a submission's "hash" field.
#include <string>

namespace server {

// MD5 of the bytes of `text` as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& text);

}  // namespace server
