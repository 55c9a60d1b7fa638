/*
 * Runs the status menu: it shows the active party's figures, opens pages and lists as child
 * controllers, and carries out the spells and items picked in them. A press goes through
 * performAction to an open method, which sets a page up and hands it to presentPage; the page
 * reports back through delegate calls such as spellChosen or itemUsed, and these end in
 * refreshStatus. The animator's state has to follow the children, which is why presentPage and
 * willDismissViewController share mReplacingPages. Quitting runs beside this: three list pointers
 * tell which question is being answered, and update polls a quick save until its outcome is known.
 */
#include "game/menus/StatusOverlayViewController.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/BestiaryViewController.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/CombatantStatusViewController.h"
#include "game/menus/EquipmentViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/MenuHost.h"
#include "game/menus/OptionsViewController.h"
#include "game/menus/QuestLogViewController.h"
#include "game/menus/SpellListViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Sprite.h"
#include "ui/KUAlertView.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

const u32 kPoisonBit = 1;
// healMember goes through the whole array in this order on each pass, so the order decides which
// spell is tried first on a hurt member.
const char* const kHealingSpells[] = {"heal3", "heal2", "heal1", "ninja_heal"};
// A play time of more hours than an int holds (or not a number at all) reads as none.
const double kLongestPlayTime = 2147483647.0 * 3600.0;

struct ModeTitle {
    const char* mode;
    const char* title;
};
// The first column has to match the state names given to showMode letter for letter. A state that
// is not listed, such as "main", gets an empty title.
const ModeTitle kModeTitles[] = {{"items", "Inventory"}, {"magic", "Magic"},         {"equip", "Equipment"},
                                 {"quests", "Quest Log"}, {"bestiary", "Bestiary"}, {"options", "Options"},
                                 {"status", "Status"}};

// The main list with the page view shown, for the quit lists standing over it.
const char* const kListOverMainMode = "listOverMain";

// A null pointer given to %s is undefined behaviour, so a string without characters is passed as
// "" instead.
const char* cstr(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

void playSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

Party* party() {
    return Party::sharedParty();
}

// The spells whose own cast tells the player why it cannot be cast where the party stands.
bool refusesWithReason(const Spell* spell) {
    return (spell->type() & SpellTypeSpecial) && (spell->key().isEqualToCString("exit") || spell->key().isEqualToCString("warp"));
}

// Null means no party or no one in that slot: with two active members, slots 2 and 3 give null.
// The callers treat both cases alike.
Combatant* activeMember(u32 index) {
    Party* shared = party();
    if (!shared || index >= shared->activeCombatants().count())
        return nullptr;
    return static_cast<Combatant*>(shared->activeCombatants().objectAtIndex(index));
}

// Null both when no view has the ID and when the view is of another class, so each result needs a
// test before it is used.
template <class T> T* lookUp(KUView* root, const char* objectID) {
    return dynamic_cast<T*>(root->viewWithObjectID(objectID));
}

// "\n%s lost %d hit points!" and the like, for one target's result.
KFString resultLines(Combatant* target, const BattleResult& result) {
    // Positive damage is a loss and negative damage a gain, shown without its sign: -25 hit points
    // reads "recovered 25 hit points!". Zero adds no line. Each line begins with its own line
    // break because the callers append it to a headline.
    KFString lines("");
    const char* name = cstr(target->displayName());
    if (result.hitPointDamage > 0)
        lines = lines.stringByAppendingString(KFString::stringWithFormat("\n%s lost %d hit points!", name, result.hitPointDamage));
    else if (result.hitPointDamage < 0)
        lines = lines.stringByAppendingString(
            KFString::stringWithFormat("\n%s recovered %d hit points!", name, -result.hitPointDamage));
    if (result.magicPointDamage > 0)
        lines = lines.stringByAppendingString(
            KFString::stringWithFormat("\n%s lost %d magic points!", name, result.magicPointDamage));
    else if (result.magicPointDamage < 0)
        lines = lines.stringByAppendingString(
            KFString::stringWithFormat("\n%s recovered %d magic points!", name, -result.magicPointDamage));
    return lines;
}

// A status added or removed counts as well, so a cure that moves no points is still reported,
// though resultLines has no line for it.
bool changedAnything(const BattleResult& result) {
    return result.hitPointDamage != 0 || result.magicPointDamage != 0 || result.statusAdded != 0 ||
           result.statusRemoved != 0;
}

// Several casts in a row share one textbox: the first call opens it and later calls add to it. The
// caller has to pass the returned pointer on to the next call.
TextboxOverlayViewController* showMessage(const KFString& message, TextboxOverlayViewController* textbox) {
    if (textbox) {
        textbox->addText(message);
        return textbox;
    }
    return showTextboxWithInterface(message, true, true, KFString("Textbox.kinterface"));
}

} // namespace

