/*
 * Builds text boxes from an options dictionary and puts them on screen. The steps run in order:
 * pick the host, make the box from its interface file, apply the options, present it and give it
 * the keys. The functions that take a text only fill in options, and add the text once the box is
 * up. Making and presenting are also open as separate calls, so that a box can be made first and
 * presented later. Until the host holds a box, whoever made it must release it.
 */
#include "game/menus/TextboxPresentation.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "game/menus/MenuHost.h"
#include "game/menus/TextboxDefaultDelegate.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "ui/KUAlertView.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {

const char* const kDefaultInterface = "Textbox.kinterface";

// Each option is looked up by key and type, and one that is not found leaves what the interface
// file set. The options therefore override the file one by one.
void applyTextboxOptions(TextboxOverlayViewController* textbox, KFDictionary* options) {
    if (KFObject* value = valueOfTypeForKey(options, "letterDuration", KFObjectTypeNumber))
        textbox->setLetterDuration(value->floatValue());
    if (KFObject* value = valueOfTypeForKey(options, "autoAdvanceTime", KFObjectTypeNumber))
        textbox->setAutoAdvanceTime(value->floatValue());
    if (KFObject* value = valueOfTypeForKey(options, "autoSizeEnabled", KFObjectTypeNumber))
        textbox->setAutoSizeEnabled(value->boolValue());
    if (KFObject* value = valueOfTypeForKey(options, "blocksActorUpdates", KFObjectTypeNumber))
        textbox->setBlocksActorUpdates(value->boolValue());
    KUView* root = textbox->view();
    if (KFObject* value = valueOfTypeForKey(options, "userInputEnabled", KFObjectTypeNumber))
        root->setUserInputEnabled(value->boolValue());
    if (KFObject* value = valueOfTypeForKey(options, "textAlignment", KFObjectTypeNumber))
        textbox->setTextAlignment(value->unsignedIntValue());
    // The opacity goes to the background view alone and not to the root, which holds the other
    // views too. An interface without that view ignores the option.
    KUView* background = root->viewWithObjectID("textboxBackgroundImageView");
    if (KFObject* value = valueOfTypeForKey(options, "backgroundOpacity", KFObjectTypeNumber); value && background)
        background->setAlpha(value->floatValue());
    // From here on the options place the container. An interface without one skips them, but keeps
    // the options already applied above.
    KUView* container = root->viewWithObjectID("container");
    if (!container)
        return;
    if (KFObject* value = valueOfTypeForKey(options, "autoresizingMask", KFObjectTypeNumber))
        container->setAutoresizingMask(value->unsignedIntValue());
    if (KFDictionary* anchor = dictionaryValueForKey(options, "anchor")) {
        KFPoint point = pointFromDictionary(anchor);
        container->setAnchor(point.x, point.y);
    }
    if (KFDictionary* origin = dictionaryValueForKey(options, "origin")) {
        KFPoint point = pointFromDictionary(origin);
        container->setOrigin(point.x, point.y);
    }
    if (KFDictionary* size = dictionaryValueForKey(options, "size")) {
        KFSize extent = sizeFromDictionary(size);
        container->setSize(extent.width, extent.height);
    }
}

// The host is looked up at each call and not kept, as the current one may change. Null means no
// current host, or that it has no controller of the kind asked for.
KUViewController* textboxHost(bool onOverlayHost) {
    MenuHost* host = MenuHost::currentHost();
    if (!host)
        return nullptr;
    return onOverlayHost ? host->menuOverlayHost() : host->menuGameController();
}

// The view is asked for only once it is loaded, so that the question does not load it. Without a
// window there is no alert to wait for.
bool isAlertWaiting(KUViewController* host) {
    KUWindow* window = host->isViewLoaded() ? host->view()->window() : nullptr;
    KUAlertView* alert = window ? window->alertView() : nullptr;
    return alert && !alert->isDismissed();
}

} // namespace

KUViewController* textboxHostFor(bool onOverlayHost) {
    return textboxHost(onOverlayHost);
}

// The box comes back with its creation reference, which the caller has to adopt or release.
TextboxOverlayViewController* makeBareTextbox(const KFString& interfaceFile) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(interfaceFile);
    if (path.isNull() || path.length() == 0)
        return nullptr;
    return new TextboxOverlayViewController(path);
}

