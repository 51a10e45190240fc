#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "replay/Replay.h"

namespace replay {

constexpr uint16_t kFormatVersion = 1;
constexpr size_t kMaxFileBytes = 16u << 20;  // far above any run a person plays

// The file's bytes: header, zlib-packed input, trailer, CRC-32 of all before it.
std::string encode(const Replay& replay);
// The replay in `bytes`; nothing, and `error` says what is wrong, for a file that is damaged,
// cut, oversized, of another format version or not a replay at all.
std::optional<Replay> decode(std::string_view bytes, std::string* error);

}  // namespace replay
