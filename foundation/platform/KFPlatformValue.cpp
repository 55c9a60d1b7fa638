/*
 * Holds one value of a property-list-like tree, with the kind tag deciding which storage matters.
 * Booleans and numbers share mNumber, strings and byte buffers share mText, and arrays use mValues
 * alone. Maps pair mKeys with mValues by index. Values start in the static factories, containers
 * are then filled through addElement or setValueForKey, and map lookups rest on operator==.
 */
#include "foundation/platform/KFPlatformValue.h"

#include "foundation/KFString.h"

KFPlatformValue::KFPlatformValue() : KFPlatformValue(KindNil) {}

KFPlatformValue::KFPlatformValue(Kind kind) : mKind(kind), mNumber(0.0) {}

KFPlatformValue::KFPlatformValue(const KFPlatformValue& other)
    : KFObject(other), mKind(other.mKind), mNumber(other.mNumber), mText(other.mText), mKeys(other.mKeys),
      mValues(other.mValues) {}

KFPlatformValue& KFPlatformValue::operator=(const KFPlatformValue& other) {
    if (this != &other) {
        mKind = other.mKind;
        mNumber = other.mNumber;
        mText = other.mText;
        mKeys = other.mKeys;
        mValues = other.mValues;
    }
    return *this;
}

KFPlatformValue KFPlatformValue::nullValue() {
    return KFPlatformValue(KindNull);
}

KFPlatformValue KFPlatformValue::boolValueOf(bool value) {
    KFPlatformValue result(KindBool);
    result.mNumber = value ? 1.0 : 0.0;
    return result;
}

KFPlatformValue KFPlatformValue::numberValue(double value) {
    KFPlatformValue result(KindNumber);
    result.mNumber = value;
    return result;
}

KFPlatformValue KFPlatformValue::stringValue(const std::string& text) {
    KFPlatformValue result(KindString);
    result.mText = text;
    return result;
}

// The explicit length keeps embedded zero bytes. A null pointer or zero length gives an empty
// buffer, which is still of kind bytes and not nil.
KFPlatformValue KFPlatformValue::bytesValue(const void* bytes, size_t length) {
    KFPlatformValue result(KindBytes);
    if (bytes && length > 0) {
        result.mText.assign(static_cast<const char*>(bytes), length);
    }
    return result;
}

KFPlatformValue KFPlatformValue::arrayValue() {
    return KFPlatformValue(KindArray);
}

KFPlatformValue KFPlatformValue::mapValue() {
    return KFPlatformValue(KindMap);
}

void KFPlatformValue::addElement(const KFPlatformValue& value) {
    // On any other kind the call is silently ignored.
    if (mKind == KindArray) {
        mValues.push_back(value);
    }
}

void KFPlatformValue::setValueForKey(const KFPlatformValue& value, const KFPlatformValue& key) {
    if (mKind != KindMap) {
        return;
    }
    // The linear search keeps keys unique, and appending to both vectors together keeps their
    // indexes matched.
    for (size_t i = 0; i < mKeys.size(); i++) {
        if (mKeys[i] == key) {
            mValues[i] = value;
            return;
        }
    }
    mKeys.push_back(key);
    mValues.push_back(value);
}

// Returns a copy, so changing the result leaves the map as it was. Kinds other than maps have no
// keys and give nil.
KFPlatformValue KFPlatformValue::valueForKey(const KFPlatformValue& key) const {
    for (size_t i = 0; i < mKeys.size(); i++) {
        if (mKeys[i] == key) {
            return mValues[i];
        }
    }
    return KFPlatformValue();
}

bool KFPlatformValue::operator==(const KFPlatformValue& other) const {
    // Kinds must match first, so true and the number 1 differ although both store 1.0.
    if (mKind != other.mKind || mNumber != other.mNumber || mText != other.mText ||
        mValues.size() != other.mValues.size()) {
        return false;
    }
    if (mKind != KindMap) {
        // Arrays compare element by element in order, recursing into nested values; scalars have
        // no elements and are equal here.
        return mValues == other.mValues;
    }
    // Maps compare as sets of pairs, whatever order they were filled in.
    for (size_t i = 0; i < mKeys.size(); i++) {
        // With equal sizes and unique keys, looking up one side's keys is enough: {a:1, b:2}
        // equals {b:2, a:1}.
        KFPlatformValue otherValue = other.valueForKey(mKeys[i]);
        if (otherValue.isNil() || otherValue != mValues[i]) {
            return false;
        }
    }
    return true;
}

KFString KFPlatformValue::className() const {
    return "KFPlatformValue";
}

KFPlatformValue::~KFPlatformValue() {}
