#pragma once
// Helpers for the battle tests: a log of what a battle's queue shows, a battle screen that
// records what the battle asks of it (over a quiet screen of the tests' own, or over the game's
// battle screen where its programs have it), a field that records what is played on it, a
// seeded random source for long runs, and a
// fixture that steps timers and live battles as the game application does.
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTimer.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleField.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/BattleSurroundings.h"
#include "game/rules/BattleTextCommand.h"
#include "game/rules/BattleTextListener.h"
#include "game/world/Actor.h"
#include "game/world/ScriptableViewController.h"
#include "graphics/KGTexture.h"
#include "support/AudioTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUView.h"

namespace battletest {

using rulestest::Owned;
using rulestest::text;

// Every line shown ("show:<text>") and every text command run ("line:<text>"), in order.
class BattleLog : public BattleTextListener {
public:
    void battleTextShown(const KFString& line, float) override { entries.push_back("show:" + rulestest::text(line)); }
    void battleTextCommandRan(BattleTextCommand* command) override {
        entries.push_back("line:" + rulestest::text(command->text()));
    }
    // Only the lines of text commands, without the prefix.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const std::string& entry : entries) {
            if (entry.compare(0, 5, "line:") == 0) {
                result.push_back(entry.substr(5));
            }
        }
        return result;
    }
    std::vector<std::string> entries;
};

// A battle screen that asks nothing of a game: it shows the battle it is given and answers
// no player, no map and no game. Its cue table is the program's, when it has scripts.
class QuietBattleScreen : public ScriptableViewController, public BattleScreen {
public:
    KUViewController* screenController() override { return this; }
    Battle* battle() const override { return mBattle; }
    void setBattle(Battle* battle) override {
        Battle* old = mBattle;
        mBattle = battle;
        if (old && old != battle) {
            old->setViewController(nullptr);
        }
        if (battle && battle != old) {
            battle->setViewController(this);
        }
    }
    ScriptCaller* scriptHandler() const override { return ScriptableViewController::scriptHandler(); }
    void dismiss(bool animated) override { ScriptableViewController::dismiss(animated); }
    bool beginNextMemberInput() override { return false; }
    void endPartyInput() override {}
    void highlightMember(Combatant*) override {}
    void finishBattle() override {}
    void showConsoleText(const KFString&, float, float) override {}
    bool isConsoleFinished() const override { return true; }
    void showSkipMode() override {}
    KUViewController* enemyController() override { return this; }
    BattleSurroundings* surroundings() override { return nullptr; }
    void battleCombatantsDidChange(BattleCombatants*) override {}
    void battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) override {}
    void battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32) override {}
    void battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) override {}
    ~QuietBattleScreen() override { setBattle(nullptr); }

private:
    Battle* mBattle = nullptr;
};

// A battle screen that writes down the battle's calls over what the screen it stands on does;
// it offers no member input.
template <class Screen> class RecordingScreenOf : public Screen {
public:
    void finishBattle() override {
        calls.push_back("finishBattle");
        Screen::finishBattle();
    }
    bool beginNextMemberInput() override {
        calls.push_back("beginNextMemberInput");
        return memberInputAnswer;
    }
    void endPartyInput() override { calls.push_back("endPartyInput"); }
    void highlightMember(Combatant* member) override {
        calls.push_back(member ? "highlight:" + rulestest::text(member->name()) : "highlight:none");
        Screen::highlightMember(member);
    }
    void showSkipMode() override { skipModes++; }
    // The game around the screen writes into the same calls.
    BattleSurroundings* surroundings() override { return &mSurroundings; }
    ~RecordingScreenOf() override {
        for (Actor* actor : companions) {
            actor->release();
        }
    }
    void dismiss(bool animated) override {
        calls.push_back(animated ? "dismiss:animated" : "dismiss");
        Screen::dismiss(animated);
    }
    void battleCombatantsDidChange(BattleCombatants*) override { calls.push_back("rosterChanged"); }
    void battleCombatantHitPointsDidChange(BattleCombatants*, Combatant* combatant, s32 change) override {
        calls.push_back("hp:" + rulestest::text(combatant->name()) + ":" + std::to_string(change));
    }

    std::vector<std::string> calls;
    bool memberInputAnswer = true;
    bool gameViewControllerAnswer = false;
    Actor* player = nullptr;
    Map* map = nullptr;
    // Held as the game holds its actors.
    std::vector<Actor*> companions;
    int skipModes = 0;

private:
    class RecordingSurroundings : public BattleSurroundings {
    public:
        explicit RecordingSurroundings(RecordingScreenOf* screen) : mScreen(screen) {}
        bool hasGameViewController() const override { return mScreen->gameViewControllerAnswer; }
        Actor* playerActor() const override { return mScreen->player; }
        void moveCameraToActor(Actor* actor, float seconds) override {
            mScreen->calls.push_back("camera:" + std::to_string(actor == mScreen->player) + ":" +
                                     std::to_string(seconds));
        }
        Map* currentMap() const override { return mScreen->map; }
        void addCompanionActor(Actor* actor) override {
            mScreen->calls.push_back("companion");
            actor->retain();
            mScreen->companions.push_back(actor);
        }
        // Heard by the game around the screen the recording stands on, where there is one.
        void listenToCapturedMonster(Combatant* monster) override {
            if (BattleSurroundings* game = mScreen->Screen::surroundings()) {
                game->listenToCapturedMonster(monster);
            }
        }
        void killPlayer() override { mScreen->calls.push_back("killPlayer"); }

    private:
        RecordingScreenOf* mScreen;
    };
    RecordingSurroundings mSurroundings{this};
};

