#include "game/rules/Battle.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFSettings.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/BattleField.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/BattleSleepCommand.h"
#include "game/rules/BattleTextCommand.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/RandomSource.h"
#include "game/rules/ReusedList.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUViewController.h"

namespace {

const float kIntroductionSeconds = 4.0f;
const float kShortLineSeconds = 2.0f;
// Enemies beyond the party's count plus this many wait for a later round.
const u32 kExtraEnemyTurns = 3;

u32 gNextBattleID = 1;

// The live battles, and the copy handed to walkers. The copy is rebuilt whenever the list
// changes, never changed in place, so a walker's holder keeps the battles it was given;
// a walker that changes the list it holds changes the count, and the next walker gets a fresh one.
KFArray& liveBattles() {
    static KFArray list;
    return list;
}

// With no battle the walkers share one empty list, made with the process, so the frames
// outside a battle cost nothing.
KFArray& noBattles() {
    static KFArray none;
    return none;
}

KFRef<KFArray>& publishedBattles() {
    static KFRef<KFArray> published(&noBattles());
    return published;
}

void fillWithCopy(KFArray* list, const KFArray& array) {
    for (u32 i = 0; i < array.count(); i++) {
        list->addObject(array.objectAtIndex(i));
    }
}

KFRef<KFArray> copyOf(const KFArray& array) {
    auto copy = KFRef<KFArray>::adopt(new KFArray(array.count()));
    fillWithCopy(copy.get(), array);
    return copy;
}

void publishLiveBattles() {
    const KFArray& live = liveBattles();
    if (live.count() > 0) {
        publishedBattles() = copyOf(live);
    } else {
        emptyList(&noBattles());
        publishedBattles() = &noBattles();
    }
}

} // namespace

Battle::Battle()
    : mStageTarget(0), mStageCount(0),
      mCombatants(KFRef<BattleCombatants>::adopt(new BattleCombatants(this))),
      mCommandHandler(KFRef<BattleCommandHandler>::adopt(new BattleCommandHandler(this, nullptr))),
      mFieldController(nullptr), mViewController(nullptr), mBattleID(0), mState(BattleStateIdle),
      mInescapable(false), mExperience(0), mGold(0) {}

KFRef<KFArray> Battle::allBattles() {
    if (publishedBattles()->count() != liveBattles().count()) {
        publishLiveBattles();
    }
    return publishedBattles();
}

u32 Battle::nextBattleID() {
    return gNextBattleID;
}

void Battle::setInescapable(bool inescapable) {
    mInescapable = inescapable;
}

bool Battle::isInescapable() const {
    if (mInescapable) {
        return true;
    }
    const KFArray& enemies = mCombatants->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        if (static_cast<Combatant*>(enemies.objectAtIndex(i))->isInescapable()) {
            return true;
        }
    }
    return false;
}

bool Battle::hasStarted() const {
    return mBattleID != 0;
}

void Battle::addExperience(s32 amount) {
    mExperience += amount;
}

void Battle::setExperience(s64 amount) {
    mExperience = amount;
}

s64 Battle::experience() const {
    return mExperience;
}

void Battle::addGold(s32 amount) {
    mGold += amount;
}

void Battle::setGold(s64 amount) {
    mGold = amount;
}

s64 Battle::gold() const {
    return mGold;
}

void Battle::addItem(Item* item) {
    if (item) {
        mItems.addObject(item);
    }
}

void Battle::removeAllItems() {
    mItems.removeAllObjects();
}

KFRef<KFArray> Battle::items() const {
    // A value copy would share the list's storage; the caller gets elements of its own.
    return copyOf(mItems);
}

void Battle::setViewController(BattleScreen* controller) {
    if (mViewController) {
        mCombatants->removeListener(mViewController);
        mCommandHandler->setViewController(nullptr);
    }
    mViewController = controller;
    if (controller) {
        mCombatants->addListener(controller);
        mCommandHandler->setViewController(controller);
    }
}

void Battle::setFieldController(BattleField* field) {
    if (field == mFieldController) {
        return;
    }
    mFieldController = field;
}

void Battle::start() {
    if (hasStarted()) {
        return;
    }
    mBattleID = gNextBattleID++;
    liveBattles().addObject(this);
    publishLiveBattles();
    mState = BattleStateRoundPending;
    // The first party input waits for the end of the introduction.
    mStageTarget = 1;
    mStageCount = 0;
}

