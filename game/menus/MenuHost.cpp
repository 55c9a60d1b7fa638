/*
 * Gives menus the running game, and its overlay controller, only while the game's screen shows.
 */
#include "game/menus/MenuHost.h"

MenuHost* MenuHost::currentHost() {
    MenuHost* host = RunningGame::currentAs<MenuHost>();
    return host && host->showsScreen() ? host : nullptr;
}

KUViewController* overlayHostController() {
    MenuHost* host = MenuHost::currentHost();
    return host ? host->menuOverlayHost() : nullptr;
}
