#pragma once
// The main menu's page, and what the score server's configuration says for it.
#include <string>

struct MenuState {
    int menu_page = 0;
    std::string message;  // shown on the menu
    bool display_advertising = false;
    bool config_received = false;
};
