/*
 * Lets scripts show text boxes, credits and transitions, bind cues on overlays and ask whether one
 * is up. Functions that show something answer its handle, or nil when there is none. Text boxes
 * take the longest path: their size and cost are estimated on the raw Lua values, then the pages
 * are copied, charged by their copied weight and given to TextboxQueue with the box. Since
 * luaL_error does not return to its caller, screens and boxes are made only after the limits on
 * them have been checked.
 */
#include "game/flow/ScriptOverlayFunctions.h"

#include <lua.hpp>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFLineFile.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptArguments.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/ScrollingTextViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxPresentation.h"
#include "game/menus/TextboxQueue.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUAlertView.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {

const char* const kDefaultInterface = "Textbox.kinterface";

// --- Arguments and options -----------------------------------------------------------------

KFString stringArgument(lua_State* state, int index) {
    return scriptStringArgument(state, index);
}

// A page as a script gave it: a string, or a number in Lua's own text form.
bool pageText(KFObject* value, KFString* page) {
    // On false the page keeps its old content, so callers must test the result before using it.
    // The number 3 becomes "3" and 0.5 becomes "0.5".
    if (value->objectType() == KFObjectTypeString) {
        *page = *static_cast<KFString*>(value);
        return true;
    }
    if (value->objectType() == KFObjectTypeNumber) {
        *page = KFString::stringWithFormat("%.14g", value->doubleValue());
        return true;
    }
    return false;
}

// --- Cues --------------------------------------------------------------------------------

template <class Overlay>
int setFunctionForCue(lua_State* state) {
    // The script passes overlay, function name, cue, then any extra values: with five arguments
    // the last two become the stored list, with three the list is null. When no overlay is found
    // the extras are not converted and the call ends quietly without a result.
    Overlay* overlay = scriptObjectAt<Overlay>(state, 1);
    KFString function = stringArgument(state, 2);
    KFString cue = stringArgument(state, 3);
    auto arguments = KFRef<KFArray>::adopt(
        overlay && lua_gettop(state) > 3 ? scriptArgumentArray(state, 4, lua_gettop(state)) : nullptr);
    // Everything needed has been copied out of the stack by now; strings and tables left without a
    // reference may be collected once it is emptied.
    lua_settop(state, 0);
    bool held = !overlay || ScriptHandler::setFunctionForCueWithinBound(overlay->scriptHandler(), function, cue, arguments);
    // Released by hand because luaL_error leaves the function without reaching its normal end.
    arguments = nullptr;
    return held ? 0 : luaL_error(state, "%s", ScriptHandler::kCueBoundMessage);
}

template <class Overlay>
int removeFunctionForCue(lua_State* state) {
    Overlay* overlay = scriptObjectAt<Overlay>(state, 1);
    KFString cue = stringArgument(state, 2);
    lua_settop(state, 0);
    if (overlay)
        overlay->scriptHandler()->removeFunctionForCue(cue);
    return 0;
}

// The bytes of the pages a call hands over, read without copying them (a number's short text
// is left out: the queue weighs the copied pages again). Stops counting past `enough`.
u64 pageBytesAt(lua_State* state, int count, u64 enough) {
    // The sum can pass `enough` by part of the last string read, which is how the caller learns
    // that the limit is exceeded.
    u64 bytes = 0;
    if (count > 0 && lua_type(state, 1) == LUA_TTABLE) {
        for (int i = 1; bytes <= enough && u32(i) <= ScriptValueConversion::kEntryCap; i++) {
            // The raw read runs no metamethod, so measuring a table cannot call script code. Each
            // value is popped again, leaving the stack as it was.
            lua_rawgeti(state, 1, i);
            int type = lua_type(state, -1);
            // The type is tested first because lua_objlen turns a number on the stack into a
            // string in place.
            if (type == LUA_TSTRING)
                bytes += lua_objlen(state, -1);
            lua_pop(state, 1);
            // The first nil ends the list: {"ab", nil, "cde"} counts 2 bytes.
            if (type == LUA_TNIL)
                break;
        }
        return bytes;
    }
    for (int i = 1; i <= count && bytes <= enough; i++) {
        if (lua_type(state, i) == LUA_TSTRING)
            bytes += lua_objlen(state, i);
    }
    return bytes;
}

// A box shown at once is a screen made for the script; one that waits is an object and its
// pages.
double textboxInstructions(u64 pageBytes, bool waits) {
    // For 1600 bytes this gives 100, plus 1600 times kPageByteInstructions, plus the fixed price
    // of a waiting object or a shown screen.
    return double(pageBytes) / 16 + double(pageBytes) * ScriptOverlayFunctions::kPageByteInstructions +
           (waits ? ScriptSandbox::kMadeObjectInstructions : ScriptSandbox::kMadeScreenInstructions);
}

