// Leaderboards: the bounded sorted lists, the settings cache, the load limit on a clock the
// test sets, the tasks' error codes and the score report to the local service.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/LeaderboardListener.h"
#include "app/LeaderboardUploadTask_GameCenter.h"
#include "app/Score.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "support/ScorePlatformTestSupport.h"

namespace {

// Drives leaderboards through a fixture that registers one board from a small configuration, adds
// scores to it and compares its lists with plain vectors. The recorder is a listener for the whole
// of each test, so the loads and uploads a board reports can be counted along with their error
// codes. Time is the base fixture's mNow, which a test moves forward by hand to get past the load
// limit. The tests that need an upload to be answered make the platform before the score is added,
// then step until the recorder has heard the answer.
class LeaderboardRecorder : public LeaderboardListener {
public:
    // The value is copied out at once, so the record holds no pointer to a score that may be
    // released later; a null score is noted as 0.
    void scoreDidUpload(Leaderboard*, Score* score, u32 error) override {
        uploads.push_back({score != nullptr ? score->unsignedLongLongValue() : 0, error});
    }
    void scoresDidLoad(Leaderboard*, s32 scope, u32 error) override { loads.push_back({scope, error}); }
    std::vector<std::pair<u64, u32>> uploads;
    std::vector<std::pair<s32, u32>> loads;
};

class LeaderboardTest : public ScorePlatformTestBase {
protected:
    void SetUp() override {
        ScorePlatformTestBase::SetUp();
        Leaderboard::addLeaderboardListener(&mRecorder);
    }
    void TearDown() override {
        // The base is torn down while the recorder is still registered, so a report made on the
        // way down still finds a live object. The removal has to follow, because the listener is a
        // member of this fixture and its address dies with it.
        ScorePlatformTestBase::TearDown();
        Leaderboard::removeLeaderboardListener(&mRecorder);
    }

    // A registered leaderboard "board" with the given multiplier.
    Leaderboard* makeBoard(double multiplier = 1.0) {
        KFDictionary* entry = new KFDictionary();
        entry->setStringForKey("Board", "name");
        entry->setStringForKey("remote.board", "remoteIdentifier");
        entry->setDoubleForKey(multiplier, "remoteValueMultiplier");
        KFDictionary* configuration = new KFDictionary();
        // The entry's key is what leaderboardNamed() is asked for below; "Board" inside the entry
        // is a separate name, and "remote.board" is the category the service files the scores
        // under.
        configuration->setObjectForKey(entry, "board");
        Leaderboard::loadLeaderboards(configuration);
        configuration->release();
        entry->release();
        return Leaderboard::leaderboardNamed("board");
    }

    // The caller owns the returned score and must release it once it has been added or probed.
    static Score* newScore(u64 value, const char* name = "someone") {
        Score* score = new Score();
        score->setValue(value);
        score->setName(name);
        return score;
    }

    // Keeps the list's own order, so comparing the result with a vector checks the sorting as well
    // as the contents.
    static std::vector<u64> valuesOf(const KFArray& list) {
        std::vector<u64> values;
        for (u32 i = 0; i < list.count(); ++i) {
            values.push_back(list.objectAtIndex(i)->unsignedLongLongValue());
        }
        return values;
    }

    LeaderboardRecorder mRecorder;
};

TEST_F(LeaderboardTest, ElevenRisingScoresKeepTheTenHighestLocally) {
    Leaderboard* board = makeBoard();
    // Rising values make each new score the highest, so the eleventh add has to put 11 in front
    // and push 1 off the end of the local list.
    for (u64 value = 1; value <= 11; ++value) {
        Score* score = newScore(value);
        board->addScore(score);
        score->release();
    }
    EXPECT_EQ((std::vector<u64>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}), valuesOf(board->scores(Leaderboard::KindLocal, 0)));
    // The ten-score limit is for the local list alone: scopes 0, 1 and 2 of the remote kind each
    // keep all eleven. Scope 3, and a kind that is neither local nor remote, give an empty list.
    for (s32 scope = 0; scope < 3; ++scope) {
        EXPECT_EQ(11u, board->scores(Leaderboard::KindRemote, scope).count()) << scope;
    }
    EXPECT_EQ(0u, board->scores(Leaderboard::KindRemote, 3).count());
    EXPECT_EQ(0u, board->scores(2, 0).count());
    board->loadScores(1);
    EXPECT_EQ(10u, board->scores(Leaderboard::KindLocal, 0).count()) << "the cache was saved on every add";
}