// The selected combatant is the first active member, or null without one. mShownSeconds starts at
// -1, a value no play time gives, so the first update writes the label even at zero seconds.
StatusOverlayViewController::StatusOverlayViewController()
    : KUViewController(KFString("Status")),
      mSelectedCombatant(activeMember(0)), mMoneyLabel(nullptr), mTimeLabel(nullptr), mPageView(nullptr),
      mItemsButton(nullptr), mMagicButton(nullptr), mEquipmentButton(nullptr), mHealAllButton(nullptr),
      mQuitButton(nullptr), mOptionsButton(nullptr), mScreenLabel(nullptr), mCurrentModeButton(nullptr),
      mCombatantButtons{}, mDismissButton(nullptr), mBackButton(nullptr), mOpenButton(nullptr), mLogButton(nullptr),
      mQuitList(nullptr), mConfirmList(nullptr), mListLeavingToQuitButton(nullptr), mShownSeconds(-1), mReplacingPages(false) {}

void StatusOverlayViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mMoneyLabel = lookUp<KULabel>(root, "moneyView-label");
    mTimeLabel = lookUp<KULabel>(root, "timeLabel");
    mPageView = root->viewWithObjectID("pageView");
    mItemsButton = lookUp<KUButton>(root, "itemsButton");
    mMagicButton = lookUp<KUButton>(root, "magicButton");
    mEquipmentButton = lookUp<KUButton>(root, "equipmentButton");
    mHealAllButton = lookUp<KUButton>(root, "healAllButton");
    mQuitButton = lookUp<KUButton>(root, "quitButton");
    mOptionsButton = lookUp<KUButton>(root, "optionsButton");
    mScreenLabel = lookUp<KULabel>(root, "screenLabel");
    // Looks up combatant0Button to combatant3Button. A missing one leaves null in its slot.
    for (u32 i = 0; i < 4; i++)
        mCombatantButtons[i] = lookUp<KUButton>(root, KFString::stringWithFormat("combatant%uButton", i).cString());
    mDismissButton = lookUp<KUButton>(root, "dismissButton");
    mBackButton = lookUp<KUButton>(root, "backButton");
    mOpenButton = lookUp<KUButton>(root, "openButton");
    mLogButton = lookUp<KUButton>(root, "logButton");
    // The focus has somewhere to go before a page has been opened; see becomeFirstResponder.
    mCurrentModeButton = mItemsButton;
    if (mOpenButton)
        mOpenButton->setHidden(true);
    if (mPageView)
        setPresentationView(mPageView);
}

void StatusOverlayViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    // Pages left from an earlier showing go at once, without animation, before the figures are
    // read again.
    dismissAllViewControllers(false);
    refreshStatus();
}

// The title names the page shown: the main list has none, as when the menu opens, so no page's
// title stays behind once its page has gone.
void StatusOverlayViewController::showMode(const char* mode) {
    // The state is played even where there is no title label; only the text below depends on the
    // label.
    animator()->animateToState(KFString(mode));
    if (!mScreenLabel)
        return;
    // Stays empty unless a table entry matches: "equip" gives "Equipment", while "main" clears the
    // title.
    const char* title = "";
    for (const ModeTitle& entry : kModeTitles) {
        if (std::strcmp(entry.mode, mode) == 0)
            title = entry.title;
    }
    mScreenLabel->setText(KFString(title));
}

