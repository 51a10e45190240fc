#pragma once
// What the simulation counts on its own, beside the game's counters: the enemies it saw
// destroyed, and how often the player's aiming mounts were turned on a wreck.
#include <map>
#include <memory>
#include <vector>

class Level;
class Ship;

class SimTally {
public:
    // Call after every frame.
    void follow(const Level& level, long long frame);

    int enemy_deaths = 0;  // enemies that went out of play with no hit points left
    long long frames_with_enemies = 0;  // frames with a live enemy while the player has an aiming mount
    long long frames_aiming_at_wrecks = 0;  // of those, frames with such a mount on a ship dead > 20 frames

private:
    void count_deaths(const Level& level);
    void note_wrecks(const Level& level, long long frame);
    void check_aim(const Level& level, long long frame);

    // The enemies in play at the end of the last frame, held so that one cleared from the list
    // during this frame can still be asked how it went. Nothing ticks them after a clear.
    std::vector<std::shared_ptr<Ship>> watched_;
    std::map<const Ship*, long long> died_at_;  // wrecks still on the list, by the frame they were seen dead
};
