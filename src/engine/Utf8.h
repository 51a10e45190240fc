#pragma once
// UTF-8 helpers for labels and text fields. Invalid bytes decode as U+FFFD so
// bad text still shows something and never stops a layout.
#include <string>

namespace engine::utf8 {

std::u32string decode(const std::string& text);
size_t length(const std::string& text);
// Removes the last code point (a no-op on empty text).
void popBack(std::string* text);
// The first `count` code points of `text` (all of it when shorter), never half a character.
std::string prefix(const std::string& text, size_t count);

}  // namespace engine::utf8