void Battle::showIntroduction() {
    const KFArray& enemies = mCombatants->enemies();
    if (enemies.count() == 0) {
        // Nobody to fight: the battle is won as it opens.
        mCommandHandler->addCommand(
            KFRef<BattleCommand>::adopt(new BattleDismissCommand(mCommandHandler, BattleOutcomeWon)));
        return;
    }
    mCommandHandler->addCommand(KFRef<BattleTextCommand>::adopt(
        new BattleTextCommand(mCommandHandler, introductionLine(enemies), kIntroductionSeconds)));
    if (KFSettings::sharedSettings()->boolForKey("cheatAutoBattle")) {
        auto victory = KFRef<BattleFinishCommand>::adopt(new BattleFinishCommand(mCommandHandler, 0));
        victory->setSmash(true);
        mCommandHandler->addCommand(victory);
    }
}

namespace {

// "a Cave Bat", "an Imp": a name as one of a group.
std::string nameWithArticle(const KFString& name) {
    std::string text = name.cString() ? name.cString() : "";
    bool vowel = !text.empty() && std::strchr("AEIOUaeiou", text[0]) != nullptr;
    return (vowel ? "an " : "a ") + text;
}

// Every enemy, those of one name together in the order the names came: "A Cave Bat and a Grey
// Wolf draw near!" The enemies' own lines speak of one kind only.
KFString mixedKindsIntroduction(const KFArray& enemies) {
    std::vector<std::string> kinds;
    std::vector<std::vector<std::string>> names;
    for (u32 i = 0; i < enemies.count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(enemies.objectAtIndex(i));
        std::string kind = enemy->displayName().cString() ? enemy->displayName().cString() : "";
        size_t at = std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
        if (at == kinds.size()) {
            kinds.push_back(kind);
            names.emplace_back();
        }
        names[at].push_back(nameWithArticle(enemy->displayName()));
    }
    std::string line;
    size_t said = 0;
    for (const std::vector<std::string>& group : names) {
        for (const std::string& name : group) {
            said++;
            line += said == 1 ? "" : (said == enemies.count() ? " and " : ", ");
            line += name;
        }
    }
    line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    return KFString((line + " draw near!").c_str());
}

} // namespace

// The first enemy's line, or, when more of its kind come with it, a line that counts them:
// "A slime oozes closer!" over two slimes would tell the player one. Enemies the player sees
// under more than one name are all named.
KFString Battle::introductionLine(const KFArray& enemies) {
    Combatant* first = static_cast<Combatant*>(enemies.objectAtIndex(0));
    KFString kind = first->identifier();
    s32 count = 0;
    for (u32 i = 0; i < enemies.count(); i++) {
        if (static_cast<Combatant*>(enemies.objectAtIndex(i))->identifier().isEqualToString(kind)) {
            count++;
        }
    }
    KFString name = first->displayName();
    for (u32 i = 1; i < enemies.count(); i++) {
        if (!static_cast<Combatant*>(enemies.objectAtIndex(i))->displayName().isEqualToString(name)) {
            return mixedKindsIntroduction(enemies);
        }
    }
    if (count < 2) {
        return first->introductionText().stringByReplacingOccurrencesOfString("$sourceName", name);
    }
    if (first->groupIntroductionText().length() == 0) {
        return KFString::stringWithFormat("%s and %d more draw near!", name.cString(), count - 1);
    }
    return first->groupIntroductionText()
        .stringByReplacingOccurrencesOfString("$sourceName", name)
        .stringByReplacingOccurrencesOfString("$count", KFString::stringWithFormat("%d", count));
}

void Battle::partyInputDone() {
    mStageCount++;
}

void Battle::update(float dt) {
    // The round's judgement may end the battle and drop the live list's reference.
    KFRef<Battle> hold(this);
    if (mFieldController) {
        mFieldController->update(dt);
    }
    mCommandHandler->update(dt);
    switch (mState) {
    case BattleStateRoundPending:
        proceedFromRoundPending();
        break;
    case BattleStatePartyInput:
        proceedFromPartyInput();
        break;
    case BattleStateRoundOver:
        if (mStageCount >= mStageTarget) {
            judgeRound();
        }
        break;
    case BattleStateIdle:
    case BattleStateRoundRunning:
        break;
    }
}

void Battle::end() {
    if (mFieldController) {
        mFieldController->removeEnemyViews();
    }
    if (!liveBattles().containsObject(this)) {
        return;
    }
    // Leaving the lists may drop the last reference: nothing of this battle is touched after.
    KFRef<Battle> hold(this);
    liveBattles().removeObject(this);
    if (liveBattles().count() == 0) {
        // An empty list keeps no storage.
        liveBattles() = KFArray();
    }
    publishLiveBattles();
}

bool Battle::isOnScreen() const {
    return mViewController && mViewController->battle() == this;
}