TEST_F(LeaderboardTest, PlacesCountFromZeroAndEndAtTheLocalLimit) {
    Leaderboard* board = makeBoard();
    for (u64 value = 10; value <= 120; value += 10) {
        Score* score = newScore(value);
        board->addScore(score);
        score->release();
    }
    struct Case {
        u64 value;
        u32 place;
    };
    // The list holds 10, 20 and so on up to 120. Nothing beats 1000, so its place is 0; only 120
    // beats 115, giving 1; the nine scores from 40 to 120 beat 35, giving 9, the last place there
    // is. All twelve beat 5, which is past the limit although the remote list itself is longer.
    const Case cases[] = {{1000, 0}, {115, 1}, {35, 9}, {5, Leaderboard::NoPlace}};
    for (const Case& c : cases) {
        Score* score = newScore(c.value, "probe");
        EXPECT_EQ(c.place, board->placeForScore(score, Leaderboard::KindRemote, 0)) << c.value;
        score->release();
    }
    EXPECT_EQ(12u, board->scores(Leaderboard::KindRemote, 0).count()) << "probes never join the list";
}

TEST_F(LeaderboardTest, OneLoadPerScopeInFiveSecondsButEveryCallReadsTheCache) {
    Leaderboard* board = makeBoard();
    // Whatever was reported while the board was made is dropped, so the counts below belong to
    // this test's own calls.
    mRecorder.loads.clear();
    board->loadScores(1);
    EXPECT_EQ(1u, mRecorder.loads.size()) << "the load completes inside its start";
    Score* score = newScore(42);
    board->addScore(score);
    score->release();
    // The board still has 42 in memory; with its saved copy gone, an empty local list can only
    // come from reading the cache again.
    KFSettings::sharedSettings()->removeObjectForKey("ScorePlatform");
    mNow += 4.0;
    board->loadScores(1);
    EXPECT_EQ(1u, mRecorder.loads.size());
    EXPECT_EQ(0u, board->scores(Leaderboard::KindLocal, 0).count()) << "reloaded from the emptied cache";
    // Now 5.5 seconds after the first load but only 1.5 after the second call. A new load here
    // shows that the call held back at 4 seconds did not start the wait afresh.
    mNow += 1.5;
    board->loadScores(1);
    EXPECT_EQ(2u, mRecorder.loads.size());
}

TEST_F(LeaderboardTest, ScopesOutsideTheThreeLoadTheGlobalScope) {
    Leaderboard* board = makeBoard();
    const s32 scopes[] = {7, -1, 3};
    for (s32 scope : scopes) {
        // Ten seconds is past the five-second limit, so every pass starts a real load even though
        // all three end up in scope 0.
        mNow += 10.0;
        mRecorder.loads.clear();
        board->loadScores(scope);
        ASSERT_EQ(1u, mRecorder.loads.size()) << scope;
        EXPECT_EQ(std::make_pair(0, 0u), mRecorder.loads[0]) << scope;
    }
}

