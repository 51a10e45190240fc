#pragma once
// The heaviest world the game allows, held steady from one frame to the next: 30 enemies of
// three tiers flying a looping formation with their weapons, 121 enemy bullets, the player
// with eight top-level weapons firing, 200 particles and a few pickups. Used by the game
// benchmark and by the tick probe that callgrind counts. A load multiple puts that many copies
// of everything into the same field (enemies, bullets, particles, pickups, player weapons), to
// show how the tick's cost grows with the work.
#include <memory>
#include <random>
#include <streambuf>
#include <vector>

#include "app/GameApplication.h"
#include "engine/headless/Headless.h"

class Level;
class LevelNode;
class PathType;

class WorstLoad {
public:
    static constexpr int kEnemies = 30;
    static constexpr int kEnemyBullets = 121;
    static constexpr int kParticles = 200;
    static constexpr int kPowerups = 4;
    static constexpr int kPlayerWeapons = 8;
    static constexpr int kWave = 20;  // the run's wave number: enemy power and fire rhythm

    struct Load {
        int enemies = 0, enemy_bullets = 0, player_bullets = 0, particles = 0, powerups = 0;
        Load& operator+=(const Load& o) {
            enemies += o.enemies;
            enemy_bullets += o.enemy_bullets;
            player_bullets += o.player_bullets;
            particles += o.particles;
            powerups += o.powerups;
            return *this;
        }
    };

    explicit WorstLoad(int seed = 1, int multiple = 1);
    ~WorstLoad();
    WorstLoad(const WorstLoad&) = delete;
    WorstLoad& operator=(const WorstLoad&) = delete;

    // Brings every count back to its ceiling; call between frames, outside any timing.
    void top_up();
    // One frame of play as the frame loop runs it: the player fires, then the world ticks.
    void frame();
    Load load() const;
    // Weapon ids fitted to the player, heaviest first.
    const std::vector<int>& player_weapons() const { return player_weapons_; }

    std::shared_ptr<Level> level;

private:
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return c; }
    };

    void make_player();
    void make_wave();
    void release_copies();
    bool add_enemy_bullet();
    void settle_audio();

    engine::headless::HeadlessPlatform platform_;
    GameApplication app_;
    NullBuffer null_buffer_;
    std::ostream null_stream_{&null_buffer_};
    std::mt19937 placement_;  // where top-up puffs and pickups appear; not the game's streams
    int multiple_;
    std::vector<int> player_weapons_;
    std::shared_ptr<PathType> formation_;
    size_t next_gun_ = 0;
};