void Battle::proceedFromRoundPending() {
    if (mStageCount < mStageTarget) {
        return;
    }
    // The state comes first: a round started from here runs in it.
    mState = BattleStatePartyInput;
    mStageTarget = 1;
    mStageCount = 0;
    if (isOnScreen() && !mViewController->beginNextMemberInput()) {
        startRound();
    }
}

void Battle::proceedFromPartyInput() {
    if (mStageCount < mStageTarget) {
        return;
    }
    mState = BattleStateRoundRunning;
    mStageTarget = 0;
    mStageCount = 0;
    startRound();
    if (isOnScreen()) {
        mViewController->endPartyInput();
    }
}

void Battle::judgeRound() {
    // The defeat's cue may close the screen and end this battle, which drops the live list's
    // reference: it is held until the judgement is done.
    KFRef<Battle> hold(this);
    bool endsNow = false;
    if (mCombatants->isPartyDefeated()) {
        ScriptCaller* scripts = mViewController ? mViewController->scriptHandler() : nullptr;
        KFRef<KUViewController> screen = mViewController ? mViewController->screenController() : nullptr;
        bool scripted = scripts && scripts->callFunctionForCue("onDefeat", false, nullptr, false);
        if (scripted && mViewController) {
            mViewController->dismiss(true);
        } else if (scripted) {
            // The cue took the screen away itself; the battle ends with it.
            endsNow = true;
        } else if (isOnScreen()) {
            mViewController->finishBattle();
        } else {
            endsNow = true;
        }
        screen.reset();
        mState = BattleStateIdle;
    } else if (mCombatants->areEnemiesDefeated()) {
        if (isOnScreen()) {
            mViewController->finishBattle();
        } else {
            endsNow = true;
        }
        mState = BattleStateIdle;
    } else {
        if (isOnScreen()) {
            mViewController->highlightMember(nullptr);
        }
        mState = BattleStateRoundPending;
    }
    mStageTarget = 0;
    mStageCount = 0;
    removeDefendingBits();
    if (endsNow) {
        end();
    }
}

void Battle::removeDefendingBits() {
    const KFArray& everybody = mCombatants->allCombatants();
    for (u32 i = 0; i < everybody.count(); i++) {
        static_cast<Combatant*>(everybody.objectAtIndex(i))->removeStatus(StatusDefend);
    }
}

// Round start.

void Battle::startRound() {
    mCombatants->clearTurnList();
    appendLivingPartyMembersToTurnList();
    appendShuffledEnemiesToTurnList();
    nextTurn();
}

void Battle::appendLivingPartyMembersToTurnList() {
    KFRef<KFArray> members = reusedList(mRoundMembers);
    fillWithCopy(members.get(), mCombatants->partyMembers());
    for (u32 i = 0; i < members->count(); i++) {
        Combatant* member = static_cast<Combatant*>(members->objectAtIndex(i));
        if (member->hitPoints() <= 0) {
            continue;
        }
        mCombatants->addToTurnList(member);
        // A defend takes effect before anybody acts.
        if (BattleCommand* command = dynamic_cast<BattleCommand*>(member->battleCommand())) {
            if (!command->sourceCombatant()) {
                command->setSourceCombatant(member);
            }
            command->prepare();
        }
    }
    // Kept for the next round, not holding anybody until then.
    emptyList(members.get());
}

void Battle::appendShuffledEnemiesToTurnList() {
    KFRef<KFArray> left = reusedList(mRoundEnemiesLeft);
    fillWithCopy(left.get(), mCombatants->enemies());
    KFRef<KFArray> shuffled = reusedList(mRoundEnemiesShuffled);
    while (left->count() > 0) {
        u32 index = RandomSource::pick(left->count());
        shuffled->addObject(left->objectAtIndex(index));
        left->removeObjectAtIndex(index);
    }
    u32 limit = mCombatants->partyMembers().count() + kExtraEnemyTurns;
    if (shuffled->count() < limit) {
        limit = shuffled->count();
    }
    u32 appended = 0;
    for (u32 i = 0; i < shuffled->count() && appended < limit; i++) {
        Combatant* enemy = static_cast<Combatant*>(shuffled->objectAtIndex(i));
        if (enemy->isAlive()) {
            mCombatants->addToTurnList(enemy);
            appended++;
        }
    }
    emptyList(shuffled.get());
}

// Next turn.

Combatant* Battle::nextActingCombatant() const {
    const KFArray& turns = mCombatants->turnList();
    Combatant* found = nullptr;
    for (u32 i = 0; i < turns.count(); i++) {
        Combatant* candidate = static_cast<Combatant*>(turns.objectAtIndex(i));
        // Strictly greater: ties go to the earlier entry.
        if (candidate->isAlive() && (!found || candidate->agility() > found->agility())) {
            found = candidate;
        }
    }
    return found;
}

