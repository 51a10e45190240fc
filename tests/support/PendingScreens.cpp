// LevelNode::nextWave, which every finished wave calls, refers to the help and pause overlays
// and the continue widget, which are not built yet. These weak definitions only let the test
// binary link; the real ones take their place as soon as they exist, and no test reaches them.
// Delete this file when the overlays land.
#include <cstdio>
#include <cstdlib>

#include "app/LevelNode.h"
#include "ui/Button.h"
#include "ui/ButtonManager.h"

namespace {
[[noreturn]] void not_linked(const char* what) {
    std::fprintf(stderr, "%s is not linked into this build\n", what);
    std::abort();
}
}  // namespace

__attribute__((weak)) void LevelNode::show_help() { not_linked("LevelNode::show_help"); }
__attribute__((weak)) void LevelNode::show_pause() { not_linked("LevelNode::show_pause"); }
__attribute__((weak)) std::shared_ptr<Button> ButtonManager::continue_button(int) {
    not_linked("ButtonManager::continue_button");
}