typedef RecordingScreenOf<QuietBattleScreen> RecordingBattleScreen;

// The sounds a battle plays, heard by name on the real audio engine: while a check lives each
// watched name stands (by alias) for a short sound file of its own, and `played` answers the
// watched names whose voices started since the last `clear`, in watch order, once per voice.
class SoundCheck {
public:
    static const u32 kMostNames = 8;

    // One file per watched place, written once per program.
    static const std::vector<std::string>& files() {
        static TemporaryFolder folder;
        static const std::vector<std::string> paths = [] {
            std::vector<std::string> written;
            for (u32 i = 0; i < kMostNames; i++) {
                written.push_back(folder.write("sound" + std::to_string(i) + ".wav",
                                               makeWavBytes(22050, 1, 16, 256, [i](u32, u32) {
                                                   return (i + 1) / 16.0f;
                                               })));
            }
            return written;
        }();
        return paths;
    }
    // Decodes every file into the engine's cache and plays music once, so a test that plays
    // them makes no objects of its own; called before a test counts its objects.
    static void warmUp() {
        AudioEngine* audio = AudioEngine::sharedEngine();
        for (const std::string& path : files()) {
            audio->loadSound(KFString(path.c_str()));
        }
        audio->playMusic(KFString(files()[0].c_str()), AudioEngine::LOOP_FOREVER);
        audio->stopMusic();
    }

    explicit SoundCheck(const std::vector<std::string>& names) : mNames(names) {
        EXPECT_LE(names.size(), (size_t)kMostNames);
        for (size_t i = 0; i < names.size() && i < kMostNames; i++) {
            aliases()->setStringForKey(KFString(files()[i].c_str()), KFString(names[i].c_str()));
        }
        clear();
    }
    SoundCheck(const SoundCheck&) = delete;
    SoundCheck& operator=(const SoundCheck&) = delete;
    ~SoundCheck() {
        clear();
        for (const std::string& name : mNames) {
            aliases()->removeObjectForKey(KFString(name.c_str()));
        }
    }
    void clear() { AudioEngine::sharedEngine()->stopAllSounds(); }
    std::vector<std::string> played() {
        std::vector<std::string> heard;
        AudioEngine* audio = AudioEngine::sharedEngine();
        for (const std::string& name : mNames) {
            u32 before = audio->mixer()->activeVoiceCount();
            audio->stopSound(KFString(name.c_str()));
            heard.insert(heard.end(), before - audio->mixer()->activeVoiceCount(), name);
        }
        return heard;
    }

private:
    static KFDictionary* aliases() { return AudioEngine::sharedEngine()->aliases(); }
    std::vector<std::string> mNames;
};

// A field that writes down what the battle and its commands play on it, as
// "attack:<enemy>", "damage:<enemy>", "effect:<name>:<source>><target>" and "clear", and sums
// the time it was stepped by.
class RecordingBattleField : public BattleField {
public:
    void playAttack(Combatant* enemy) override { calls.push_back("attack:" + nameOf(enemy)); }
    void playDamage(Combatant* enemy) override { calls.push_back("damage:" + nameOf(enemy)); }
    void playEffect(const KFString& effectName, Combatant* source, Combatant* target) override {
        calls.push_back("effect:" + rulestest::text(effectName) + ":" + nameOf(source) + ">" + nameOf(target));
    }
    void update(float dt) override {
        steps++;
        stepped += dt;
    }
    void removeEnemyViews() override { calls.push_back("clear"); }

