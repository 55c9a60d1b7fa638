#pragma once
// Leaderboard: a named ranking from "ScorePlatform.plist". It keeps four sorted, bounded
// score lists (local, and the remote scopes global, friends and user), caches them in the
// settings ("ScorePlatform" → "leaderboards"), submits new scores to the game service and
// reloads its lists, telling its listeners when an upload or a load has ended.
#include <functional>
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFDictionary;
class LeaderboardListener;
class Score;

class Leaderboard : public KFObject {
public:
    enum : u32 { KindLocal = 0, KindRemote = 1 };
    enum : s32 { ScopeGlobal = 0, ScopeFriends = 1, ScopeUser = 2 };
    static const u32 NoPlace = 0x7fffffff;

    // Reads the entry when given, then loads scope 0.
    Leaderboard(const KFString& identifier, KFDictionary* entry);
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;
    static void loadLeaderboards(KFDictionary* configuration);
    // Not retained for the caller; null when there is none.
    static Leaderboard* leaderboardNamed(const KFString& identifier);
    static KFArray allLeaderboardIdentifiers();
    static void removeAllLeaderboards();
    static void addLeaderboardListener(LeaderboardListener* listener);
    static void removeLeaderboardListener(LeaderboardListener* listener);
    // Seconds since 1970 for the load limit; the environment's clock unless a test sets one.
    static void setClock(std::function<double()> clock);

    virtual KFString identifier() const;
    KFString name() const override;
    virtual KFString remoteIdentifier() const;
    virtual KFString icon() const;
    virtual KFString title() const;
    virtual KFString text() const;
    virtual double valueMultiplier() const;
    virtual KFArray scores(u32 kind, s32 scope) const;
    virtual bool isAvailableWithoutSignIn() const;
    virtual u32 localLimit() const;
    virtual u32 remoteLimit() const;
    virtual bool isAscending() const;
    virtual void submitScore(Score* score);
    virtual void loadScores(s32 scope);
    virtual void scoresDidLoad(s32 scope, u32 error);
    virtual void scoreDidUpload(Score* score, u32 error);
    virtual void addScore(Score* score);
    virtual u32 placeForScore(Score* score, u32 kind, s32 scope) const;
    // Not retained for the caller; null when none of the list is the player's.
    virtual Score* myScore(u32 kind, s32 scope) const;
    virtual u32 placeOffset(s32 scope) const;
    virtual void setPlaceOffset(u32 offset, s32 scope);

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    ~Leaderboard() override;

private:
    static const u32 ListCount = 4;
    // The list of a kind and scope (0 local, 1 to 3 the remote scopes), or -1.
    static s32 listIndex(u32 kind, s32 scope);
    KFCompareFunction compareFunction() const;
    void loadCache();
    void saveCache();

    KFString mIdentifier;
    KFString mName;
    KFString mRemoteIdentifier;
    KFString mIcon;
    KFString mTitle;
    KFString mText;
    double mValueMultiplier;
    bool mAscending;
    KFRef<KFArray> mLists[ListCount];
    u32 mLocalLimit;
    u32 mRemoteLimit;
    double mLastLoadTime[3];
    u32 mPlaceOffset[3];
};