bool Battle::nextTurn() {
    Combatant* actor = nextActingCombatant();
    if (!actor) {
        if (mState == BattleStateRoundPending) {
            mStageCount++;
        } else {
            mState = BattleStateRoundOver;
            mStageTarget = 0;
            mStageCount = 0;
        }
        return false;
    }
    // An enemy's cue chooses its command, and may end this battle, which would free its command
    // handler with it: the battle (and so its handler) and the combatant are held for the turn.
    KFRef<Battle> hold(this);
    KFRef<Combatant> heldActor(actor);
    takeTurn(actor);
    return true;
}

void Battle::takeTurn(Combatant* actor) {
    if (actor->status() & StatusAsleep) {
        auto sleep = KFRef<BattleCommand>::adopt(new BattleSleepCommand(mCommandHandler));
        sleep->setSourceCombatant(actor);
        actor->setBattleCommand(sleep);
    } else if (mCombatants->isEnemy(actor) && actor->battleCommands() &&
               actor->battleCommands()->count() > 0) {
        // An empty list counts as none: there is no entry to draw.
        KFRef<BattleCommand> chosen = chosenEnemyCommand(actor);
        if (chosen) {
            chosen->setSourceCombatant(actor);
        }
        actor->setBattleCommand(chosen);
        chosen.reset();
        if (BattleCommand* command = dynamic_cast<BattleCommand*>(actor->battleCommand())) {
            command->prepare();
        }
    }
    KFRef<BattleCommand> command = dynamic_cast<BattleCommand*>(actor->battleCommand());
    if (!command) {
        command = KFRef<BattleCommand>::adopt(
            new BattleTextCommand(mCommandHandler,
                                  KFString::stringWithFormat("%s sat around looking foolish!",
                                                             BattleCommand::textOf(actor->displayName())),
                                  kShortLineSeconds));
    }
    aimCommand(command, actor);
    if (!command->sourceCombatant()) {
        command->setSourceCombatant(actor);
    }
    // The turn is spent before the command is queued: off screen it may run and finish at
    // once, and the queue running dry asks for the next turn from inside addCommand.
    actor->setBattleCommand(nullptr);
    mCombatants->removeFromTurnList(actor);
    mCommandHandler->addCommand(command);
}

KFRef<BattleCommand> Battle::chosenEnemyCommand(Combatant* enemy) {
    KFArray* list = enemy->battleCommands();
    KFObject* scripted = nullptr;
    Actor* actor = mCombatants->actorForCombatant(enemy);
    ScriptCaller* scripts = actor ? actor->scriptHandler() : nullptr;
    if (scripts) {
        // The cue may take the actor off the map; the turn goes on after it.
        KFRef<Actor> heldActor(actor);
        scripts->callFunctionForCueWithArgument("onSelectBattleCommand", list, false, &scripted, false);
    }
    // The cue's answer is the caller's to release.
    auto answer = KFRef<KFObject>::adopt(scripted);
    KFDictionary* dictionary = nullptr;
    if (scripted && scripted->objectType() == KFObjectTypeDictionary) {
        dictionary = static_cast<KFDictionary*>(scripted);
    } else {
        KFObject* entry = list->objectAtIndex(RandomSource::pick(list->count()));
        if (entry && entry->objectType() == KFObjectTypeDictionary) {
            dictionary = static_cast<KFDictionary*>(entry);
        }
    }
    return KFRef<BattleCommand>::adopt(BattleCommand::commandWithDictionary(mCommandHandler, dictionary));
}

void Battle::aimCommand(BattleCommand* command, Combatant* actor) {
    if (command->targetCombatant() || mCombatants->isPartyMember(actor)) {
        return;
    }
    KFString kind = command->className();
    bool spellOrItem = kind.isEqualToString("BattleCastCommand") || kind.isEqualToString("BattleUseCommand");
    if (spellOrItem && !command->isHostile()) {
        command->setTargetCombatant(actor);
        return;
    }
    KFRef<KFArray> living = mCombatants->livingPartyMembers();
    if (living->count() > 0) {
        command->setTargetCombatant(
            static_cast<Combatant*>(living->objectAtIndex(RandomSource::pick(living->count()))));
    }
}

KFString Battle::className() const {
    return KFString("Battle");
}

Battle::~Battle() {
    // A screen still showing this battle must not keep a dangling battle.
    if (mViewController && mViewController->battle() == this) {
        mViewController->setBattle(nullptr);
    }
    setViewController(nullptr);
    setFieldController(nullptr);
    // The combatants end before the commands that name them, as they always have.
    mCombatants.reset();
    mCommandHandler.reset();
}
