#pragma once
#include <memory>

class Hardpoint;
class Level;
class Ship;
class WeaponType;
class WeaponUpgrade;

// What the player hears of their own guns (the enemies' shots stay silent: too many).
inline constexpr const char* kShotSound = "sfx/shot.mp3";

// The live instance of a catalogue weapon on one mount.
class Weapon {
public:
    int upgrade_level = 0;
    int type_id = 0;
    float cooldown_timer = 0;
    float aim_timer = 0;
    std::shared_ptr<WeaponType> type;
    std::weak_ptr<Hardpoint> hardpoint;
    std::weak_ptr<Ship> target;

    std::shared_ptr<Level> getLevel() const;
    std::shared_ptr<WeaponUpgrade> getUpgrade() const;
    int upgradeCost(int n) const;
    int upgradeMaxCost() const;
    void upgrade();
    void load(int type_id, int level);
    void tick(float dt);
    void fire();

private:
    void aim();
    void restart_cooldown(float cooldown, int tier, int stagger);
};