// The host is written before any other check, so the caller's pointer is set even when null is
// returned. A missing host ends the call before anything is built.
TextboxOverlayViewController* makeTextboxWithOptions(KFDictionary* options, bool useDefaultListener,
                                                     bool onOverlayHost, KUViewController** host) {
    *host = textboxHost(onOverlayHost);
    if (!*host)
        return nullptr;
    // A missing name, or one that is no string, falls back to the default interface.
    KFObject* named = valueOfTypeForKey(options, "interface", KFObjectTypeString);
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(
        named ? *static_cast<KFString*>(named) : KFString(kDefaultInterface));
    if (path.isNull() || path.length() == 0)
        return nullptr;
    auto textbox = KFRef<TextboxOverlayViewController>::adopt(new TextboxOverlayViewController(path));
    // A script may name a file that is no text box: nothing is presented.
    if (!textbox->textboxLabel())
        return nullptr;
    // The first responder is noted now, while the box has not yet taken the keys. Noted after
    // presentTextbox, it could be the box itself, and the focus would have nowhere to go back to.
    if (useDefaultListener) {
        auto delegate = KFRef<TextboxDefaultDelegate>::adopt(new TextboxDefaultDelegate());
        delegate->setPreviousFirstResponder(firstResponder());
        textbox->addRetainedListener(delegate, delegate);
    }
    applyTextboxOptions(textbox, options);
    // Hands the local reference to the caller; the early return above lets it go instead, and the
    // box with it.
    return textbox.take();
}

bool presentTextbox(TextboxOverlayViewController* textbox, KUViewController* host) {
    host->presentViewController(textbox, true);
    // Success is read from the box's parent, since the host may refuse it. A refused box must not
    // take the keys.
    bool presented = textbox->parentViewController() == host;
    // An alert up on the window keeps the keys until it is answered; the box gets them then.
    if (presented && !isAlertWaiting(host))
        makeFirstResponder(textbox);
    return presented;
}

TextboxOverlayViewController* createTextboxWithOptions(KFDictionary* options, bool useDefaultListener,
                                                       bool onOverlayHost) {
    KUViewController* host = nullptr;
    // This reference keeps the box alive while it is presented and is dropped on return. A refused
    // box goes with it; a presented one lives on through its host, so the pointer returned is not
    // the caller's to release.
    auto textbox = KFRef<TextboxOverlayViewController>::adopt(
        makeTextboxWithOptions(options, useDefaultListener, onOverlayHost, &host));
    if (!textbox)
        return nullptr;
    // The host holds a presented box.
    return presentTextbox(textbox, host) ? textbox.get() : nullptr;
}

TextboxOverlayViewController* showTextboxAt(const KFString& text, s32 alignment, bool useDefaultListener,
                                            bool onOverlayHost, const KFString& interfaceFile, float x, float y,
                                            float width, float height) {
    auto options = KFRef<KFDictionary>::adopt(new KFDictionary());
    options->setStringForKey(interfaceFile, KFString("interface"));
    bool placed = false;
    // One coordinate other than zero sends both: (0, 40) puts the box at x 0, y 40, while (0, 0)
    // sends no origin at all. The size below works the same way.
    if (x != 0.0f || y != 0.0f) {
        auto origin = KFRef<KFDictionary>::adopt(dictionaryWithPoint(KFMakePoint(x, y)));
        options->setObjectForKey(origin, KFString("origin"));
        placed = true;
    }
    if (width != 0.0f || height != 0.0f) {
        auto size = KFRef<KFDictionary>::adopt(dictionaryWithSize(KFMakeSize(width, height)));
        options->setObjectForKey(size, KFString("size"));
        placed = true;
    }
    // A box given its own place or size must not be stretched or moved by the interface's
    // autoresizing.
    if (placed)
        options->setIntForKey(0, KFString("autoresizingMask"));
    options->setIntForKey(alignment, KFString("textAlignment"));
    if (alignment != 0)
        options->setFloatForKey(0.0f, KFString("letterDuration"));
    TextboxOverlayViewController* textbox =
        createTextboxWithOptions(options, useDefaultListener, onOverlayHost);
    // Only a box that came up gets the text; otherwise null is returned and the text is dropped.
    if (textbox)
        textbox->addText(text);
    return textbox;
}

TextboxOverlayViewController* showCenteredTextbox(const KFString& text, bool useDefaultListener, bool onOverlayHost,
                                                  const KFString& interfaceFile, float width, float height) {
    KUViewController* host = textboxHost(onOverlayHost);
    if (!host)
        return nullptr;
    // Half of the space left over goes on each side: a 200 by 80 box in a 320 by 240 view gets the
    // origin (60, 80).
    KFSize area = host->view()->size();
    return showTextboxAt(text, 1, useDefaultListener, onOverlayHost, interfaceFile, (area.width - width) / 2,
                         (area.height - height) / 2, width, height);
}

TextboxOverlayViewController* showTextboxWithInterface(const KFString& text, bool useDefaultListener,
                                                       bool onOverlayHost, const KFString& interfaceFile) {
    // The zeros send no origin, size or mask, and alignment 0 sends no letter duration, so all of
    // these stay as the interface has them.
    return showTextboxAt(text, 0, useDefaultListener, onOverlayHost, interfaceFile, 0, 0, 0, 0);
}