void StatusOverlayViewController::updatePlayTimeLabel() {
    if (!isViewLoaded() || !mTimeLabel)
        return;
    MenuHost* game = MenuHost::currentHost();
    double t = game ? game->playTime() : 0.0;
    // The checks come before the cast because converting a double that is not a number, or too
    // large, to an integer is undefined in C++. Fractions are cut off: 59.9 counts as 59.
    long long seconds = (std::isfinite(t) && t >= 0 && t < kLongestPlayTime) ? (long long)t : 0;
    // update calls this again and again, so the text is rebuilt only when the whole second has
    // changed.
    if (seconds == mShownSeconds)
        return;
    mShownSeconds = seconds;
    // 3725 seconds reads 1:02:05: one hour, 62 % 60 = 2 minutes and 5 seconds. Hours are not
    // wrapped into days.
    mTimeLabel->setText(KFString::stringWithFormat("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60));
}

// Reads all the figures anew. Casting and using items both end with this call, so no code has to
// work out which figures a spell has changed.
void StatusOverlayViewController::refreshStatus() {
    if (!isViewLoaded())
        return;
    for (u32 slot = 0; slot < 4; slot++)
        refreshMemberSlot(slot);
    if (mMoneyLabel)
        mMoneyLabel->setText(KFString::stringWithFormat("%dG", party() ? (int)party()->gold() : 0));
    updatePlayTimeLabel();
}

void StatusOverlayViewController::refreshMemberSlot(u32 slot) {
    KUView* root = view();
    KUButton* button = lookUp<KUButton>(root, KFString::stringWithFormat("combatant%uButton", slot).cString());
    KULabel* status = lookUp<KULabel>(root, KFString::stringWithFormat("combatant%uStatusLabel", slot).cString());
    KUView* spriteParent = root->viewWithObjectID(KFString::stringWithFormat("combatant%uSpriteParentView", slot));
    // A layout lacking either of these views has its slot left alone, the button included.
    if (!status || !spriteParent)
        return;
    // The old sprite goes first: refreshes are frequent and the sprites would otherwise pile up.
    // It also empties the slot of a member who has left.
    spriteParent->removeAllSubviews();
    Combatant* member = activeMember(slot);
    if (!member) {
        if (button) {
            // An empty slot keeps its button, disabled and without a title.
            button->setEnabled(false);
            button->setTitle(KFString(""), 0);
        }
        status->setText(KFString(""));
        return;
    }
    if (button) {
        button->setEnabled(true);
        // A member without a level table stays at level 1 and shows no level.
        bool withoutLevels = member->level() == 1 && member->experienceForNextLevel() < 1;
        button->setTitle(withoutLevels ? member->displayName()
                                       : KFString::stringWithFormat("%s Lv:%d", cstr(member->displayName()), member->level()),
                         0);
    }
    status->setText(KFString::stringWithFormat("H:%d/%d\nM:%d/%d", member->hitPoints(), member->maximumHitPoints(),
                                               member->magicPoints(), member->maximumMagicPoints()));
    showMemberSprite(spriteParent, member);
}

void StatusOverlayViewController::showMemberSprite(KUView* parent, Combatant* member) {
    // The sprite file shares the actor's name with another extension: an actor "hero.xml" leads to
    // "hero.ksprite".
    KFString name = member->actor().stringByDeletingPathExtension("/", ".");
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name.stringByAppendingPathExtension("ksprite"));
    auto sprite = KFRef<Sprite>::adopt(new Sprite(path));
    sprite->setAnimationNamed("walkSouth", -1, false);
    sprite->setOrigin(8, 16);
    parent->addSubview(sprite);
}

// Only the topmost child is looked at. With a target selector standing over the spell list, this
// gives null for the list underneath.
template <class Page> Page* StatusOverlayViewController::topPage() const {
    return dynamic_cast<Page*>(topChildViewController());
}

void StatusOverlayViewController::presentPage(KUViewController* page, const char* mode) {
    // The menu goes straight to the new page's mode, never through "main": two states played
    // at once would end on the first.
    mReplacingPages = true;
    dismissAllViewControllers(true);
    // Lowered again before the new page comes in, so that when this page is closed later its own
    // dismissal does play "main".
    mReplacingPages = false;
    showMode(mode);
    presentViewController(page, true);
}

InventoryViewController* StatusOverlayViewController::openInventory() {
    // Asking again for a page that is already on top returns that page as it stands, without
    // rebuilding it. The other open methods start in the same way.
    if (InventoryViewController* open = topPage<InventoryViewController>())
        return open;
    Inventory* items = party() ? party()->inventory() : nullptr;
    if (!items)
        return nullptr;
    auto page = KFRef<InventoryViewController>::adopt(new InventoryViewController(items));
    page->setDelegate(this);
    page->setParty(party());
    page->setCombatant(mSelectedCombatant);
    page->setUsableItemType(0);
    page->setShowsOrganizeHeader(true);
    // The page is fully set up before it is presented, so its settings are in place when its view
    // first appears.
    presentPage(page, "items");
    // Remembers where the focus should fall once no page is left open.
    mCurrentModeButton = mItemsButton;
    // The local reference ends here, and the pointer returned relies on the presentation keeping
    // the page alive. A caller must not hold it beyond the page's dismissal.
    return page.get();
}

// Without a member there are no spells to list.
SpellListViewController* StatusOverlayViewController::openSpellList(Combatant* combatant) {
    // A list already on top is returned even when it shows another member; the combatant passed in
    // counts only for a new list.
    if (SpellListViewController* open = topPage<SpellListViewController>())
        return open;
    if (!combatant)
        return nullptr;
    auto page = KFRef<SpellListViewController>::adopt(new SpellListViewController(combatant));
    page->setDelegate(this);
    // The party is what lets the list step between members and cast at all; the list refuses both
    // without one.
    page->setParty(party());
    page->setAllowsCombatantSwitching(true);
    page->setUsableSpellTypes(SpellListViewController::kFieldSpells);
    presentPage(page, "magic");
    mCurrentModeButton = mMagicButton;
    return page.get();
}

EquipmentViewController* StatusOverlayViewController::openEquipment(Combatant* combatant) {
    if (EquipmentViewController* open = topPage<EquipmentViewController>())
        return open;
    auto page = KFRef<EquipmentViewController>::adopt(new EquipmentViewController(combatant));
    page->setParty(party());
    presentPage(page, "equip");
    mCurrentModeButton = mEquipmentButton;
    return page.get();
}

CombatantStatusViewController* StatusOverlayViewController::openCombatantStatus(Combatant* combatant) {
    if (CombatantStatusViewController* open = topPage<CombatantStatusViewController>())
        return open;
    auto page = KFRef<CombatantStatusViewController>::adopt(new CombatantStatusViewController(combatant));
    page->setParty(party());
    // Its own state: on "main" the page view is hidden under the party panel.
    presentPage(page, "status");
    // mCurrentModeButton is left as it was: this page is opened from a member's button, not from
    // one of the mode buttons.
    return page.get();
}

OptionsViewController* StatusOverlayViewController::openOptions() {
    if (OptionsViewController* open = topPage<OptionsViewController>())
        return open;
    auto page = KFRef<OptionsViewController>::adopt(new OptionsViewController());
    presentPage(page, "options");
    mCurrentModeButton = mOptionsButton;
    return page.get();
}

QuestLogViewController* StatusOverlayViewController::openQuestLog() {
    if (QuestLogViewController* open = topPage<QuestLogViewController>())
        return open;
    MenuHost* game = MenuHost::currentHost();
    // The page takes its quests by reference, so without a game it is given an empty array.
    KFRef<KFArray> quests = game ? game->quests() : KFRef<KFArray>::adopt(new KFArray());
    auto page = KFRef<QuestLogViewController>::adopt(new QuestLogViewController(*quests));
    presentPage(page, "quests");
    mCurrentModeButton = mLogButton;
    return page.get();
}

BestiaryViewController* StatusOverlayViewController::openBestiary() {
    if (BestiaryViewController* open = topPage<BestiaryViewController>())
        return open;
    auto page = KFRef<BestiaryViewController>::adopt(new BestiaryViewController());
    presentPage(page, "bestiary");
    mCurrentModeButton = mLogButton;
    return page.get();
}

void StatusOverlayViewController::close() {
    // The menu hears the quick save's end: it stays until then (a moment on a quick disk).
    if (mQuickSaveInFlight)
        return;
    // Closing works in two steps: with a page or list open, only that goes and the menu stays;
    // with none, the menu itself is dismissed. A second press of the back button therefore leaves
    // the menu.
    if (childViewControllers()->count() == 0) {
        if (KUViewController* parent = parentViewController())
            parent->dismissViewController(this, true);
        return;
    }
    dismissAllViewControllers(true);
}

void StatusOverlayViewController::willDismissViewController(KUViewController* child, bool animated) {
    // A quit list still unanswered here was cancelled with the cancel key (which does not tell
    // the delegate); swept away by a new page, it leaves the focus to that page.
    if (child == mQuickSaveList)
        mQuickSaveList = nullptr;
    // Has to come before the two resets below, which clear the pointers compared here.
    if ((child == mQuitList || child == mConfirmList) && !mReplacingPages)
        mListLeavingToQuitButton = child;
    // However a quit list goes (answered, or swept away with the pages), it is forgotten.
    if (child == mQuitList)
        mQuitList = nullptr;
    if (child == mConfirmList)
        mConfirmList = nullptr;
    KFArray* children = childViewControllers();
    // The child on its way out still counts at this point, so a count of one means that no other
    // page or list remains. With a second child present the mode stays as it is.
    if (!mReplacingPages && children->count() == 1 && children->objectAtIndex(0) == child)
        showMode("main");
    KUViewController::willDismissViewController(child, animated);
}

void StatusOverlayViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    // The save's outcome is polled here; startQuickSave asks once as well, and after that each
    // update does.
    finishQuickSaveIfDone();
    if (mPageView)
        mPageView->setUserInputEnabled(childViewControllers()->count() > 0);
    updatePlayTimeLabel();
}

