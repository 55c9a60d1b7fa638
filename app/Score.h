#pragma once
// Score: one entry of a leaderboard list; reads and writes its state dictionary ("name",
// "userName", "value", "data", "isMyScore").
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFDictionary;

class Score : public KFObject {
public:
    // Reads the state when given.
    explicit Score(KFDictionary* state = nullptr);
    // Values are whole: a negative value reads 0, a larger one saturates.
    void setValue(u64 value);

    void setName(const KFString& name) override;
    KFString name() const override;
    virtual void setUserName(const KFString& userName);
    virtual KFString userName() const;
    virtual void setData(KFObject* data);
    virtual KFObject* data() const;
    virtual void setMyScore(bool myScore);
    virtual bool isMyScore() const;
    // -1, 0 or 1 comparing the values as doubles.
    virtual s32 compare(const Score* other) const;

    double doubleValue() const override;
    u64 unsignedLongLongValue() const override;
    s64 longLongValue() const override;
    bool isEqual(const KFObject* other) const override;
    u32 hash() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    ~Score() override;

private:
    u64 mValue;
    KFString mName;
    KFString mUserName;
    bool mMyScore;
    KFRef<KFObject> mData;
};

// Sort functions for score lists; 0 when either is not a Score.
s32 compareScoresAscending(KFObject* a, KFObject* b);
s32 compareScoresDescending(KFObject* a, KFObject* b);
