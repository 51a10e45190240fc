// The shop's widget actions. The shop screen, its prices and its purchases are not in the
// game yet (the run stops at "STAGE CLEAR"), so each action only says so in the log.
#include "engine/Log.h"
#include "ui/ButtonManager.h"

static void not_yet(const char* action) {
    engine::log("The shop's %s is not available yet", action);
}

void ButtonManager::click_placeholder(int) { not_yet("offer selection"); }
void ButtonManager::buy_ship() { not_yet("ship purchase"); }
void ButtonManager::refresh_tradeins() { not_yet("offer refresh"); }
void ButtonManager::shop_mode() { not_yet("firing mode switch"); }
void ButtonManager::click_weapon(int) { not_yet("weapon slot selection"); }
void ButtonManager::shop_back() { not_yet("weapon view"); }
void ButtonManager::shop_next() { not_yet("weapon browser"); }
void ButtonManager::shop_previous() { not_yet("weapon browser"); }
void ButtonManager::trade_weapon() { not_yet("weapon trade"); }
void ButtonManager::unlock_slot() { not_yet("slot unlock"); }
void ButtonManager::upgrade_weapon() { not_yet("weapon upgrade"); }
void ButtonManager::click_upgradeall() { not_yet("upgrade of every weapon"); }
void ButtonManager::def_upgrade(int) { not_yet("defence purchase"); }
void ButtonManager::hp_restore(int) { not_yet("repair"); }
void ButtonManager::click_life() { not_yet("spare life"); }
void ButtonManager::click_powerup() { not_yet("powerup"); }
