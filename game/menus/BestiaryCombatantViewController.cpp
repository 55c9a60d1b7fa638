/*
 * Fills a page of labels and pictures from one combatant and steps through a list of them. Buttons
 * and keys both lead to page(), which moves mCombatant along the list and calls refresh() to
 * redraw. refresh() does nothing until the view is loaded, so a combatant set beforehand is drawn
 * by viewWillAppear(). The list is optional: without it the page still shows its combatant, but
 * the paging buttons are hidden and page() returns at once.
 */
#include "game/menus/BestiaryCombatantViewController.h"

#include <algorithm>

#include "app/audio/AudioEngine.h"
#include "game/menus/MemberStepping.h"
#include "game/rules/Combatant.h"
#include "graphics/KGTexture.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

// The pointer belongs to the string passed in. A temporary argument lives until the end of the
// full expression, long enough for a format call, so use the result there and do not store it.
const char* cstr(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// A chance as a percentage, held between 0 and 100.
double heldPercent(float chance) {
    // 0.75 gives 75, 1.25 is held to 100 and -0.5 to 0.
    return (double)std::min(100.0f, std::max(0.0f, chance * 100.0f));
}

// Pairs a label's object ID with the function that words its text. The function is a plain
// pointer, so the lambdas in the table cannot capture anything and take what they need from the
// combatant.
struct Figure {
    const char* objectID;
    KFString (*text)(Combatant*);
};
// refresh() walks this table, so a new figure needs just a row here and a label with that ID in
// the interface; an ID with no label is skipped.
const Figure kFigures[] = {
    {"nameLabel",
     [](Combatant* c) { return KFString::stringWithFormat("%s - %d slain", cstr(c->name()), c->defeatCount()); }},
    {"attackLabel", [](Combatant* c) { return KFString::stringWithFormat("Attack: %d", c->attackPower()); }},
    {"defenseLabel", [](Combatant* c) { return KFString::stringWithFormat("Defense: %d", c->defense()); }},
    {"magicDefenseLabel", [](Combatant* c) { return KFString::stringWithFormat("Magic Def: %d", c->magicDefense()); }},
    {"hitPercentageLabel",
     [](Combatant* c) { return KFString::stringWithFormat("Hit: %0.2f%%", heldPercent(c->hitChance())); }},
    {"evadePercentageLabel",
     [](Combatant* c) { return KFString::stringWithFormat("Evade: %0.2f%%", heldPercent(c->evadeChance())); }},
    {"experienceLabel", [](Combatant* c) { return KFString::stringWithFormat("XP: %d", c->experienceReward()); }},
    {"goldLabel", [](Combatant* c) { return KFString::stringWithFormat("Gold: %d", c->goldReward()); }},
};

void showTexture(KUImageView* view, KGTexture* texture) {
    // With a null texture the view keeps the image and size it had.
    if (!view || !texture)
        return;
    view->setImage(texture);
    KFSize size = texture->size();
    view->setSize(size.width, size.height);
}

} // namespace

BestiaryCombatantViewController::BestiaryCombatantViewController()
    : KUViewController(KFString("BestiaryCombatant")), mCombatant(nullptr), mCombatants(nullptr),
      mDismissButton(nullptr), mPreviousCombatantButton(nullptr), mNextCombatantButton(nullptr),
      mCombatantImageView(nullptr), mBackgroundImageView(nullptr) {}

void BestiaryCombatantViewController::setCombatants(KFArray* combatants) {
    // Nothing is redrawn here: the paging buttons follow the new list at the next refresh(), so
    // set the list before the combatant.
    mCombatants = combatants;
}

KFArray* BestiaryCombatantViewController::combatants() const {
    return mCombatants;
}

void BestiaryCombatantViewController::setCombatant(Combatant* combatant) {
    mCombatant = combatant;
    refresh();
}

Combatant* BestiaryCombatantViewController::combatant() const {
    return mCombatant;
}

void BestiaryCombatantViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    // A missing view, or one of another class, leaves its field null, so code that uses these
    // fields has to allow for null.
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    mPreviousCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("previousCombatantButton"));
    mNextCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("nextCombatantButton"));
    mCombatantImageView = dynamic_cast<KUImageView*>(root->viewWithObjectID("combatantImageView"));
    mBackgroundImageView = dynamic_cast<KUImageView*>(root->viewWithObjectID("backgroundImageView"));
}

void BestiaryCombatantViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    refresh();
}

KULabel* BestiaryCombatantViewController::labelNamed(const char* objectID) {
    return dynamic_cast<KULabel*>(view()->viewWithObjectID(objectID));
}

