#pragma once
// The text boxes the game shows over the map or over its menus, made from an interface file and
// presented on the game screen or on the menus' host (MenuHost): the notices of the menus and
// the text boxes the scripts and the game open alike.
#include "foundation/KFString.h"

class KFDictionary;
class KUViewController;
class TextboxOverlayViewController;

// Creates a text box from the options ("interface", "letterDuration", "autoAdvanceTime",
// "autoSizeEnabled", "blocksActorUpdates", "userInputEnabled", "textAlignment",
// "backgroundOpacity", and for the view "container": "autoresizingMask", "anchor", "origin",
// "size"), presents it with animation on the overlay host or the game view controller and
// makes it the first responder. The presenter owns it. Null without a host, or when the
// interface file has no "textboxLabel".
TextboxOverlayViewController* createTextboxWithOptions(KFDictionary* options, bool useDefaultListener,
                                                       bool onOverlayHost);
// The same box made but not presented (the caller owns it), with the host it belongs on; null
// without a host or a text label.
TextboxOverlayViewController* makeTextboxWithOptions(KFDictionary* options, bool useDefaultListener,
                                                     bool onOverlayHost, KUViewController** host);
// The host a text box belongs on (the overlay host or the game view controller), or null.
KUViewController* textboxHostFor(bool onOverlayHost);
// A box of the interface with the default options, made bare: its view is loaded when it comes
// up, so a box that waits in the queue holds its object and its pages, not a screen. The caller
// owns it; null without the interface's file.
TextboxOverlayViewController* makeBareTextbox(const KFString& interfaceFile);
// Presents a made box on the host with animation and gives it the keys; false when the host
// does not show it.
bool presentTextbox(TextboxOverlayViewController* textbox, KUViewController* host);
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
