/*
 * Builds the whole leaderboard page as one string: the fixed head and style sheet, the tab
 * controls, then one panel per table from the given tables. The style sheet, the radio buttons and
 * the panels are tied together by their ids and by their order in the page, so a change to one has
 * to be matched in the others. Text that comes from data, the day and the players' names, passes
 * through escapeHtml; numbers and literal markup are appended as they are.
 */
#include "server/LeaderboardPage.h"

#include "server/TableCache.h"

namespace server {

namespace {

// The `~` selectors reach only later siblings, so the radio buttons must stand before the tab bar
// and the panels, under the same parent. Panels stay hidden until the button with the matching id
// is checked. The buttons themselves are made transparent rather than removed with display: none,
// which keeps them reachable from the keyboard.
const char* const kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Halcyra high scores</title>
<style>
body { margin: 0; background: #0b1026; color: #e8ecff; font: 16px/1.4 "DejaVu Sans Mono", monospace; }
main { max-width: 40rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; letter-spacing: .2em; text-align: center; color: #ffd34d; margin: .5rem 0; }
.day { text-align: center; color: #9aa6d8; margin: 0 0 1rem; }
input { position: absolute; opacity: 0; }
.tabs { display: flex; gap: .25rem; }
.tabs label { flex: 1; text-align: center; padding: .6rem 0; background: #1b2350; cursor: pointer; border-radius: .4rem .4rem 0 0; }
.panel { display: none; background: #141b40; border-radius: 0 0 .4rem .4rem; padding: .5rem; }
#tab-weekly:checked ~ .tabs .weekly, #tab-alltime:checked ~ .tabs .alltime, #tab-daily:checked ~ .tabs .daily { background: #ffd34d; color: #0b1026; font-weight: bold; }
#tab-weekly:checked ~ #weekly, #tab-alltime:checked ~ #alltime, #tab-daily:checked ~ #daily { display: block; }
table { width: 100%; border-collapse: collapse; }
th { text-align: left; color: #9aa6d8; font-weight: normal; padding: .3rem .4rem; }
td { padding: .35rem .4rem; }
tbody tr:nth-child(odd) { background: #232c63; }
tbody tr:nth-child(even) { background: #1a2150; }
.num { text-align: right; }
td.name { overflow-wrap: anywhere; }
.empty { text-align: center; color: #9aa6d8; padding: 1rem; }
.verified { color: #6fe38f; }
.legend { text-align: center; color: #9aa6d8; font-size: .85rem; }
</style>
</head>
<body>
<main>
<h1>HALCYRA</h1>
)";

// Renders one panel. `id` is written unescaped and must be one the style sheet knows, or the panel
// never becomes visible.
std::string table(const char* id, const std::vector<ScoreEntry>& entries) {
    std::string html = std::string("<section class=\"panel\" id=\"") + id + "\">\n";
    if (entries.empty()) return html + "<p class=\"empty\">No runs yet.</p>\n</section>\n";
    html +=
        "<table>\n<thead><tr><th class=\"num\">#</th><th>Pilot</th><th class=\"num\">Wave</th>"
        "<th class=\"num\">Score</th><th></th></tr></thead>\n<tbody>\n";
    // Ranks come from position alone, so the entries must arrive best first; two equal scores
    // still get different numbers.
    int rank = 1;
    for (const ScoreEntry& e : entries)
        html += "<tr><td class=\"num\">" + std::to_string(rank++) + "</td><td class=\"name\">" + escapeHtml(e.name) +
                "</td><td class=\"num\">" + std::to_string(e.level) + "</td><td class=\"num\">" +
                std::to_string(e.score) + "</td><td>" +
                (e.verified ? "<a class=\"verified\" href=\"/replays/" + std::to_string(e.id) +
                                  "\" title=\"replayed on the server: download the replay\">&#10003;</a>"
                            : "") +
                "</td></tr>\n";
    return html + "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string escapeHtml(const std::string& text) {
    std::string out;
    // One pass over the input, so the '&' of an inserted entity is never escaped again: `a<b&c`
    // becomes `a&lt;b&amp;c`.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        // Bytes of multi-byte UTF-8 characters land here and are copied unchanged, since none of
        // them equals an ASCII character.
        default:
            out += c;
        }
    }
    return out;
}

std::string leaderboardPage(const Tables& tables) {
    std::string html = kHead;
    html += "<p class=\"day\">Daily challenge " + escapeHtml(tables.day) + "</p>\n";
    html +=
        "<input type=\"radio\" name=\"tab\" id=\"tab-weekly\" checked>\n"
        "<input type=\"radio\" name=\"tab\" id=\"tab-alltime\">\n"
        "<input type=\"radio\" name=\"tab\" id=\"tab-daily\">\n"
        "<nav class=\"tabs\"><label class=\"weekly\" for=\"tab-weekly\">Weekly</label>"
        "<label class=\"alltime\" for=\"tab-alltime\">All time</label>"
        "<label class=\"daily\" for=\"tab-daily\">Daily</label></nav>\n";
    // These ids must match the "tab-" buttons above and the selectors in kHead.
    html += table("weekly", tables.weekly.entries);
    html += table("alltime", tables.alltime.entries);
    html += table("daily", tables.daily.entries);
    html += "<p class=\"legend\"><span class=\"verified\">&#10003;</span> the run was replayed on the server</p>\n";
    return html + "</main>\n</body>\n</html>\n";
}

}  // namespace server