void BestiaryCombatantViewController::refresh() {
    // This test for a null combatant also covers showPictures(), which uses mCombatant without a
    // test of its own.
    if (!isViewLoaded() || !mCombatant)
        return;
    for (const Figure& figure : kFigures) {
        if (KULabel* label = labelNamed(figure.objectID))
            label->setText(figure.text(mCombatant));
    }
    // The buttons depend on there being a list, not on whether it holds another kind to page to.
    if (mPreviousCombatantButton)
        mPreviousCombatantButton->setHidden(!mCombatants);
    if (mNextCombatantButton)
        mNextCombatantButton->setHidden(!mCombatants);
    showPictures();
}

void BestiaryCombatantViewController::showPictures() {
    // showTexture() sizes the view to its texture, which may be larger than the frame around it;
    // clipping in the superview cuts off what sticks out.
    if (mCombatantImageView && mCombatantImageView->superview())
        mCombatantImageView->superview()->setClipsToBounds(true);
    // The extension is dropped before the file name is built, so a portrait "Wolf.png" loads
    // "EnemyWolf.png".
    KFString portrait = mCombatant->portrait().stringByDeletingPathExtension("/", ".");
    showTexture(mCombatantImageView, KGTexture::textureNamed(KFString::stringWithFormat("Enemy%s.png", cstr(portrait))));
    KFString background = mCombatant->backgroundImageName();
    if (background.length() > 0)
        showTexture(mBackgroundImageView, KGTexture::textureNamed(background));
}

void BestiaryCombatantViewController::close() {
    dismiss(true);
}

void BestiaryCombatantViewController::showPreviousCombatant() {
    page(-1);
}

void BestiaryCombatantViewController::showNextCombatant() {
    page(1);
}

// Walks the list from the shown kind, wrapping round, to the first other kind the party has
// met; with none, the walk comes back to the shown one.
void BestiaryCombatantViewController::page(s32 step) {
    if (!mCombatants)
        return;
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    u32 count = mCombatants->count();
    u32 index = mCombatants->indexOfObject(mCombatant);
    // A shown kind that is not in the list gives no place to start from, so the page stays as it
    // is.
    if (count == 0 || index == KFNotFound || index >= count)
        return;
    // At most count steps are taken, so the walk ends even when no kind has been met. The last
    // step lands on the starting index again.
    for (u32 walked = 0; walked < count; walked++) {
        // Adding count first keeps the unsigned index from going below zero: with 5 kinds,
        // stepping back from 0 gives (0 + 5 - 1) % 5 = 4. A bare 0 - 1 would wrap to 4294967295,
        // and that % 5 is 0. Forward from 4 gives 5 % 5 = 0.
        index = step < 0 ? (index + count - 1) % count : (index + 1) % count;
        Combatant* kind = static_cast<Combatant*>(mCombatants->objectAtIndex(index));
        if (kind->encounterCount() > 0) {
            mCombatant = kind;
            break;
        }
    }
    refresh();
}

void BestiaryCombatantViewController::performAction(KFObject* sender, u32 controlEvents) {
    // Refusing a null sender matters for the comparisons below, where it would otherwise equal a
    // button field left null by viewDidLoad().
    if (!(controlEvents & KUControlEventPerformAction) || !sender)
        return;
    if (sender == mPreviousCombatantButton) {
        showPreviousCombatant();
    } else if (sender == mNextCombatantButton) {
        showNextCombatant();
    } else if (sender == mDismissButton) {
        // The paging branches play no sound here because page() plays it for them.
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        close();
    }
}

void BestiaryCombatantViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isKeyForAction(keyCode, KFString("negative"))) {
        // The key closes the page if the dismiss button is absent or accepts input. With the
        // button disabled the key is still consumed, and does not reach the base class.
        if (!mDismissButton || mDismissButton->isUserInputEnabled()) {
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            close();
        }
        return;
    }
    // The sign gives the direction; 0 means the key is not a paging key, and it goes on to the
    // base class.
    s32 step = memberStepForKey(keyCode);
    if (step < 0)
        showPreviousCombatant();
    else if (step > 0)
        showNextCombatant();
    else
        KUViewController::keyDown(keyCode, modifierFlags);
}

KFString BestiaryCombatantViewController::className() const {
    return "BestiaryCombatantViewController";
}

BestiaryCombatantViewController::~BestiaryCombatantViewController() {
    // Drops this page's hold on the list. In a destructor the virtual call resolves to this
    // class's own setter, not to an override in a subclass.
    setCombatants(nullptr);
}