// The focus left with the list goes to the menu's first button (or the open page) as the list
// goes; a player who cancelled quitting is still on "Save and Quit" and takes up from there.
void StatusOverlayViewController::didDismissViewController(KUViewController* child, bool animated) {
    KUViewController::didDismissViewController(child, animated);
    // Only a quit list that was cancelled is recorded in this pointer; other children leave the
    // focus to the normal handling.
    if (child != mListLeavingToQuitButton)
        return;
    mListLeavingToQuitButton = nullptr;
    // A further list that has opened meanwhile keeps the focus, and a menu that is not in a window
    // has none to give.
    if (mQuitList || mConfirmList || !mQuitButton || !isViewLoaded() || !view()->window())
        return;
    // The focus is moved only if it is inside the menu or nowhere; a view outside, such as a
    // textbox, keeps it.
    if (containsFirstResponder() || !firstResponder())
        makeFirstResponder(mQuitButton);
}

bool StatusOverlayViewController::becomeFirstResponder() {
    // An open page comes before the buttons. The false returned below says that the menu passed
    // the focus on and kept none for itself.
    if (KUViewController* top = topChildViewController())
        makeFirstResponder(top);
    else if (mCurrentModeButton)
        makeFirstResponder(mCurrentModeButton);
    return false;
}

void StatusOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // A null sender has to be turned away here: a button missing from the layout is null too and
    // would match it below.
    if (!(controlEvents & KUControlEventPerformAction) || !sender)
        return;
    if (sender == mDismissButton) {
        close();
        return;
    }
    if (sender == mHealAllButton) {
        healAll();
        return;
    }
    if (sender == mOpenButton)
        return;
    for (u32 i = 0; i < 4; i++) {
        if (sender == mCombatantButtons[i]) {
            playSound("sfxMenuSelect");
            // The slot is looked up at the moment of the press, so the page shows whoever stands
            // there now. An empty slot opens nothing.
            if (Combatant* member = activeMember(i))
                openCombatantStatus(member);
            return;
        }
    }
    // The press sounds only for the menu's own buttons, so the sender is checked once, before the
    // sound, and then told apart below.
    bool known = sender == mItemsButton || sender == mMagicButton || sender == mEquipmentButton ||
                 sender == mOptionsButton || sender == mLogButton || sender == mQuitButton || sender == mBackButton;
    if (!known)
        return;
    playSound("sfxMenuSelect");
    if (sender == mItemsButton)
        openInventory();
    else if (sender == mMagicButton)
        openSpellList(mSelectedCombatant);
    else if (sender == mEquipmentButton)
        openEquipment(mSelectedCombatant);
    else if (sender == mQuitButton)
        showQuitList();
    else if (sender == mOptionsButton)
        openOptions();
    else if (sender == mLogButton)
        showLogAlert();
    else if (sender == mBackButton)
        close();
}

void StatusOverlayViewController::showLogAlert() {
    auto titles = KFRef<KFArray>::adopt(new KFArray());
    titles->addObject(KFString("Quest Log"));
    titles->addObject(KFString("Bestiary"));
    auto alert = KFRef<KUAlertView>::adopt(
        new KUAlertView(KFString(""), KFString(""), this, KFString(""), titles, false));
    alert->setTag(0);
    alert->setSelectedButtonIndex(alert->cancelButtonIndex());
    alert->show(true, nullptr);
}

void StatusOverlayViewController::willDismissWithButtonIndex(KUAlertView* alert, int index) {
    // The entries follow the cancel button, if there is one: the quest log is 1 and the bestiary 2
    // with it, 0 and 1 without. An index outside these two opens nothing.
    int first = alert->hasCancelButton() ? 1 : 0;
    if (index == first)
        openQuestLog();
    else if (index == first + 1)
        openBestiary();
}

// A choice that opened nothing (cancelled) gives the focus back where the player asked: left
// to the alert's going, it would fall on the mode of the last page opened.
void StatusOverlayViewController::didDismissWithButtonIndex(KUAlertView* alert, int index) {
    // Has to count the same way as willDismissWithButtonIndex, or a choice that did open a page
    // would have its focus taken back to the log button.
    int first = alert->hasCancelButton() ? 1 : 0;
    if (index != first && index != first + 1 && mLogButton && isViewLoaded() && view()->window())
        makeFirstResponder(mLogButton);
}

void StatusOverlayViewController::showQuitList() {
    // Entry 0 saves and entry 1 asks for confirmation; listOverlayDidSelectIndex relies on this
    // order.
    mQuitList = presentList("Save and Quit", "Quick save", "Quit without save");
}

// The list stays alive as long as it is presented; the menu keeps no reference of its own.
ListOverlayViewController* StatusOverlayViewController::presentList(const char* title, const char* first,
                                                                    const char* second) {
    auto entries = KFRef<KFArray>::adopt(new KFArray());
    entries->addObject(KFString(first));
    entries->addObject(KFString(second));
    auto list =
        KFRef<ListOverlayViewController>::adopt(new ListOverlayViewController(KFString(title), *entries));
    list->setDelegate(this);
    // Asked before presenting, because afterwards the new list would be counted too. With another
    // child already there the page view is in sight and the mode is left alone.
    if (childViewControllers()->count() == 0)
        showPageViewOverMainList();
    presentViewController(list, true);
    // If the presentation did not take, nothing holds the list once this function ends. Null is
    // returned then, so that the menu does not store a pointer to a destroyed list.
    return list->parentViewController() == this ? list.get() : nullptr;
}

// The lists lie in the page view, which the main list's state hides once a page or list has
// gone: without this a list opened after one would take the keys unseen. The state is the main
// list's with the page view shown, made on first use.
void StatusOverlayViewController::showPageViewOverMainList() {
    KUAnimator* states = animator();
    if (!states || !mPageView || !states->hasState(KFString("main")))
        return;
    KFString mode(kListOverMainMode);
    if (!states->hasState(mode)) {
        // The change is made to a copy, so the "main" state itself goes on hiding the page view
        // when no list is open.
        states->copyState(mode, KFString("main"), states);
        states->setAlpha(mode, mPageView, 1.0f);
    }
    showMode(kListOverMainMode);
}

namespace {

// The game ends, saved first or not; nothing without one.
void quitGame(bool saveFirst) {
    if (MenuHost* game = MenuHost::currentHost())
        game->requestQuit(saveFirst);
}

// The quick save's outcome; a game gone meanwhile has nothing more to save.
s32 quickSaveOutcome() {
    MenuHost* game = MenuHost::currentHost();
    // No game counts as a finished save; otherwise the menu would wait for an outcome that cannot
    // come.
    return game ? game->saveAndQuitOutcome() : MenuHost::SaveAndQuitLanded;
}

} // namespace