    std::vector<std::string> calls;
    int steps = 0;
    float stepped = 0;

private:
    static std::string nameOf(Combatant* combatant) {
        return combatant ? rulestest::text(combatant->name()) : "none";
    }
};

// A small linear congruential generator: the same seed gives the same battle.
class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(u32 seed) : mState(seed * 2654435761u + 1) {}
    u32 nextValue() override {
        mState = mState * 1103515245u + 12345u;
        return (mState >> 1) & 0x7fffffffu;
    }

private:
    u32 mState;
};

// The player's text speed ("letterDuration") for as long as it lives; the setting the
// program had comes back afterwards. Nothing is written: a save left pending would fire in a
// later test that steps the timers.
class ScopedLetterDuration {
public:
    explicit ScopedLetterDuration(float seconds)
        : mSaved(settings()->objectForKey("letterDuration")), mAutoSave(settings()->autoSave()) {
        if (mSaved) {
            mSaved->retain();
        }
        settings()->setAutoSave(false);
        settings()->setFloatForKey(seconds, KFString("letterDuration"));
    }
    ScopedLetterDuration(const ScopedLetterDuration&) = delete;
    ScopedLetterDuration& operator=(const ScopedLetterDuration&) = delete;
    ~ScopedLetterDuration() {
        if (mSaved) {
            settings()->setObjectForKey(mSaved, KFString("letterDuration"));
            mSaved->release();
        } else {
            settings()->removeObjectForKey(KFString("letterDuration"));
        }
        settings()->setAutoSave(mAutoSave);
    }

private:
    static KFSettings* settings() { return KFSettings::sharedSettings(); }
    KFObject* mSaved;
    bool mAutoSave;
};

// The names the battle tests give their combatants.
const char* const kNames[] = {"Harlo", "Mira", "Oskar", "Tam",   "Bat", "Slime",
                              "Wolf",  "Crab", "Imp",   "Ghoul", "Rat", "Newt"};

class BattleTest : public rulestest::RulesTest {
protected:
    void SetUp() override {
        // Made once per program, before the fixture counts live objects.
        Battle::allBattles();
        // Each sound name and the timer set keep lookups of their own from first use.
        for (const char* sound :
             {"sfxMiss1", "sfxMiss2", "sfxMiss3", "sfxMiss4", "sfxPunch1", "sfxPunch2", "sfxPunch3",
              "sfxEnemyDeath", "sfxPlayerDeath", "sfxPoisonDamage", "sfxRegenerate", "sfxCast", "sfxRunAway",
              "BattleWon", "BattleWonLevelUp"}) {
            AudioEngine::sharedEngine()->playSound(sound);
        }
        // So does the language table, for each name shown.
        for (const char* name : kNames) {
            localizedString(name);
        }
        // And the sprite lookup of an actor, and the scripts where the program has them.
        (new Actor(KFString("Missing")))->release();
        warmUpScripts();
        KFTimer::scheduledTimer(false, nullptr, nullptr, 0)->release();
        // The settings, read when a battle opens.
        KFSettings::sharedSettings();
        SoundCheck::warmUp();
        warmUpFade();
        // The image of an enemy without a portrait, which the texture cache keeps once asked
        // for: a drawing test that ran before may have emptied the cache.
        KGTexture::textureNamed(KFString("Enemy.png"));
        // Loading it again later looks its file up in the environment, whose lookups a new
        // search path empties: a test that added one may have run before.
        KFEnvironment::sharedEnvironment()->pathForResource(KFString("Enemy.png"));
        KFTimer::updateTimers(0);
        KFTimer::updateTimers(0);
        silence();
        rulestest::RulesTest::SetUp();
    }

    void TearDown() override {
        {
            KFRef<KFArray> live = Battle::allBattles();
            EXPECT_EQ(live->count(), 0u) << "battles left alive";
            for (u32 i = 0; i < live->count(); i++) {
                static_cast<Battle*>(live->objectAtIndex(i))->end();
            }
        }
        silence();
        rulestest::RulesTest::TearDown();
    }

    // Opens what the program's scripts keep from first use; a program without scripts has none.
    virtual void warmUpScripts() {}

    // Nothing pulls the mixer here, so a played voice lives until it is stopped, and a voice
    // stolen once all are taken is freed only at the mixer's next call: whether a test's
    // sounds balance its count would depend on how many earlier tests left playing. Each
    // test starts and ends with no sound voice and nothing waiting to be freed.
    static void silence() {
        AudioEngine::sharedEngine()->stopAllSounds();
        AudioEngine::sharedEngine()->mixer()->activeVoiceCount();
    }

