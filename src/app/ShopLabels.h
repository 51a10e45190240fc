#pragma once
// Pieces the shop screen's drawing steps share: its labels, which live until the screen is
// rebuilt, and the numbers it shows for a ship.
#include <memory>
#include <string>

#include "engine/Math.h"
#include "world/Vec2f.h"

namespace engine {
class Label;
}
class LevelNode;
class Ship;

namespace shop_labels {

inline const char* const kStats = "fonts/pressstart-small.fnt";
inline const char* const kSmall = "fonts/pressstart2p-small.fnt";
inline const char* const kLarge = "fonts/pressstart2p-large.fnt";
inline const char* const kTiny = "fonts/pressstart2p-extrasmall.fnt";

inline const Vec2f kCentre{0.5f, 0.5f};
inline const Vec2f kRight{1.0f, 0.5f};  // right edge at x, vertical centre at y
inline const Vec2f kLeft{0.0f, 0.5f};
inline const Vec2f kTopLeft{0.0f, 1.0f};

// Over the shop picture and over the widgets' own pictures, whose light boxes hold the numbers.
constexpr int kTextZ = 1000003;
// The slot captions are written on the slot buttons themselves.
constexpr int kSlotTextZ = 1000004;

// Adds a label to the scene and registers it as a screen node.
std::shared_ptr<engine::Label> add(LevelNode& scene, const char* font, const std::string& text, Vec2f at,
                                   Vec2f anchor = kCentre, int z = kTextZ);
// A price as the player reads it: "$130" to pay, "+$130" when the trade pays the player.
std::string money(int amount);
// The price as money(), right-aligned at (x, y).
void price(LevelNode& scene, const char* font, int amount, Vec2f at);
// Two digits with a leading zero, centred, in a stat colour.
void stat(LevelNode& scene, const char* font, int value, Vec2f at, engine::Color3B colour);

// The attack number: the sum of (upgrade level + 1) over the ship's weapons.
int weapon_levels(const Ship& ship);

}  // namespace shop_labels