void StatusOverlayViewController::listOverlayDidSelectIndex(ListOverlayViewController* list, s32 entryIndex) {
    if (!list)
        return;
    if (list == mQuitList) {
        // Cleared before the list goes: willDismissViewController and listOverlayDidCancel would
        // otherwise take the answered list for a cancelled one and send the focus to the quit
        // button.
        mQuitList = nullptr;
        if (entryIndex == 0) {
            // Returns without closing the list, which stays up until finishQuickSaveIfDone cancels
            // it.
            startQuickSave(list);
            return;
        }
        // The confirmation is presented while the first list is still a child. The other way
        // round, the last child would be going, "main" would play and the page view would be
        // hidden under the new list.
        mConfirmList = presentList("Progress will be lost!", "Quit without save", "Cancel");
        list->cancel();
    } else if (list == mConfirmList) {
        mConfirmList = nullptr;
        // Entry 0 quits without saving. The other entry is "Cancel", which is noted as a cancelled
        // list so that the focus returns to the quit button.
        if (entryIndex == 0)
            quitGame(false);
        else
            mListLeavingToQuitButton = list;
        list->cancel();
    }
}

// The list stays, the game drawn on, while the disk takes the save: a slow disk freezes nothing.
void StatusOverlayViewController::startQuickSave(ListOverlayViewController* list) {
    // The list and the flag are set before the save is started, because the check that follows at
    // once reads both.
    mQuickSaveList = list;
    mQuickSaveInFlight = true;
    if (MenuHost* game = MenuHost::currentHost())
        game->startSaveAndQuit();
    // A save that is already over, or a menu without a game, is settled here instead of at the
    // next update.
    finishQuickSaveIfDone();
}

// A save the store refused leaves the player here, told so ("Not saved!"), to try again or to
// quit without it: everything since the last save would be lost.
void StatusOverlayViewController::finishQuickSaveIfDone() {
    if (!mQuickSaveInFlight)
        return;
    s32 outcome = quickSaveOutcome();
    if (outcome == MenuHost::SaveAndQuitInFlight)
        return;
    // The flag is lowered and the list taken out of its member before anything is presented or
    // cancelled below, so calls coming back from those steps find the save already settled. It
    // also makes sure that one outcome is handled once.
    mQuickSaveInFlight = false;
    ListOverlayViewController* chosenFrom = mQuickSaveList;
    mQuickSaveList = nullptr;
    if (outcome == MenuHost::SaveAndQuitFailed) {
        // The list is the one report of the failure: the file system's alert would come over
        // it and take the key meant for "Retry".
        if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
            application->saveFailureAsked();
        // A save that can never be written (a table of the game's that did not load) says why.
        MenuHost* game = MenuHost::currentHost();
        KFString reason = game ? game->notSavedReason() : KFString("");
        // Stored as mQuitList, so the answers follow the first list's path: "Retry" is entry 0 and
        // starts the save again, "Quit without save" is entry 1 and leads to the confirmation.
        mQuitList = presentList(reason.length() > 0 ? reason.cString() : "Not saved!", "Retry", "Quit without save");
    }
    // The old list goes last, after a failure's new list is in place, so the page view stays in
    // sight between the two. After a successful save this is the only step left.
    if (chosenFrom)
        chosenFrom->cancel();
}

void StatusOverlayViewController::listOverlayDidCancel(ListOverlayViewController* list) {
    if (list && list == mQuickSaveList)
        mQuickSaveList = nullptr;
    // As in willDismissViewController, the cancelled list is noted before the pointers it is
    // compared with are cleared.
    if (list && (list == mQuitList || list == mConfirmList))
        mListLeavingToQuitButton = list;
    if (list == mQuitList)
        mQuitList = nullptr;
    if (list == mConfirmList)
        mConfirmList = nullptr;
}

void StatusOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    if (isKeyForAction(keyCode, KFString("negative"))) {
        // The cancel key acts as the back button does, and only while that button takes input. The
        // key is used up in either case.
        if (mBackButton && mBackButton->isUserInputEnabled()) {
            playSound("sfxMenuSelect");
            close();
        }
        return;
    }
    moveFocusBetweenGroups(keyCode);
}

void StatusOverlayViewController::moveFocusBetweenGroups(u32 keyCode) {
    KUView* focused = dynamic_cast<KUView*>(firstResponder());
    KUView* group = focused ? focused->superview() : nullptr;
    if (!group)
        return;
    // The name of the focused view's parent tells which group the focus is in. Down leads from the
    // mode buttons to the first member, up from the members to the items button; other keys and
    // groups change nothing.
    if (isKeyForAction(keyCode, KFString("down")) && group->name().isEqualToCString("modeSelectorView")) {
        if (mCombatantButtons[0])
            makeFirstResponder(mCombatantButtons[0]);
    } else if (isKeyForAction(keyCode, KFString("up")) && group->name().isEqualToCString("statusView")) {
        if (mItemsButton)
            makeFirstResponder(mItemsButton);
    }
}