    // A screen's first view and a view's first animated change, as the defeat's fade makes.
    static void warmUpFade() {
        RecordingBattleScreen* screen = new RecordingBattleScreen();
        screen->view();
        screen->release();
        KUView* view = new KUView(0, 0, 8, 8);
        view->animateAlpha(0.5f, 1.0f, 0.0f, easingEaseInOut, nullptr);
        view->update(2.0f);
        view->release();
    }

    // A new battle (the test owns it) with the log listening to its queue.
    Battle* newBattle() {
        Battle* battle = new Battle();
        battle->commandHandler()->setTextListener(&mLog);
        return battle;
    }

    // A combatant from JSON text; the test owns it.
    static Combatant* combatant(const std::string& json) { return rulestest::combatantFromText(json); }

    // One update step of the game: the timers, then every live battle.
    static void step(float dt) {
        KFTimer::updateTimers(dt);
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++) {
            static_cast<Battle*>(live->objectAtIndex(i))->update(dt);
        }
    }

    // A press to go on: skips the current command when it may be skipped, then one step.
    static void press(Battle* battle) {
        if (BattleCommand* current = battle->commandHandler()->currentCommand()) {
            current->skip();
        }
        step(0);
    }

    BattleLog mLog;
};

// One battle off screen for the tests of single commands: combatants by JSON, a waiting line
// that holds the queue so what a command leaves behind stays there to be read.
class CommandRunTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        mBattle = newBattle();
    }
    void TearDown() override {
        dropBattle();
        BattleTest::TearDown();
    }
    // A fresh battle for the next row of a table.
    void reset() {
        dropBattle();
        mLog.entries.clear();
        mBattle = newBattle();
    }
    void dropBattle() {
        mBattle->commandHandler()->removeAllCommands();
        for (BattleCommand* command : mCommands) {
            command->release();
        }
        mCommands.clear();
        mBattle->end();
        mBattle->release();
        mBattle = nullptr;
        for (Combatant* c : mOwned) {
            c->release();
        }
        mOwned.clear();
    }

    Combatant* member(const std::string& json) {
        Combatant* c = own(json);
        mBattle->combatants()->addPartyMember(c, nullptr);
        return c;
    }
    Combatant* enemy(const std::string& json) {
        Combatant* c = own(json);
        mBattle->combatants()->addEnemy(c, nullptr);
        return c;
    }
    Combatant* own(const std::string& json) {
        mOwned.push_back(combatant(json));
        return mOwned.back();
    }
    void holdQueue() {
        BattleTextCommand* waiting = new BattleTextCommand(handler(), "waiting", 0);
        handler()->addCommand(waiting);
        waiting->release();
        mLog.entries.clear();
    }
    void pushRolls(std::initializer_list<double> rolls) {
        for (double roll : rolls) {
            mRandom->pushRoll(roll);
        }
    }
    void pushZeros(int count) {
        for (int i = 0; i < count; i++) {
            mRandom->push(0);
        }
    }
    // The queue as read: a line's text, or "<class>:<source>" for any other command.
    std::vector<std::string> queued() const {
        std::vector<std::string> result;
        const KFArray& queue = mBattle->commandHandler()->queue();
        for (u32 i = 0; i < queue.count(); i++) {
            BattleCommand* command = static_cast<BattleCommand*>(queue.objectAtIndex(i));
            if (auto* line = dynamic_cast<BattleTextCommand*>(command)) {
                result.push_back(rulestest::text(line->text()));
            } else {
                result.push_back(rulestest::text(command->className()) + ":" + rulestest::text(BattleCommand::nameOf(command->sourceCombatant())));
            }
        }
        return result;
    }
    // Lines shown by the text box (the commands' own lines), without the prefix.
    std::vector<std::string> shown() const {
        std::vector<std::string> result;
        for (const std::string& entry : mLog.entries) {
            if (entry.compare(0, 5, "show:") == 0) {
                result.push_back(entry.substr(5));
            }
        }
        return result;
    }
    BattleCommandHandler* handler() const { return mBattle->commandHandler(); }
    // A recording field for the battle, which keeps it as it keeps a screen's.
    RecordingBattleField* giveField() {
        RecordingBattleField* field = new RecordingBattleField();
        mBattle->setFieldController(field);
        field->release();
        return field;
    }
    // Aims a new command; the fixture keeps it until the end of the test.
    template <class T> T* aimed(T* command, Combatant* source, Combatant* target) {
        command->setSourceCombatant(source);
        command->setTargetCombatant(target);
        mCommands.push_back(command);
        return command;
    }

    Battle* mBattle = nullptr;
    std::vector<Combatant*> mOwned;
    std::vector<BattleCommand*> mCommands;
};

} // namespace battletest
