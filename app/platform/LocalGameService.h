#pragma once
// LocalGameService: the stand-in for the platform's online game service. It offers only what
// the score platform relies on: the local player (authenticated flag and alias), the
// authentication handler, achievement reports and loads, and score reports. Every answer
// comes on a worker thread of its own, with an error text or none (empty). What the player
// has reported is kept in "LocalGameService.plist" in the Library folder, written through the
// shared file system; a report whose write fails answers with an error and changes nothing.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFDictionary;

class LocalGameService : public KFObject {
public:
    typedef std::function<void(const std::string& error)> Completion;
    typedef std::function<void(const std::vector<std::string>& identifiers, const std::string& error)>
        AchievementsCompletion;
    typedef std::function<double()> Clock;
    // One reported score of a category.
    struct ScoreEntry {
        s64 value;
        std::string alias;
        double time;
    };
    // Each category keeps its best scores only.
    static const u32 ScoresPerCategory = 50;

    // Reads the file at once; a missing or damaged file gives a signed-in player and no reports.
    explicit LocalGameService(const KFString& filePath);
    LocalGameService(const LocalGameService&) = delete;
    LocalGameService& operator=(const LocalGameService&) = delete;
    // The Library folder's "LocalGameService.plist".
    static KFString defaultFilePath();
    // The text of an engine string for the service; an empty engine string has no bytes at
    // all, which a plain string must not be built from.
    static std::string plainText(const KFString& text);
    // Made on first use over the default file; replaceable (retained) so tests use their own.
    static LocalGameService* sharedService();
    // The shared service when it exists already, without making it.
    static LocalGameService* existingSharedService();
    static void setSharedService(LocalGameService* service);

    // The local player. Not authenticated until the handler has had its first answer.
    virtual bool isAuthenticated() const;
    virtual std::string alias() const;
    // Answers once the outcome is known and again whenever it changes; never offers a
    // sign-in screen. Only the first handler is kept.
    virtual void setAuthenticateHandler(Completion handler);
    // The player signing in or out of the service itself.
    virtual void setPlayerSignedIn(bool signedIn);

    virtual void reportAchievement(const std::string& identifier, Completion completion);
    virtual void loadAchievements(AchievementsCompletion completion);
    virtual void reportScore(const std::string& category, s64 value, Completion completion);

    // What the service holds now (any thread).
    std::vector<std::string> reportedAchievements() const;
    std::vector<ScoreEntry> scores(const std::string& category) const;

    // Times of reports; the wall clock unless a test sets its own.
    void setClock(Clock clock);
    // While held, answers wait (their work not done) until releaseAnswers.
    void setHoldsAnswers(bool holds);
    void releaseAnswers();
    u32 heldAnswerCount() const;
    // Answers started and not yet returned from their worker.
    u32 answersInFlight() const { return mInFlight.load(std::memory_order_acquire); }

    KFString className() const override;
    ~LocalGameService() override;

private:
    class Answer;
    void answer(std::function<void()> work);
    void startAnswer(std::function<void()> work);
    void readFile();
    // Under mMutex: writes the given state; false when the file system refused.
    bool writeState(bool signedIn, const std::map<std::string, double>& achievements,
                    const std::map<std::string, std::vector<ScoreEntry>>& scores);
    KFRef<KFDictionary> stateDictionaryFor(bool signedIn, const std::map<std::string, double>& achievements,
                                     const std::map<std::string, std::vector<ScoreEntry>>& scores) const;
    double now() const;
    void answerAuthentication();

    // A plain string: workers build their own engine strings from it.
    std::string mFilePath;
    mutable std::mutex mMutex;
    bool mSignedIn;
    std::string mAlias;
    std::map<std::string, double> mAchievements;
    std::map<std::string, std::vector<ScoreEntry>> mScores;
    Completion mAuthenticateHandler;
    std::atomic<bool> mAuthenticated;
    Clock mClock;
    bool mHolds;
    std::vector<std::function<void()>> mHeld;
    std::atomic<u32> mInFlight;
};