TextboxOverlayViewController* StatusOverlayViewController::castSpellInField(Spell* spell, Combatant* caster,
                                                                          Combatant* target,
                                                                          TextboxOverlayViewController* textbox) {
    // The player's own cast that would mend nothing says so rather than only sounding refused.
    if (!castInField(spell, caster, target, &textbox) && spell && target) {
        // castInField has already played the refusal sound, so an empty reason adds nothing more.
        KFString why = spell->vainReasonFor(target);
        if (why.length() > 0)
            textbox = showMessage(why, textbox);
    }
    return textbox;
}

bool StatusOverlayViewController::castInField(Spell* spell, Combatant* caster, Combatant* target,
                                              TextboxOverlayViewController** textbox) {
    // Keeps the menu alive to the end, since the refresh below needs it even if the cast led to
    // its dismissal.
    KFRef<StatusOverlayViewController> self(this);
    bool cast = false;
    // Only a cast on one target can be refused here; a null target means everyone and is not
    // tested.
    if (target && !spell->isUsableOn(target)) {
        playSound("sfxMenuInvalid");
    } else {
        cast = true;
        // In a chain of casts the first one sounds; an open textbox shows that an earlier cast has
        // been heard already.
        if (!*textbox)
            playSound("sfxCast");
        KFString message = KFString::stringWithFormat("%s cast %s on %s!", cstr(caster->displayName()),
                                                      cstr(spell->name()),
                                                      target ? cstr(target->displayName()) : "everyone");
        // Special spells are cast on the caster, whatever the target, and write no message here,
        // so *textbox stays as it was.
        if (spell->type() & SpellTypeSpecial) {
            caster->castSpell(spell, caster, true);
        } else {
            // Without a target, the party's own list (its storage shared): everyone in it.
            auto targets = KFRef<KFArray>::adopt(target || !party() ? new KFArray()
                                                                     : new KFArray(party()->activeCombatants()));
            if (target)
                targets->addObject(target);
            for (u32 i = 0; i < targets->count(); i++) {
                Combatant* each = static_cast<Combatant*>(targets->objectAtIndex(i));
                // One cast over four members calls castSpell four times, with the last argument
                // true for the first member and false for the other three.
                BattleResult result = caster->castSpell(spell, each, i == 0);
                // Members on whom nothing changed get no line, so a cast without any effect shows
                // its headline alone.
                if (changedAnything(result))
                    message = message.stringByAppendingString(resultLines(each, result));
            }
            *textbox = showMessage(message, *textbox);
        }
    }
    // Runs after a refusal too. The value returned below tells healMember whether its pass
    // achieved a cast.
    updateTextboxImageSet();
    refreshStatus();
    return cast;
}

void StatusOverlayViewController::healAll() {
    Party* shared = party();
    // Handed by address through each member's healing, so the whole round reports in one textbox.
    TextboxOverlayViewController* textbox = nullptr;
    for (u32 i = 0; shared && i < shared->activeCombatants().count(); i++) {
        Combatant* member = static_cast<Combatant*>(shared->activeCombatants().objectAtIndex(i));
        if (member)
            healMember(member, &textbox);
    }
    // No textbox means that no cast had anything to report, and the button answers with the
    // refusal sound.
    if (!textbox)
        playSound("sfxMenuInvalid");
}

bool StatusOverlayViewController::healMember(Combatant* member, TextboxOverlayViewController** textbox) {
    SpellLibrary* library = SpellLibrary::sharedLibrary();
    if (!library)
        return false;
    // Poison is treated before the hit points. party() is used without a test from here on,
    // because healAll comes here only when there is one.
    if (member->status() & kPoisonBit) {
        Spell* antidote = library->spellForKey(KFString("antidote"));
        // The caster need not be the patient: any member the party names as best may cast, and
        // null means that no one can.
        if (Combatant* caster = antidote ? party()->bestCasterForSpell(antidote) : nullptr)
            castInField(antidote, caster, member, textbox);
    }
    // A pass that casts nothing, or raises no hit points (a heal of no power and no cost),
    // ends the passes: otherwise such a spell would be cast for ever.
    while (member->hitPoints() < member->maximumHitPoints()) {
        s32 before = member->hitPoints();
        bool castAny = false;
        for (const char* key : kHealingSpells) {
            Spell* spell = library->spellForKey(KFString(key));
            // The caster is chosen anew for each spell, since the cast before may have used up
            // someone's points.
            Combatant* caster = spell ? party()->bestCasterForSpell(spell) : nullptr;
            if (caster && castInField(spell, caster, member, textbox))
                castAny = true;
        }
        // A member at 40 of 100 who ends a pass at 70 gets another pass; one still at 40 does not,
        // even though something was cast. Each further pass therefore starts from a higher figure
        // than the last, and the loop comes to an end.
        if (!castAny || member->hitPoints() <= before)
            break;
    }
    return true;
}

