/*
 * Sells the party a night's rest or lets it go, and reports the outcome to the script that opened
 * it. The buttons and the negative key lead to stay or leave, and both close through finish; only
 * a stay the party cannot pay for leaves the overlay open. The price has to be set before the view
 * appears, since the rate label is filled at that moment.
 */
#include "game/menus/InnOverlayViewController.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/OverlayButtonColours.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

const float kNoticeWidth = 160.0f;
const float kNoticeHeight = 32.0f;

} // namespace

InnOverlayViewController::InnOverlayViewController()
    : ScriptableViewController(KFEnvironment::sharedEnvironment()->pathForResource("Inn.kinterface")), mRoomPrice(0),
      mMoneyLabel(nullptr), mRateLabel(nullptr), mStayButton(nullptr), mLeaveButton(nullptr) {}

// A negative price would pay the party for its stay: it counts as a free room.
void InnOverlayViewController::setRoomPrice(s32 price) {
    mRoomPrice = price < 0 ? 0 : price;
}

s32 InnOverlayViewController::roomPrice() const {
    return mRoomPrice;
}

void InnOverlayViewController::stay() {
    AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
    Party* party = Party::sharedParty();
    s64 gold = party ? s64(party->gold()) : 0;
    // Gold equal to the price is enough: 50 gold at a price of 50 leaves 0. Without a party the
    // stay is refused even when the room is free, because there is nobody to charge or heal.
    if (!party || gold < mRoomPrice) {
        showCenteredTextbox("Not enough GP!", true, true, "Textbox.kinterface", kNoticeWidth, kNoticeHeight);
        return;
    }
    // The test above keeps this from going below zero.
    party->setGold(gold - mRoomPrice);
    // Only the active members are restored; the party's other members are left as they are.
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        member->setHitPoints(member->maximumHitPoints());
        member->setMagicPoints(member->maximumMagicPoints());
        member->clearStatus();
    }
    finish("onSuccess");
}

void InnOverlayViewController::leave() {
    AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
    finish("onCancel");
}

// Both cues run before the dismissal, so the script answers while the overlay is still in place.
void InnOverlayViewController::finish(const char* cue) {
    // A script answering a cue may drop the last reference to the inn.
    KFRef<InnOverlayViewController> self(this);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(cue, false, nullptr, false);
    // The handler is fetched again because the script's answer to the first cue may have changed
    // or removed it.
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue("onDismiss", false, nullptr, false);
    dismiss(true);
}

void InnOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The event must match exactly, not just contain the bit; anything else goes to the base
    // class. The sender is tested because a button that was not found is null and would equal a
    // null sender.
    if (controlEvents == KUControlEventPerformAction && sender && sender == mStayButton) {
        stay();
    } else if (controlEvents == KUControlEventPerformAction && sender && sender == mLeaveButton) {
        leave();
    } else {
        ScriptableViewController::performAction(sender, controlEvents);
    }
}

void InnOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    // Backing out by key counts as leaving, so the script still hears "onCancel" and "onDismiss".
    if (isNegativeAction(keyCode, false)) {
        leave();
        return;
    }
    ScriptableViewController::keyDown(keyCode, modifierFlags);
}

void InnOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    KUView* root = view();
    mMoneyLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("moneyView-label"));
    mRateLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("rateLabel"));
    mStayButton = dynamic_cast<KUButton*>(root->viewWithObjectID("stayButton"));
    mLeaveButton = dynamic_cast<KUButton*>(root->viewWithObjectID("leaveButton"));
    applyControllerTitleColours({mStayButton, mLeaveButton});
}

void InnOverlayViewController::viewDidAppear(bool) {
    Party* party = Party::sharedParty();
    // The amount is read once, on appearing. A paid stay closes the overlay, so the label is not
    // updated after the charge.
    if (mMoneyLabel)
        mMoneyLabel->setText(KFString::stringWithFormat("%dG", party ? s32(party->gold()) : 0));
    if (mRateLabel)
        mRateLabel->setText(KFString::stringWithFormat("Rooms are %dG.", mRoomPrice));
    // The keys start on the stay button, so confirming at once asks for a room.
    if (mStayButton)
        makeFirstResponder(mStayButton);
}

KFString InnOverlayViewController::className() const {
    return "InnOverlayViewController";
}

InnOverlayViewController::~InnOverlayViewController() = default;
