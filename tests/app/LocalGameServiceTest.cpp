// The local game service over real files: what it reads, what it writes, that it answers on
// workers of its own, and that a refused write changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/ScorePlatformTestSupport.h"

namespace {

// A whole XML property list around the given dictionary body.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The helpers turn the service's callbacks into blocking calls that return the error text, where
// an empty string means success. Each callback writes to locals of its helper by reference, so a
// helper has to wait for the answer before it returns.
class LocalGameServiceTest : public ScorePlatformTestBase {
protected:
    // Installs a handler and waits for its first answer; the error it got.
    std::string authenticate(LocalGameService* service) {
        std::atomic<bool> answered(false);
        std::string error;
        service->setAuthenticateHandler([&](const std::string& text) {
            // The text is stored before the flag is raised. The answer comes on another thread,
            // and the atomic flag is what makes the finished string visible to the waiting one;
            // the other way round, the test could read it half written.
            error = text;
            answered.store(true);
        });
        // An EXPECT, since the ASSERT macros return without a value and so cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(waitUntil([&] { return answered.load(); }));
        return error;
    }

    std::string reportAchievement(LocalGameService* service, const std::string& identifier) {
        std::atomic<bool> answered(false);
        std::string error;
        service->reportAchievement(identifier, [&](const std::string& text) {
            error = text;
            answered.store(true);
        });
        EXPECT_TRUE(waitUntil([&] { return answered.load(); }));
        return error;
    }

