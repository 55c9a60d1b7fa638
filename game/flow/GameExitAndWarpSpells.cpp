/*
 * Carries out the exit and warp spells against the running game. Exit runs the script of the map's
 * exit named "default", while warp presents a list of destinations on the overlay host. Each spell
 * has a can-cast question and a cast, and the cast tests its conditions again itself, so it may be
 * called without asking first. A false result means the spell did not take effect, whether or not
 * a textbox was shown.
 */
#include "game/flow/GameExitAndWarpSpells.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptRuleFunctions.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/WarpOverlayViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "ui/KUResponder.h"

namespace {

const char* const kTextbox = "Textbox.kinterface";

// Null when there is no game or the game has no map; callers test for both at once this way.
Map* runningMap(GameViewController* game) {
    return game ? game->mapActors()->map() : nullptr;
}

// The game's overlays and the second screen's (where the status menu stands) go together.
void dismissAllOverlays(GameViewController* game) {
    game->dismissAllViewControllers(true);
    SecondScreen* secondScreen = SecondScreen::current();
    KUViewController* second = secondScreen ? secondScreen->secondScreenViewController() : nullptr;
    // The second screen may be showing the game controller itself, whose overlays were dismissed
    // above.
    if (second && second != game)
        second->dismissAllViewControllers(true);
}

// Why the warp cannot be cast here, or null when it can.
const char* warpRefusal() {
    // The first reason that applies is the one shown, so a carried item hides the map's own
    // refusal. Without a running map the last test is passed over and nothing refuses.
    if (partyHasItem(KFString("talisman")))
        return "The power of the voidstone nullifies the spell.";
    if (partyHasItem(KFString("pirateSoda")))
        return "Are you crazy?!  You'll make the pirate soda go flat!";
    Map* map = runningMap(GameViewController::sharedController());
    if (map && !map->canWarp())
        return "Can't warp from here!";
    return nullptr;
}

} // namespace

// Asks only that the exit exists. castExit also needs its "script" to be a string that runs, so
// true here does not promise a successful cast.
bool GameExitAndWarpSpells::canCastExit() {
    GameViewController* game = GameViewController::sharedController();
    Map* map = runningMap(game);
    return map && game->mapActors()->playerActor() && map->exitNamed(KFString("default"));
}

// True only when the default exit's code asks for a map change and ran without error.
bool GameExitAndWarpSpells::castExit() {
    GameViewController* game = GameViewController::sharedController();
    Map* map = runningMap(game);
    if (!map || !game->mapActors()->playerActor())
        return false;
    if (KFDictionary* exit = map->exitNamed(KFString("default"))) {
        KFObject* script = exit->objectForKey("script");
        if (!script || script->objectType() != KFObjectTypeString)
            return false;
        KFString code = script->description();
        auto temporaries = KFRef<KFDictionary>::adopt(new KFDictionary());
        // The exit's script may let go of the game, which is still needed afterwards to dismiss
        // the overlays.
        KFRef<GameViewController> held(game);
        bool ran = map->scriptHandler()->runScript(code, temporaries);
        // This looks at the script's text, not at what it did: code that runs without error but
        // nowhere contains "openMap" gives false and leaves the overlays standing.
        bool leaves = ran && code.containsString("openMap");
        if (leaves)
            dismissAllOverlays(game);
        return leaves;
    }
    // Reached only when the map has no default exit. The file name alone decides the message: a
    // path ending in "/World2" counts as outside, one ending in "/Cave" does not.
    bool outside = map->path().lastComponentSeparatedByString("/").hasPrefix("World");
    showTextboxAt(KFString(outside ? "There's no place to exit!  You're already as outside as you can possibly get!"
                                   : "A mysterious force blocks the exit!"),
                  0, false, false, KFString(kTextbox), 0, 0, 0, 0);
    return false;
}

bool GameExitAndWarpSpells::canCastWarp() {
    if (!GameViewController::sharedController())
        return false;
    return warpRefusal() == nullptr;
}

// A refusal gives nothing back: a use that failed kept its item. A list left without a
// destination returns the item it was given.
bool GameExitAndWarpSpells::castWarp(Item* item) {
    GameViewController* game = GameViewController::sharedController();
    KUViewController* host = overlayHostController();
    if (!game || !host)
        return false;
    if (const char* refusal = warpRefusal()) {
        showTextboxAt(KFString(refusal), 0, true, true, KFString(kTextbox), 0, 0, 0, 0);
        return false;
    }
    auto warp = KFRef<WarpOverlayViewController>::adopt(new WarpOverlayViewController());
    warp->setItem(item);
    // Old overlays go before the list is presented; in the other order the list would be dismissed
    // with them.
    dismissAllOverlays(game);
    host->presentViewController(warp, true);
    // Presenting can fail without a result to test, so the parent tells whether the list really
    // came up. If not, the item is taken back from it, or the list would return an item that the
    // failed cast never used up.
    bool presented = warp->parentViewController() == host;
    if (presented)
        makeFirstResponder(warp);
    else
        warp->setItem(nullptr);
    return presented;
}

KFString GameExitAndWarpSpells::className() const {
    return KFString("GameExitAndWarpSpells");
}