void StatusOverlayViewController::spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) {
    if (!list || !spell)
        return;
    // Holds the list through the cast, because it is still needed for the refresh at the end.
    KFRef<SpellListViewController> held(list);
    Combatant* caster = list->combatant();
    // A spell that needs no target is cast with null, which castInField reads as the whole active
    // party. One that needs a target and has none yet goes to the selector, and combatantSelected
    // finishes the cast.
    if (caster && (target || !spell->needsTarget()))
        castSpellInField(spell, caster, target, nullptr);
    else if (caster)
        chooseTargetForSpell(spell, caster);
    // Only the labels are renewed, so the player's place in the list is kept.
    list->refresh(false);
}

void StatusOverlayViewController::chooseTargetForSpell(Spell* spell, Combatant* caster) {
    auto members = KFRef<KFArray>::adopt(new KFArray());
    if (party())
        *members = party()->activeCombatants();
    auto info = KFRef<KFDictionary>::adopt(new KFDictionary());
    // These two keys have to match those read in combatantSelected. The caster travels along with
    // the spell, so the cast does not depend on which member the list shows when the target is
    // picked.
    info->setObjectForKey(spell, KFString("spell"));
    info->setObjectForKey(caster, KFString("sourceCombatant"));
    auto selector = KFRef<CombatantSelectorViewController>::adopt(
        new CombatantSelectorViewController(*members, nullptr, false, false));
    selector->setShowsStats(true);
    selector->setUserInfo(info);
    info = nullptr;
    selector->setDelegate(this);
    presentViewController(selector, true);
}

void StatusOverlayViewController::itemEquipped(InventoryViewController*, Item*, Combatant*) {
    openEquipment(mSelectedCombatant);
}

void StatusOverlayViewController::itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) {
    // As in castInField, the menu has to live until the refresh and the reload at the end.
    KFRef<StatusOverlayViewController> self(this);
    Spell* spell = item ? item->spell() : nullptr;
    Combatant* user = inventory ? inventory->combatant() : nullptr;
    // The ordinary case: the item's spell works on the target. What fails this test is either a
    // special spell that explains its own refusal or an item that would do nothing.
    if (spell && user && target && spell->isUsableOn(target)) {
        // The name is read first: the last of the item leaves the inventory with the use.
        KFString message = KFString::stringWithFormat("Used %s on %s!", cstr(item->name()), cstr(target->displayName()));
        BattleResult result = user->useItem(item, target);
        // A use that changed nothing opens no textbox.
        if (changedAnything(result))
            showMessage(message.stringByAppendingString(resultLines(target, result)), nullptr);
    } else if (spell && user && refusesWithReason(spell)) {
        // The exit and the warp know why they cannot be cast here and say it; a refused cast
        // keeps its item.
        playSound("sfxMenuInvalid");
        user->useItem(item, target);
    } else {
        playSound("sfxMenuInvalid");
        // Without a spell or a user there is no reason to ask for, and the refusal is left at the
        // sound.
        KFString why = spell && user ? spell->vainReasonFor(target) : KFString();
        if (why.length() > 0)
            showMessage(why, nullptr);
    }
    updateTextboxImageSet();
    refreshStatus();
    // The item may be used up by now, so the inventory reads its rows again, after refusals as
    // well.
    if (inventory)
        inventory->reloadItems();
}

void StatusOverlayViewController::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    KFDictionary* info = dynamic_cast<KFDictionary*>(selector->userInfo());
    // No combatant means that the selector was cancelled: nothing is cast and the page underneath
    // stays.
    if (!combatant || !info)
        return;
    Spell* spell = dynamic_cast<Spell*>(info->objectForKey("spell"));
    Combatant* caster = dynamic_cast<Combatant*>(info->objectForKey("sourceCombatant"));
    if (spell && caster)
        castSpellInField(spell, caster, combatant, nullptr);
}

KFString StatusOverlayViewController::className() const {
    return "StatusOverlayViewController";
}

// The pages and lists still leaving must not report to a menu that is gone.
void StatusOverlayViewController::forgetChildren() {
    KFArray* children = childViewControllers();
    for (u32 i = 0; children && i < children->count(); i++) {
        KFObject* child = children->objectAtIndex(i);
        if (auto* inventory = dynamic_cast<InventoryViewController*>(child)) {
            // Only a delegate that is this menu is cleared, so a child reporting to another object
            // keeps its own.
            if (inventory->delegate() == this)
                inventory->setDelegate(nullptr);
        } else if (auto* spells = dynamic_cast<SpellListViewController*>(child)) {
            if (spells->delegate() == this)
                spells->setDelegate(nullptr);
        } else if (auto* list = dynamic_cast<ListOverlayViewController*>(child)) {
            if (list->delegate() == this)
                list->setDelegate(nullptr);
        } else if (auto* selector = dynamic_cast<CombatantSelectorViewController*>(child)) {
            if (selector->delegate() == this)
                selector->setDelegate(nullptr);
        }
    }
}

StatusOverlayViewController::~StatusOverlayViewController() {
    // Done first, while the menu is still whole and its list of children can still be read.
    forgetChildren();
}
