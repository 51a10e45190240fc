#pragma once
// Binary kept in a text column: both databases take base64 text where PostgreSQL's TEXT would
// refuse a NUL byte.
#include <optional>
#include <string>

namespace server {

std::string toBase64(const std::string& bytes);
// Nothing for text that is not base64.
std::optional<std::string> fromBase64(const std::string& text);

}  // namespace server