TEST_F(LeaderboardTest, ScoreStateReadsWholeValuesAndSkipsWrongKinds) {
    struct Case {
        KFObject* value; // owned by the case
        u64 expected;
    };
    // A missing value, a negative one and one that is not a number all read as 0, and 1e300 stops
    // at the largest u64. The string "12" is of the wrong kind and is not parsed, so it gives 0
    // too.
    const Case cases[] = {
        {nullptr, 0},
        {new KFNumber(37ULL), 37},
        {new KFNumber(-5), 0},
        {new KFNumber(std::nan("")), 0},
        {new KFNumber(1e300), ~u64(0)},
        {new KFString("12"), 0},
    };
    for (const Case& c : cases) {
        KFDictionary* state = new KFDictionary();
        if (c.value != nullptr) {
            state->setObjectForKey(c.value, "value");
            // The dictionary keeps its own reference, so the one the row was created with is given
            // back here; a row can therefore be used only once.
            c.value->release();
        }
        state->setStringForKey("Ann", "name");
        state->setBoolForKey(true, "isMyScore");
        Score score(state);
        // Name and flag are checked on every row, because a bad value must not cost the score its
        // other fields.
        EXPECT_EQ(c.expected, score.unsignedLongLongValue());
        EXPECT_STREQ("Ann", score.name().cString());
        EXPECT_TRUE(score.isMyScore());
        state->release();
    }
}

TEST_F(LeaderboardTest, RemoteValueRoundsAndSaturates) {
    struct Case {
        double value;
        double multiplier;
        s64 expected;
    };
    // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13. Products too large for s64
    // stop at the limit of their sign, so 1e300 times -10 gives the minimum. Infinity times 0 is
    // not a number and so gives 0, like the plain NaN row.
    const Case cases[] = {
        {12.4, 10.0, 124},
        {12.5, 1.0, 13},
        {-12.5, 1.0, -13},
        {std::nan(""), 1.0, 0},
        {1e300, 10.0, std::numeric_limits<s64>::max()},
        {1e300, -10.0, std::numeric_limits<s64>::min()},
        {std::numeric_limits<double>::infinity(), 0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, LeaderboardUploadTask_GameCenter::remoteValue(c.value, c.multiplier))
            << c.value << " x " << c.multiplier;
    }
}

TEST_F(LeaderboardTest, ScoreReportReachesTheServiceScaled) {
    makePlatform();
    Leaderboard* board = makeBoard(10.0);
    Score* score = newScore(7);
    board->addScore(score);
    score->release();
    ASSERT_TRUE(stepUntil([&] { return !mRecorder.uploads.empty(); }));
    // The listener hears the score's own value, 7; only the number sent to the service is
    // multiplied, 7 x 10 = 70.
    EXPECT_EQ(std::make_pair(u64(7), 0u), mRecorder.uploads[0]);
    std::vector<LocalGameService::ScoreEntry> reported = service()->scores("remote.board");
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ(70, reported[0].value);
}

TEST_F(LeaderboardTest, FailedUploadReportsErrorOne) {
    // The signed-out file is written before the service and platform are made, so the upload meets
    // a player who is not signed in.
    writeWholeFile(mServicePath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>signedIn</key><false/></dict></plist>\n");
    useService();
    makePlatform();
    Leaderboard* board = makeBoard();
    Score* score = newScore(3);
    board->addScore(score);
    score->release();
    ASSERT_TRUE(stepUntil([&] { return !mRecorder.uploads.empty(); }));
    // The listener still gets the score with its value when the upload fails; the error code alone
    // tells the two outcomes apart.
    EXPECT_EQ(std::make_pair(u64(3), 1u), mRecorder.uploads[0]);
    EXPECT_TRUE(service()->scores("remote.board").empty());
}

TEST_F(LeaderboardTest, CacheOfTheWrongKindIsReplacedAtTheNextSave) {
    // The string is planted before the board exists, so the board's first look at its cache
    // already meets the wrong kind and has to treat it as empty.
    KFDictionary* section = ScorePlatform::settingsSection("leaderboards", true);
    KFString* wrong = new KFString("broken");
    section->setObjectForKey(wrong, "board");
    wrong->release();
    Leaderboard* board = makeBoard();
    EXPECT_EQ(0u, board->scores(Leaderboard::KindLocal, 0).count());
    Score* score = newScore(9);
    board->addScore(score);
    score->release();
    // Loading takes the local list from the cache again, so the 9 found afterwards has been
    // through the replaced entry and is not merely left in memory.
    board->loadScores(0);
    EXPECT_EQ((std::vector<u64>{9}), valuesOf(board->scores(Leaderboard::KindLocal, 0)));
}

} // namespace
