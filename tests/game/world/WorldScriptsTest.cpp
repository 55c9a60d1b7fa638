/*
 * Drives maps, actors and transitions against a recording script layer and checks what each one
 * asks of it. The fixture installs the recorder as the shared scripts and puts a temporary folder
 * on the search path, so a map written by a test can be opened by its bare name. Every cue table
 * the recorder hands out writes to the recorder's one log, which the tests compare whole, so a
 * missing, extra or misplaced call fails. The recorder and the host must be set before the action
 * that consults them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/ScriptCaller.h"
#include "game/world/TransitionViewController.h"
#include "game/world/WorldHost.h"
#include "game/world/WorldScripts.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUView.h"

// The world's objects reach the game above them only through WorldScripts and WorldHost: here
// a recording stand-in for the game's scripts and a host the test sets, so the world's own
// program, without the game, shows what each object asks and when.
namespace {

using plisttest::dict;
using plisttest::str;

// A cue table that logs "cue:function" for every cue it runs.
class RecordingCaller : public ScriptCaller {
public:
    // The log is borrowed from the RecordingScripts that made this caller, so that object must
    // outlive any call that logs.
    RecordingCaller(KFObject* owner, std::vector<std::string>* log) : mOwner(owner), mLog(log) {}

    KFObject* owner() const override { return mOwner; }
    bool runScript(const KFString&, KFDictionary*) override { return true; }
    // The "call:" prefix keeps a direct call apart from a cue run, which logs "cue:function". The
    // result pointer is left unwritten.
    bool callFunction(const KFString& name, KFArray*, KFObject**, bool) override {
        mLog->push_back(std::string("call:") + maptest::text(name));
        return true;
    }
    // A cue holds one function: setting it again replaces the earlier one. The arguments are
    // dropped, so the log can't show them.
    void setFunctionForCue(const KFString& name, const KFString& cue, KFArray*) override {
        mCues[maptest::text(cue)] = maptest::text(name);
    }
    void removeFunctionForCue(const KFString& cue) override { mCues.erase(maptest::text(cue)); }
    void removeAllFunctions() override { mCues.clear(); }
    // A cue with no function returns false and logs nothing, which is how an object learns that
    // nothing ran.
    bool callFunctionForCueWithArguments(const KFString& cue, KFArray*, bool removeCue, KFObject**, bool) override {
        auto found = mCues.find(maptest::text(cue));
        if (found == mCues.end())
            return false;
        // Logged before the erase, which would invalidate the iterator.
        mLog->push_back(found->first + ":" + found->second);
        if (removeCue)
            mCues.erase(found);
        return true;
    }
    bool callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool asArray) override {
        return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, asArray);
    }
    bool callFunctionForCueWithArgument(const KFString& cue, KFObject*, bool removeCue, KFObject** result,
                                        bool asArray) override {
        return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, asArray);
    }
    KFDictionary* recordForCue(const KFString&) const override { return nullptr; }

private:
    KFObject* mOwner;
    std::vector<std::string>* mLog;
    std::map<std::string, std::string> mCues;
};

// One log serves map loads and the cue runs of all objects, so it also keeps their order relative
// to each other.
class RecordingScripts : public WorldScripts {
public:
    ScriptCaller* newScriptCaller(KFObject* owner) override { return new RecordingCaller(owner, &log); }
    void loadMapScript(const KFString& fileName) override { log.push_back("load:" + maptest::text(fileName)); }
    KFString story() const override { return KFString(storyKey.c_str()); }

    std::vector<std::string> log;
    std::string storyKey;
};

// Width and height differ so that a view which swapped them would be caught.
class TestHost : public WorldHost {
public:
    bool hostTakesInput() override { return takesInput; }
    KUAnimator* hostAnimator() override { return nullptr; }
    Camera* hostCamera() override { return nullptr; }
    KFSize hostViewSize() override { return KFMakeSize(200.0f, 100.0f); }

    bool takesInput = false;
};

class WorldScriptsTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        worldtest::WorldTest::SetUp();
        mScripts = new RecordingScripts();
        // Set before a test creates any object, since a map or actor gets its cue table from the
        // shared scripts.
        WorldScripts::setShared(mScripts);
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
    }
    void TearDown() override {
        delete mSearchPath;
        // The shared pointers are cleared before the recorder is released and before the base
        // teardown runs, so neither can be reached through them afterwards.
        WorldScripts::setShared(nullptr);
        WorldHost::setCurrentHost(nullptr);
        mScripts->release();
        worldtest::WorldTest::TearDown();
    }
    // Writes a 2 by 2 map whose four cells all hold 1. It releases the properties, so callers pass
    // a fresh dictionary and don't use it again.
    void writeMap(const std::string& name, KFObject* properties) {
        ASSERT_TRUE(maptest::writeMap(mFolder.file(name), 2, 2, 16, std::vector<u8>(4, 1),
                                      static_cast<KFDictionary*>(properties)));
        properties->release();
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingScripts* mScripts = nullptr;
};

TEST_F(WorldScriptsTest, AMapLoadsItsScriptOwnsItsCueTableAndPlaysTheRegisteredStorysMusic) {
    writeMap("Shore.ktilemap", dict({{"backgroundMusic", str("Waves")},
                                     {"story", dict({{"Tale2", dict({{"map", dict({{"backgroundMusic", str("Storm")}})}})}})}}));
    // Tale2 has an entry under "story", so its "Storm" overrides the map's own music. Tale9 has
    // none and falls back to "Waves".
    const struct {
        const char* story;
        const char* music;
    } cases[] = {{"Tale2", "Storm"}, {"Tale9", "Waves"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        // The story is set before the map is built, and the log emptied, so each pass sees one
        // load only.
        mScripts->storyKey = c.story;
        mScripts->log.clear();
        Map map("Shore");
        EXPECT_EQ(mScripts->log, std::vector<std::string>({"load:Shore.lua"}));
        ASSERT_NE(map.scriptHandler(), nullptr);
        EXPECT_EQ(map.scriptHandler()->owner(), &map);
        EXPECT_EQ(maptest::text(map.backgroundMusic()), c.music);
    }
}

// A map file that gives no cells is not a map to open: it says so, and its script never
// replaces the running map's.
TEST_F(WorldScriptsTest, AMapFileThatGivesNoCellsIsNotLoadedAndLoadsNoScript) {
    writeMap("Shore.ktilemap", dict({}));
    std::string whole = readWholeFile(mFolder.file("Shore.ktilemap"));
    const char noise[] = "\x13\x88\xfe random bytes \x01\x02";
    struct Row {
        const char* name;
        std::string contents;
        bool loads;
    };
    // Half cuts the valid file in the middle, while Bare is a well-formed property list that holds
    // no cells: parsing alone must not count as loading.
    const Row rows[] = {
        {"Whole", whole, true},
        {"Empty", "", false},
        {"Noise", std::string(noise, sizeof(noise) - 1), false},
        {"Half", whole.substr(0, whole.size() / 2), false},
        {"Bare", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string file = std::string(row.name) + ".ktilemap";
        mFolder.write(file, row.contents);
        mScripts->log.clear();
        // Checked before the map is constructed, because construction logs the script load that
        // the next line rules out.
        EXPECT_EQ(Map::fileLoads(KFString(row.name)), row.loads);
        EXPECT_TRUE(mScripts->log.empty()) << "checking a file loads no script";
        Map map(KFString(row.name));
        EXPECT_EQ(map.isLoaded(), row.loads);
        std::vector<std::string> loads;
        if (row.loads)
            loads.push_back(std::string("load:") + row.name + ".lua");
        EXPECT_EQ(mScripts->log, loads);
    }
    // A name with no file behind it is refused as well.
    EXPECT_FALSE(Map::fileLoads(KFString("Nowhere")));
}

// Three updates run: with no host, with a host refusing input, and with one taking it. Only the
// third may log, so exactly one entry is expected.
TEST_F(WorldScriptsTest, AnActorRunsItsUpdateCueOnlyWhileTheHostTakesInput) {
    Actor* actor = new Actor(KFString("none"));
    actor->scriptHandler()->setFunctionForCue("tick", "onUpdate", nullptr);
    actor->update(0.1f);
    TestHost host;
    WorldHost::setCurrentHost(&host);
    actor->update(0.1f);
    host.takesInput = true;
    actor->update(0.1f);
    EXPECT_EQ(mScripts->log, std::vector<std::string>({"onUpdate:tick"}));
    actor->release();
}

TEST_F(WorldScriptsTest, ATransitionTakesTheHostsViewSizeAndRunsItsCues) {
    TestHost host;
    WorldHost::setCurrentHost(&host);
    TransitionViewController* transition = transitionNamed("fade");
    // The host must already be current here, as the view takes its 200 by 100 size from it.
    transition->loadView();
    EXPECT_EQ(transition->view()->size().width, 200.0f);
    EXPECT_EQ(transition->view()->size().height, 100.0f);
    transition->scriptHandler()->setFunctionForCue("covered", "onTransition", nullptr);
    transition->scriptHandler()->setFunctionForCue("uncovered", "onDismiss", nullptr);
    // Presenting runs the "onTransition" cue and dismissing runs "onDismiss", each once and in
    // that order.
    transition->didPresent(false);
    transition->didDismiss(false);
    EXPECT_EQ(mScripts->log, std::vector<std::string>({"onTransition:covered", "onDismiss:uncovered"}));
    transition->release();
}

TEST_F(WorldScriptsTest, WithoutTheGamesScriptsObjectsHaveNoCueTableAndStillWork) {
    // Undoes the fixture's setup before any object exists. The recorder itself stays alive, so its
    // log can still be checked for silence at the end.
    WorldScripts::setShared(nullptr);
    writeMap("Bare.ktilemap", dict({{"backgroundMusic", str("Waves")}}));
    Map map("Bare");
    EXPECT_EQ(map.scriptHandler(), nullptr);
    EXPECT_EQ(maptest::text(map.backgroundMusic()), "Waves");
    Actor* actor = new Actor(KFString("none"));
    EXPECT_EQ(actor->scriptHandler(), nullptr);
    // With a null cue table the update must simply pass over its cue.
    actor->update(0.1f);
    actor->release();
    // With no function to run while the screen is covered, the transition uncovers at once.
    TransitionViewController* transition = transitionNamed("shutter");
    transition->didPresent(false);
    EXPECT_EQ(transition->state(), u32(TransitionStateDismissing));
    transition->release();
    EXPECT_TRUE(mScripts->log.empty());
}

} // namespace
