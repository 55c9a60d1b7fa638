/*
 * Holds one score with its value, names, attached data and a flag for the player's own, and
 * carries it to and from a dictionary. stateDictionary and restoreState use the same five keys, so
 * a change to one needs the same change in the other. The two free functions at the end order
 * scores through compare.
 */
#include "app/Score.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"

namespace {

// Stored values come from files: a negative, NaN or oversized number saturates instead of
// converting out of range.
u64 wholeValueOf(KFObject* object) {
    if (object == nullptr || object->objectType() != KFObjectTypeNumber) {
        return 0;
    }
    double value = object->doubleValue();
    // Written as a negated test so that NaN, for which every comparison is false, also gives 0.
    if (!(value > 0.0)) {
        return 0;
    }
    // The bound is 2 to the power 64, the first value a u64 cannot hold; its largest value has no
    // exact double.
    if (value >= 18446744073709551616.0) {
        return ~u64(0);
    }
    return object->unsignedLongLongValue();
}

KFString stringOf(KFObject* object) {
    return (object != nullptr && object->objectType() == KFObjectTypeString) ? *static_cast<KFString*>(object)
                                                                              : KFString();
}

} // namespace

// The fields get their defaults first, because a null state leaves them as they are.
Score::Score(KFDictionary* state) : mValue(0), mMyScore(false) { restoreState(state); }

void Score::setValue(u64 value) { mValue = value; }
void Score::setName(const KFString& name) { mName = name; }
KFString Score::name() const { return mName; }
void Score::setUserName(const KFString& userName) { mUserName = userName; }
KFString Score::userName() const { return mUserName; }

void Score::setData(KFObject* data) {
    mData = data;
}

KFObject* Score::data() const { return mData; }
void Score::setMyScore(bool myScore) { mMyScore = myScore; }
bool Score::isMyScore() const { return mMyScore; }

// Answers -1, 0 or 1; other must not be null.
s32 Score::compare(const Score* other) const {
    double a = doubleValue();
    double b = other->doubleValue();
    return a < b ? -1 : (a > b ? 1 : 0);
}

double Score::doubleValue() const { return double(mValue); }
u64 Score::unsignedLongLongValue() const { return mValue; }
s64 Score::longLongValue() const { return s64(mValue); }

// The attached data and the own-score flag do not count towards equality.
bool Score::isEqual(const KFObject* other) const {
    const Score* score = dynamic_cast<const Score*>(other);
    return score != nullptr && score->mValue == mValue && score->mName.isEqual(&mName) &&
           score->mUserName.isEqual(&mUserName);
}

// Uses just the fields isEqual compares, so equal scores hash alike; a field added to one must
// suit the other.
u32 Score::hash() const { return u32(mValue) * mName.hash() * mUserName.hash(); }

// A given dictionary replaces everything: a missing or mistyped name becomes empty, a missing
// value 0, and missing data clears the old.
void Score::restoreState(KFDictionary* state) {
    if (state == nullptr) {
        return;
    }
    mName = stringOf(state->objectForKey("name"));
    mUserName = stringOf(state->objectForKey("userName"));
    mValue = wholeValueOf(state->objectForKey("value"));
    setData(state->objectForKey("data"));
    KFObject* myScore = state->objectForKey("isMyScore");
    mMyScore = myScore != nullptr && myScore->objectType() == KFObjectTypeNumber && myScore->boolValue();
}

KFDictionary Score::stateDictionary() const {
    KFDictionary state;
    state.setStringForKey(mName, "name");
    state.setStringForKey(mUserName, "userName");
    state.setUnsignedLongLongForKey(mValue, "value");
    if (mData != nullptr) {
        state.setObjectForKey(mData, "data");
    }
    state.setBoolForKey(mMyScore, "isMyScore");
    return state;
}

KFString Score::className() const { return "Score"; }
Score::~Score() { setData(nullptr); }

s32 compareScoresAscending(KFObject* a, KFObject* b) {
    const Score* first = dynamic_cast<const Score*>(a);
    const Score* second = dynamic_cast<const Score*>(b);
    // Null or an object of another class counts as equal to anything, instead of being
    // dereferenced.
    if (first == nullptr || second == nullptr) {
        return 0;
    }
    return first->compare(second);
}

// Negating is enough because the results are only -1, 0 and 1: for 300 and 200 ascending gives 1,
// this gives -1.
s32 compareScoresDescending(KFObject* a, KFObject* b) { return -compareScoresAscending(a, b); }
