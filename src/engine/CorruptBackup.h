#pragma once
// A settings file that cannot be read as settings is kept beside it, as
// "<file>.corrupt-<UTC date and time>-<n>", never over an earlier backup. At most
// kKeptCorruptBackups stay: the oldest (most likely the player's real data) and the newest.
#include <cstddef>
#include <string>

namespace engine {

constexpr size_t kKeptCorruptBackups = 10;

// Moves `path` aside and prunes the backups; the backup's name goes to `aside`. False, with
// the reason in `error`, when the file could not be moved (it is then where it was).
bool keepCorruptFile(const std::string& path, std::string* aside, std::string* error);

}  // namespace engine
