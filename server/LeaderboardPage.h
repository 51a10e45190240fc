#pragma once
// The public leaderboard at "/": plain HTML and CSS, the weekly, all-time and daily tables
// behind three tabs (radio buttons, so no script is needed), readable on a phone.
#include <string>

namespace server {

struct Tables;

std::string leaderboardPage(const Tables& tables);

// Text safe inside HTML elements and attribute values.
std::string escapeHtml(const std::string& text);

}  // namespace server
