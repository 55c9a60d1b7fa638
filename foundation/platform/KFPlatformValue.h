#pragma once
// KFPlatformValue: the stand-in for the platform's collection objects (arrays, maps,
// numbers, strings, byte buffers and the null marker) that Linux does not have. The
// object bridge converts property-list trees to and from it, and the cloud key-value
// store keeps its values in it. Nil (no object at all) is distinct from Null (the
// platform's null marker object).
#include <string>
#include <vector>

#include "foundation/KFObject.h"

class KFPlatformValue : public KFObject {
public:
    enum Kind : u32 {
        KindNil = 0,
        KindNull = 1,
        KindBool = 2,
        KindNumber = 3,
        KindString = 4,
        KindBytes = 5,
        KindArray = 6,
        KindMap = 7,
    };

    KFPlatformValue();
    KFPlatformValue(const KFPlatformValue& other);
    KFPlatformValue& operator=(const KFPlatformValue& other);

    static KFPlatformValue nullValue();
    static KFPlatformValue boolValueOf(bool value);
    static KFPlatformValue numberValue(double value);
    static KFPlatformValue stringValue(const std::string& text);
    static KFPlatformValue bytesValue(const void* bytes, size_t length);
    static KFPlatformValue arrayValue();
    static KFPlatformValue mapValue();

    Kind kind() const { return mKind; }
    bool isNil() const { return mKind == KindNil; }
    bool boolean() const { return mNumber != 0.0; }
    double number() const { return mNumber; }
    // The text of a string, or the bytes of a byte buffer.
    const std::string& text() const { return mText; }

    // Arrays: the elements in order. Maps: keys and values at matching indexes.
    u32 elementCount() const { return u32(mValues.size()); }
    const KFPlatformValue& elementAtIndex(u32 index) const { return mValues[index]; }
    const KFPlatformValue& keyAtIndex(u32 index) const { return mKeys[index]; }
    void addElement(const KFPlatformValue& value);
    // Replaces the value of an equal key, or adds the pair.
    void setValueForKey(const KFPlatformValue& value, const KFPlatformValue& key);
    // The value stored under an equal key, or nil.
    KFPlatformValue valueForKey(const KFPlatformValue& key) const;

    bool operator==(const KFPlatformValue& other) const;
    bool operator!=(const KFPlatformValue& other) const { return !(*this == other); }

    KFString className() const override;

    ~KFPlatformValue() override;

private:
    explicit KFPlatformValue(Kind kind);

    Kind mKind;
    double mNumber;
    std::string mText;
    std::vector<KFPlatformValue> mKeys;
    std::vector<KFPlatformValue> mValues;
};