// A box past the call's budget is refused in boxes, before its pages are read: what it would
// cost with the reading of its pages (their bytes and a value each).
void refuseTextboxPastBudget(lua_State* state, u64 pageBytes, u32 pages, bool waits) {
    // Each page is priced as two converted values, so 3200 bytes in 4 pages add 200 plus 8 times
    // kConvertedValueInstructions. A total exactly equal to the budget left still passes.
    double reading = double(pageBytes) / 16 + double(pages) * ScriptSandbox::kConvertedValueInstructions * 2;
    if (textboxInstructions(pageBytes, waits) + reading <= ScriptSandbox::callBudgetLeft())
        return;
    // The byte price in the message is the whole part of kPageByteInstructions plus one, the one
    // allowing for the sixteenths counted above.
    luaL_error(state,
               "this text box would pass the call's budget of %s instructions: %d boxes wait already; a box that "
               "waits costs %s instructions and a box shown %s, besides %d a byte of its pages; ask for the rest "
               "from its onDismiss",
               ScriptSandbox::groupedCount(ScriptSandbox::instructionBudget()).cString(),
               int(TextboxQueue::sharedQueue()->waitingCount()),
               ScriptSandbox::groupedCount(ScriptSandbox::kMadeObjectInstructions).cString(),
               ScriptSandbox::groupedCount(ScriptSandbox::kMadeScreenInstructions).cString(),
               int(ScriptOverlayFunctions::kPageByteInstructions) + 1);
}

void chargeTextbox(lua_State* state, u64 pageBytes, bool waits) {
    // A box is charged as either one screen or one object, never both, matching the choice in
    // textboxInstructions.
    ScriptSandbox::chargeEngineWork(state, double(pageBytes), waits ? 0 : 1, waits ? 1 : 0);
    ScriptSandbox::chargeInstructions(state, double(pageBytes) * ScriptOverlayFunctions::kPageByteInstructions);
}

bool hasPresentedChild(KUViewController* controller) {
    return controller && controller->childViewControllers()->count() > 0;
}

} // namespace

// --- The script functions ------------------------------------------------------------------

void ScriptOverlayFunctions::admitScreen(lua_State* state, KUViewController* host) {
    // The charge comes before the count, so it applies even with a null host, which has no screen
    // limit. Callers run this before allocating their screen, because either step may end the
    // call. With kScreenCap children already present, one more is refused.
    ScriptSandbox::chargeEngineWork(state, 0, 1);
    if (host && host->childViewControllers()->count() >= kScreenCap)
        luaL_error(state, "more than %d screens would be open at once", int(kScreenCap));
}

// Boxes asked for while one is up wait their turn in the text-box queue; past its bounds (the
// boxes counted, their pages weighed) the call ends with an error, before any page is copied.
int ScriptOverlayFunctions::showTextbox(lua_State* state) {
    int count = lua_gettop(state);
    TextboxQueue* queue = TextboxQueue::sharedQueue();
    if (queue->isFull())
        return luaL_error(state, "more than %d text boxes would wait", int(TextboxQueue::kWaitingCap));
    // Only an estimate: numbers are not weighed here, but their text is included in the charge
    // made from the copied pages.
    u64 askedBytes = pageBytesAt(state, count, TextboxQueue::kWaitingBytesCap);
    if (!queue->canHold(askedBytes))
        return luaL_error(state, "the waiting text boxes would hold more than %d bytes of pages",
                          int(TextboxQueue::kWaitingBytesCap));
    KUViewController* host = textboxHostFor(false);
    // Decided once and used for the estimate, the charge and the kind of box made, so that all
    // three agree. Without a host the box counts as shown.
    bool waits = host && queue->wouldWait(host);
    // A table counts its length and ignores further arguments; otherwise each argument is a page.
    u32 pageCount = count > 0 && lua_type(state, 1) == LUA_TTABLE ? u32(lua_objlen(state, 1)) : u32(count);
    refuseTextboxPastBudget(state, askedBytes, pageCount, waits);
    auto pages = KFRef<KFArray>::adopt(new KFArray());
    int type = count > 0 ? lua_type(state, 1) : LUA_TNONE;
    // The first argument picks the form: ("a", "b") gives two pages, and so does {"a", "b"}. Any
    // other first type leaves the list empty.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        for (int i = 1; i <= count; i++)
            pages->addObject(scriptTextArgument(state, i));
    } else if (type == LUA_TTABLE) {
        KFArray list = scriptArrayAt(state, 1);
        KFString page;
        for (u32 i = 0; i < list.count(); i++) {
            // Entries that are neither text nor number are skipped without an error, so the box
            // may have fewer pages than the table has entries.
            if (pageText(list.objectAtIndex(i), &page)) {
                checkScriptText(state, page);
                pages->addObject(page);
            }
        }
    }
    lua_settop(state, 0);
    // Reached before the charge and before any box exists, so a call without usable pages costs no
    // box.
    if (pages->count() == 0)
        return ScriptArguments::pushNil(state);
    chargeTextbox(state, TextboxQueue::bytesOfPages(*pages), waits);
    KFRef<TextboxOverlayViewController> textbox;
    if (waits) {
        // A waiting box is made bare, in line with its lower price as an object; the options are
        // prepared only for a box shown at once.
        textbox.resetAdopting(makeBareTextbox(KFString(kDefaultInterface)));
    } else {
        auto options = KFRef<KFDictionary>::adopt(new KFDictionary());
        options->setStringForKey(KFString(kDefaultInterface), KFString("interface"));
        options->setIntForKey(0, KFString("textAlignment"));
        // The host goes by address, so the queue below receives whatever value this call leaves in
        // it.
        textbox.resetAdopting(makeTextboxWithOptions(options, false, false, &host));
    }
    // A handle is answered only when a box was made and the queue accepted it; otherwise the local
    // reference is dropped on return.
    bool kept = textbox && queue->showTextbox(textbox, *pages, host);
    if (kept)
        pushScriptValue(state, textbox);
    else
        lua_pushnil(state);
    return 1;
}

