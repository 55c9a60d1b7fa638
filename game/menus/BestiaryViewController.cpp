/*
 * Builds one combatant for each name listed under the current story, then serves them to a table
 * in which row n is entry n of mCombatants. The constructor does the loading, so the list and the
 * defeat count are ready before viewDidLoad() attaches the table. A row's action arrives in
 * performAction() and goes to openEntry(), which presents the entry page for a kind already met.
 * mDismissing is raised by the "negative" key and blocks further keys and row openings while the
 * screen leaves.
 */
#include "game/menus/BestiaryViewController.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/menus/BestiaryCell.h"
#include "game/menus/BestiaryCombatantViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {
const float kRowHeight = 20;

void playSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

KFString currentStory() {
    GameVariables* variables = GameVariables::sharedGameVariables();
    return variables ? variables->story() : KFString("");
}
} // namespace

BestiaryViewController::BestiaryViewController()
    : KUViewController(KFString("Bestiary")), mDefeatedKindCount(0), mDismissButton(nullptr), mHeaderLabel(nullptr),
      mTableView(nullptr), mDismissing(false) {
    // Runs after the initialisers, since loading adds to mDefeatedKindCount, which must already be
    // 0.
    loadCombatants();
}

// A missing file, "stories" entry or story leaves the list empty; names that are not strings
// are passed over.
void BestiaryViewController::loadCombatants() {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    auto bestiary = KFRef<KFDictionary>::adopt(
        dictionaryWithPropertyListFile(environment->pathForResource(KFString("Bestiary.plist")), false));
    if (!bestiary)
        return;
    KFObject* stories = bestiary->objectForKey("stories");
    // The type is checked before each static_cast, which does no checking itself; a property list
    // can hold another type under the same key.
    KFObject* names = stories && stories->objectType() == KFObjectTypeDictionary
                          ? static_cast<KFDictionary*>(stories)->objectForKey(currentStory())
                          : nullptr;
    if (names && names->objectType() == KFObjectTypeArray) {
        const KFArray* list = static_cast<const KFArray*>(names);
        for (u32 i = 0; i < list->count(); i++) {
            KFObject* name = list->objectAtIndex(i);
            if (!name || name->objectType() != KFObjectTypeString)
                continue;
            // A name "Wolf" reads "EnemyWolf.plist".
            KFString file = KFString::stringWithFormat("Enemy%s.plist", static_cast<KFString*>(name)->cString());
            // adopt() takes over the reference that new created. The array keeps the kind alive
            // after this local one ends, which the cells rely on because they do not retain it.
            auto kind = KFRef<Combatant>::adopt(new Combatant(environment->pathForResource(file)));
            mCombatants.addObject(kind);
            // Counts kinds, not kills: a kind slain 12 times adds 1.
            if (kind->defeatCount() > 0)
                mDefeatedKindCount++;
        }
    }
}

u32 BestiaryViewController::defeatedPercentage() const {
    u32 kinds = mCombatants.count();
    // Multiplying before dividing keeps the fraction: 7 of 9 gives 700 / 9 = 77, where 7 / 9 would
    // be 0. The result rounds down, so 199 of 200 shows 99 and 100 means that every kind was
    // defeated. The test for 0 avoids dividing by an empty list.
    return kinds == 0 ? 0 : (u32)mDefeatedKindCount * 100u / kinds;
}

void BestiaryViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    mDismissButton = dynamic_cast<KUButton*>(view()->viewWithObjectID("dismissButton"));
    mTableView = dynamic_cast<KUTableView*>(view()->viewWithObjectID("combatantsTableView"));
    mHeaderLabel = dynamic_cast<KULabel*>(view()->viewWithObjectID("headerLabel"));
    if (mTableView) {
        // The data source and delegate go in before the reload, which needs them to ask for rows
        // and sizes.
        mTableView->setDataSource(this);
        mTableView->setDelegate(this);
        mTableView->reloadData(true);
        mTableView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    }
    // The text is set once per load of the view, from counts taken in the constructor.
    if (mHeaderLabel)
        mHeaderLabel->setText(KFString::stringWithFormat("Enemies Defeated - %u%%", defeatedPercentage()));
}

void BestiaryViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    if (!usesControllerInterface())
        return;
    if (mTableView)
        mTableView->setUserInputEnabled(true);
    mDismissing = false;
}

bool BestiaryViewController::becomeFirstResponder() {
    // Focus is handed to the table, so that it gets the keys first, and the answer is false
    // because this controller does not take it itself.
    if (mTableView)
        makeFirstResponder(mTableView);
    return false;
}

s32 BestiaryViewController::numberOfRows(KUTableView*) {
    return (s32)mCombatants.count();
}

s32 BestiaryViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float BestiaryViewController::heightOfRow(KUTableView*, s32) {
    return kRowHeight;
}

float BestiaryViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* BestiaryViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    BestiaryCell* cell = dynamic_cast<BestiaryCell*>(table->dequeueReusableCellWithIdentifier(KFString("BestiaryCell")));
    if (!cell)
        cell = new BestiaryCell(table);
    // Rows count from 0 but are numbered from 1, so row 0 reads "01". A reused cell still carries
    // its former row's values, so both setters must be called each time.
    cell->setIndex(coordinate.row + 1);
    // The sign is tested before the cast, as a negative row would become a huge unsigned number. A
    // row outside the list gets a null combatant and shows question marks.
    cell->setCombatant(coordinate.row >= 0 && (u32)coordinate.row < mCombatants.count()
                           ? static_cast<Combatant*>(mCombatants.objectAtIndex((u32)coordinate.row))
                           : nullptr);
    return cell;
}

void BestiaryViewController::performAction(KFObject* sender, u32 controlEvents) {
    if (!(controlEvents & KUControlEventPerformAction) || !sender)
        return;
    if (sender == mDismissButton) {
        playSound("sfxMenuSelect");
        dismiss(true);
        return;
    }
    KUView* view = dynamic_cast<KUView*>(sender);
    // A sender directly inside the table is taken as a row; openEntry() then checks that it really
    // is a BestiaryCell.
    if (view && mTableView && view->superview() == mTableView && !mDismissing)
        openEntry(sender);
}

void BestiaryViewController::openEntry(KFObject* sender) {
    BestiaryCell* cell = dynamic_cast<BestiaryCell*>(sender);
    Combatant* kind = cell ? cell->combatant() : nullptr;
    // A sender of another class, a cell without a combatant and a kind never met all end here with
    // the refusal sound.
    if (!kind || kind->encounterCount() <= 0) {
        playSound("sfxMenuInvalid");
        return;
    }
    auto entry = KFRef<BestiaryCombatantViewController>::adopt(new BestiaryCombatantViewController());
    // The page holds a list of its own: this screen may go before it.
    auto list = KFRef<KFArray>::adopt(new KFArray(mCombatants));
    // The list goes in first: the entry page does not retain its combatant and relies on this list
    // to keep it alive.
    entry->setCombatants(list);
    entry->setCombatant(kind);
    presentViewController(entry, true);
}

void BestiaryViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (mDismissing)
        return;
    if (!isKeyForAction(keyCode, KFString("negative"))) {
        KUViewController::keyDown(keyCode, modifierFlags);
        return;
    }
    playSound("sfxMenuSelect");
    // Raised before the animated dismissal starts, so a repeated key press cannot ask the parent
    // to dismiss this screen twice.
    mDismissing = true;
    if (KUViewController* parent = parentViewController())
        parent->dismissViewController(this, true);
}

KFString BestiaryViewController::className() const {
    return "BestiaryViewController";
}

BestiaryViewController::~BestiaryViewController() = default;