    std::string reportScore(LocalGameService* service, const std::string& category, s64 value) {
        std::atomic<bool> answered(false);
        std::string error;
        service->reportScore(category, value, [&](const std::string& text) {
            error = text;
            answered.store(true);
        });
        EXPECT_TRUE(waitUntil([&] { return answered.load(); }));
        return error;
    }
};

TEST_F(LocalGameServiceTest, FileDecidesSignInAndAlias) {
    struct Case {
        std::string contents;
        bool authenticated;
        const char* alias; // null: the login name or "Player"
    };
    // No file and an unreadable one both mean signed in with a default alias. Only a real false
    // signs the player out: the string "no" is of the wrong kind and is ignored, as is the integer
    // given for an alias.
    const Case cases[] = {
        {"", true, nullptr},
        {"not a property list", true, nullptr},
        {plist("<key>signedIn</key><false/><key>alias</key><string>Ann</string>"), false, "Ann"},
        {plist("<key>signedIn</key><string>no</string>"), true, nullptr},
        {plist("<key>signedIn</key><true/><key>alias</key><integer>4</integer>"), true, nullptr},
    };
    for (const Case& c : cases) {
        // Clears the previous row's file, so that the row with empty contents runs with no file at
        // all and not with an empty one.
        removeTree(mServicePath);
        if (!c.contents.empty()) {
            writeWholeFile(mServicePath, c.contents);
        }
        LocalGameService* service = new LocalGameService(KFString(mServicePath.c_str()));
        EXPECT_FALSE(service->isAuthenticated()) << "before the handler has answered";
        std::string error = authenticate(service);
        EXPECT_EQ(c.authenticated, service->isAuthenticated()) << c.contents;
        // The handler's error is empty exactly when the sign-in succeeded, so the two must agree
        // on every row.
        EXPECT_EQ(c.authenticated, error.empty());
        if (c.alias != nullptr) {
            EXPECT_EQ(c.alias, service->alias());
        } else {
            // The default depends on the login name of the machine running the test, so it can
            // only be checked for not being empty.
            EXPECT_FALSE(service->alias().empty());
        }
        service->release();
    }
}

TEST_F(LocalGameServiceTest, AnswersComeOnWorkerThreads) {
    LocalGameService* service = useService();
    std::atomic<bool> answered(false);
    std::thread::id answerThread;
    service->setAuthenticateHandler([&](const std::string&) {
        // Written before the flag is raised, so the comparison below reads a finished thread id.
        answerThread = std::this_thread::get_id();
        answered.store(true);
    });
    ASSERT_TRUE(waitUntil([&] { return answered.load(); }));
    EXPECT_NE(std::this_thread::get_id(), answerThread);
}

TEST_F(LocalGameServiceTest, ReportedAchievementsAndScoresSurviveInTheFile) {
    LocalGameService* service = useService();
    authenticate(service);
    // The test's clock supplies the time stored with each score; the half second checks that the
    // fraction survives the file as well.
    mNow = 1234.5;
    EXPECT_EQ("", reportAchievement(service, "grp.first"));
    // The lower score goes in first, so finding 90 ahead of -7 later shows sorting and not the
    // order of arrival. Negative values are valid scores.
    EXPECT_EQ("", reportScore(service, "board", -7));
    EXPECT_EQ("", reportScore(service, "board", 90));

    // This second service shares nothing with the first but the path, so whatever it lists must
    // have come from the file. It is made here and released here, unlike the one useService()
    // hands out.
    LocalGameService* reread = new LocalGameService(KFString(mServicePath.c_str()));
    authenticate(reread);
    EXPECT_EQ(std::vector<std::string>{"grp.first"}, reread->reportedAchievements());
    std::vector<LocalGameService::ScoreEntry> scores = reread->scores("board");
    ASSERT_EQ(2u, scores.size());
    EXPECT_EQ(90, scores[0].value);
    EXPECT_EQ(-7, scores[1].value);
    EXPECT_EQ(service->alias(), scores[0].alias);
    EXPECT_DOUBLE_EQ(1234.5, scores[0].time);
    reread->release();
}

TEST_F(LocalGameServiceTest, DamagedEntriesOfTheFileCostOnlyThemselves) {
    // Of the achievements only "good" has a number. In "board" the entry with the value 8 counts
    // even without an alias, while the string and the entry without a value are dropped, leaving
    // one score. "other" is no list at all and reads as empty.
    writeWholeFile(mServicePath,
                   plist("<key>achievements</key><dict><key>good</key><real>3</real><key>bad</key><string>x</string></dict>"
                         "<key>scores</key><dict>"
                         "<key>board</key><array><dict><key>value</key><integer>8</integer></dict>"
                         "<string>not a score</string><dict><key>alias</key><string>no value</string></dict></array>"
                         "<key>other</key><string>not a list</string></dict>"));
    LocalGameService* service = useService();
    authenticate(service);
    EXPECT_EQ(std::vector<std::string>{"good"}, service->reportedAchievements());
    std::vector<LocalGameService::ScoreEntry> scores = service->scores("board");
    ASSERT_EQ(1u, scores.size());
    EXPECT_EQ(8, scores[0].value);
    EXPECT_TRUE(service->scores("other").empty());
    ASSERT_EQ("", reportScore(service, "other", 1));
    EXPECT_EQ(1u, service->scores("other").size()) << "the damaged category is replaced at the next write";
}

TEST_F(LocalGameServiceTest, ReportsWithoutAnIdentifierFail) {
    LocalGameService* service = useService();
    authenticate(service);
    EXPECT_NE("", reportAchievement(service, ""));
    EXPECT_NE("", reportScore(service, "", 5));
    EXPECT_TRUE(service->reportedAchievements().empty());
    // Neither signing in nor a failed report creates the file.
    EXPECT_FALSE(pathExists(mServicePath));
}

TEST_F(LocalGameServiceTest, EachCategoryKeepsItsFiftyHighestScores) {
    LocalGameService* service = useService();
    authenticate(service);
    // Of the 52 reports the two lowest, 1 and 2, fall out, which leaves 3 to 52: fifty scores,
    // highest first.
    for (s64 value = 1; value <= 52; ++value) {
        ASSERT_EQ("", reportScore(service, "board", value));
    }
    std::vector<LocalGameService::ScoreEntry> scores = service->scores("board");
    ASSERT_EQ(50u, scores.size());
    EXPECT_EQ(52, scores.front().value);
    EXPECT_EQ(3, scores.back().value);
}

TEST_F(LocalGameServiceTest, RefusedWriteFailsTheReportAndChangesNothing) {
    // A plain file where the folder should be: nothing can be written below it.
    std::string blocker = mFolder.write("blocker", "x");
    // Signing in works without a file, so the reports below fail because of the write and not
    // because the player is signed out.
    LocalGameService* service = new LocalGameService(KFString((blocker + "/LocalGameService.plist").c_str()));
    authenticate(service);
    EXPECT_NE("", reportAchievement(service, "grp.first"));
    EXPECT_NE("", reportScore(service, "board", 5));
    // Asked of the same service, these show that a report whose write failed is not kept in memory
    // either.
    EXPECT_TRUE(service->reportedAchievements().empty());
    EXPECT_TRUE(service->scores("board").empty());
    service->release();
}

TEST_F(LocalGameServiceTest, NotAuthenticatedReportsFailWithoutWriting) {
    const std::string signedOut = plist("<key>signedIn</key><false/>");
    writeWholeFile(mServicePath, signedOut);
    LocalGameService* service = useService();
    authenticate(service);
    EXPECT_NE("", reportAchievement(service, "grp.first"));
    // Comparing the whole text also catches a rewrite that would keep the meaning but change the
    // layout.
    EXPECT_EQ(signedOut, readWholeFile(mServicePath));
}

TEST_F(LocalGameServiceTest, HeldAnswersWaitForTheirRelease) {
    LocalGameService* service = useService();
    // Set before the two calls, so that both answers are held. They are counted at once without a
    // wait, but once released they are waited for, since answers arrive on worker threads.
    service->setHoldsAnswers(true);
    std::atomic<int> answers(0);
    service->setAuthenticateHandler([&](const std::string&) { answers.fetch_add(1); });
    service->loadAchievements([&](const std::vector<std::string>&, const std::string&) { answers.fetch_add(1); });
    EXPECT_EQ(2u, service->heldAnswerCount());
    EXPECT_EQ(0, answers.load());
    service->releaseAnswers();
    EXPECT_TRUE(waitUntil([&] { return answers.load() == 2; }));
}

TEST_F(LocalGameServiceTest, SignInChangeCallsTheHandlerAgain) {
    LocalGameService* service = useService();
    std::atomic<int> answers(0);
    service->setAuthenticateHandler([&](const std::string&) { answers.fetch_add(1); });
    ASSERT_TRUE(waitUntil([&] { return answers.load() == 1; }));
    // The player is already signed in, so this changes nothing and calls no handler; signing out
    // on the next line is the change that brings the count from 1 to 2.
    service->setPlayerSignedIn(true);
    service->setPlayerSignedIn(false);
    ASSERT_TRUE(waitUntil([&] { return answers.load() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return !service->isAuthenticated(); }));
}

} // namespace
