#pragma once
// The operator's commands on the score database: list, hide, show, delete, ban, unban, bans,
// prune and backup. They work beside running servers, whose caches notice the change.
#include <cstdint>
#include <cstdio>

#include "server/ScoreStore.h"
#include "server/ServerOptions.h"

namespace server {

// Runs `options.command`; its output goes to `out`, problems to `err`. The exit code.
int runOperatorCommand(const ServerOptions& options, ScoreStore& store, std::int64_t now, std::FILE* out,
                       std::FILE* err);

}  // namespace server