// The credits go over the map on the game view controller, like the text boxes; a missing or
// unreadable "credits.txt" gives credits without lines, which end at once.
int ScriptOverlayFunctions::showCredits(lua_State* state) {
    lua_settop(state, 0);
    GameViewController* game = GameViewController::sharedController();
    if (!game) {
        lua_pushnil(state);
        return 1;
    }
    admitScreen(state, game);
    auto credits = KFRef<ScrollingTextViewController>::adopt(new ScrollingTextViewController());
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("credits.txt"));
    // A null text skips setText, and the credits are presented all the same.
    if (auto text = KFRef<KFString>::adopt(KFLineFile::textOfFile(path)))
        credits->setText(*text);
    game->presentViewController(credits, true);
    // Without this parent the credits would be held by the local reference alone as far as this
    // function knows, so the script gets nil.
    if (credits->parentViewController() == game)
        pushScriptValue(state, credits);
    else
        lua_pushnil(state);
    return 1;
}

int ScriptOverlayFunctions::isOverlayVisible(lua_State* state) {
    lua_settop(state, 0);
    KUViewController* host = overlayHostController();
    KUViewController* game = GameViewController::sharedController();
    // Both controllers are asked because menus go on the overlay host while credits go on the game
    // controller; one child on either is enough.
    lua_pushboolean(state, hasPresentedChild(host) || hasPresentedChild(game));
    return 1;
}

int ScriptOverlayFunctions::setOverlayFunctionForCue(lua_State* state) {
    // The template argument is the type the handle must resolve to, here an overlay and below a
    // transition.
    return setFunctionForCue<ScriptableViewController>(state);
}

int ScriptOverlayFunctions::removeOverlayFunctionForCue(lua_State* state) {
    return removeFunctionForCue<ScriptableViewController>(state);
}

int ScriptOverlayFunctions::setTransitionFunctionForCue(lua_State* state) {
    return setFunctionForCue<TransitionViewController>(state);
}

int ScriptOverlayFunctions::removeTransitionFunctionForCue(lua_State* state) {
    return removeFunctionForCue<TransitionViewController>(state);
}

// Settings that are not a table change nothing.
int ScriptOverlayFunctions::showTransition(lua_State* state) {
    KFString name = scriptNameArgument(state, 1);
    GameViewController* game = GameViewController::sharedController();
    // Charged before the settings are converted, so a refusal leaves nothing held.
    if (game)
        ScriptSandbox::chargeEngineWork(state, 0, 1);
    // A missing second argument gives null settings, and the transition then keeps the state it
    // was made with.
    auto settings = KFRef<KFObject>::adopt(lua_gettop(state) >= 2 ? scriptValueAt(state, 2, false) : nullptr);
    lua_settop(state, 0);
    KFRef<TransitionViewController> transition;
    if (game) {
        transition.resetAdopting(transitionNamed(name));
        // Settings are restored before the transition is installed and presented, so it starts
        // with them already in place.
        if (settings && settings->objectType() == KFObjectTypeDictionary)
            transition->restoreState(static_cast<KFDictionary*>(settings.get()));
        game->transitions()->setTransition(transition);
        transition->present(true);
    }
    settings = nullptr;
    // Without a game controller no transition was made, and nothing was charged either.
    if (!transition) {
        lua_pushnil(state);
        return 1;
    }
    pushScriptValue(state, transition);
    return 1;
}

int ScriptOverlayFunctions::dismissTransition(lua_State* state) {
    // Looked up before the stack is emptied; when no transition is found the call does nothing, so
    // a script may dismiss through an old handle.
    TransitionViewController* transition = scriptObjectAt<TransitionViewController>(state, 1);
    lua_settop(state, 0);
    if (transition)
        transition->dismiss(true);
    return 0;
}
