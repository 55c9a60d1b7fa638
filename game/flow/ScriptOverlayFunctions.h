#pragma once
// The script functions that open text boxes over the map, follow overlays through their
// cues and show screen transitions, and the text-box creation the rest of the game uses as
// well. Text boxes opened by scripts go on the game view controller, over the map; menus go
// on the overlay host (the second screen when it exists). Handles coming back from scripts
// are used only while their object lives and is of the expected kind. Registered by
// ScriptFunctionLibrary.
#include "foundation/KFString.h"

class KFDictionary;
class KUViewController;
class TextboxOverlayViewController;
struct lua_State;

namespace ScriptOverlayFunctions {

int showTextbox(lua_State* state);
int isOverlayVisible(lua_State* state);
int setOverlayFunctionForCue(lua_State* state);
int removeOverlayFunctionForCue(lua_State* state);
int showTransition(lua_State* state);
int dismissTransition(lua_State* state);
int setTransitionFunctionForCue(lua_State* state);
int removeTransitionFunctionForCue(lua_State* state);

} // namespace ScriptOverlayFunctions

// The controller menus are presented on: the second screen's when it exists, else the running
// game view controller; null without either.
KUViewController* overlayHostController();

// Creates a text box from the options ("interface", "letterDuration", "autoAdvanceTime",
// "autoSizeEnabled", "blocksActorUpdates", "userInputEnabled", "textAlignment",
// "backgroundOpacity", and for the view "container": "autoresizingMask", "anchor", "origin",
// "size"), presents it with animation on the overlay host or the game view controller and
// makes it the first responder. The presenter owns it. Null without a host, or when the
// interface file has no "textboxLabel".
TextboxOverlayViewController* createTextboxWithOptions(KFDictionary* options, bool useDefaultListener,
                                                       bool onOverlayHost);
// Queues the text as the first page. An origin or size of (0, 0) leaves the interface's; any
// alignment but left shows the letters at once.
TextboxOverlayViewController* showTextboxAt(const KFString& text, s32 alignment, bool useDefaultListener,
                                            bool onOverlayHost, const KFString& interfaceFile, float x, float y,
                                            float width, float height);
// Centred text in a box of that size in the middle of the host's view.
TextboxOverlayViewController* showCenteredTextbox(const KFString& text, bool useDefaultListener, bool onOverlayHost,
                                                  const KFString& interfaceFile, float width, float height);
TextboxOverlayViewController* showTextboxWithInterface(const KFString& text, bool useDefaultListener,
                                                       bool onOverlayHost, const KFString& interfaceFile);
