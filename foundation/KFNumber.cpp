/*
 * Reads the bytes a number keeps under its one-letter code back as the type asked for, and
 * compares, hashes and prints numbers. The integer conversions start from the 64 bits that
 * integerBits builds and cut them down, while the real ones and compare go through realValue.
 * Equality and hashing go through keyOf, which sets the code aside. A new code therefore has to be
 * added to each of these switches, or it falls to their defaults and reads as 0.
 */
#include "foundation/KFNumber.h"

#include <cmath>
#include <cstring>

#include "foundation/KFString.h"

// ---------------------------------------------------------------------------------------
// Reading the stored value

static char codeOf(const KFNumber& number) {
    // An empty or longer encoding gives 0, which the switches below send to their defaults.
    const char* code = number.typeEncoding();
    return code && code[0] && !code[1] ? code[0] : 0;
}

template <typename T> static T stored(const KFNumber& number) {
    T value = 0;
    // A size that disagrees with the code's type leaves the value 0 rather than reading past the
    // buffer; memcpy asks nothing of the buffer's alignment.
    if (number.bytes() && number.size() == sizeof(T)) {
        memcpy(&value, number.bytes(), sizeof(T));
    }
    return value;
}

// Reals truncate toward zero; NaN reads 0 and values beyond the 64-bit range pin to its
// ends, where a plain cast would be undefined.
static s64 truncatedReal(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^63, one past INT64_MAX, which has no exact double; hence >= here. The lower
    // bound, -2^63, is exact and casts as it is, hence <.
    if (value >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (value < -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<s64>(value);
}

// The 64 bits every integer conversion starts from.
static u64 integerBits(const KFNumber& number) {
    switch (codeOf(number)) {
    case 'b':
        return stored<u8>(number);
    case 'i':
        // Widening through s64 extends the sign: -1 becomes 64 set bits, while the unsigned
        // 4294967295 below keeps its upper half zero.
        return static_cast<u64>(static_cast<s64>(stored<s32>(number)));
    case 'q':
        return static_cast<u64>(stored<s64>(number));
    case 'I':
        return stored<u32>(number);
    case 'Q':
        return stored<u64>(number);
    case 'f':
        return static_cast<u64>(truncatedReal(stored<float>(number)));
    case 'd':
        return static_cast<u64>(truncatedReal(stored<double>(number)));
    default:
        return 0;
    }
}

static double realValue(const KFNumber& number) {
    switch (codeOf(number)) {
    case 'b':
        return stored<u8>(number);
    case 'i':
        return stored<s32>(number);
    case 'q':
        return static_cast<double>(stored<s64>(number));
    case 'I':
        return stored<u32>(number);
    case 'Q':
        return static_cast<double>(stored<u64>(number));
    case 'f':
        return stored<float>(number);
    case 'd':
        return stored<double>(number);
    default:
        return 0.0;
    }
}

// What a number means, independent of its code: an exact integer (sign and 64 bits) or a
// real that is not one. Equality and hashing both read this, so they always agree.
struct KFNumberKey {
    // When false, only real carries the value; when true, real stays 0.0.
    bool integral;
    bool negative;
    // Negative integers are held in two's complement, so -1 and 2^64 - 1 share these bits and only
    // the negative flag tells them apart.
    u64 bits;
    double real;
};

static KFNumberKey keyOf(const KFNumber& number) {
    KFNumberKey key = {true, false, 0, 0.0};
    switch (codeOf(number)) {
    case 'b':
    case 'I':
    case 'Q':
        key.bits = integerBits(number);
        return key;
    case 'i':
    case 'q': {
        s64 value = static_cast<s64>(integerBits(number));
        key.negative = value < 0;
        key.bits = static_cast<u64>(value);
        return key;
    }
    default:
        break;
    }
    // A whole real in the range -2^63 up to, but not including, 2^64 takes the integer form, so
    // 5.0 gets the same key as the integer 5, and -0.0 the same as 0. 2.5 and NaN fail the floor
    // test and infinities fail the range test, so they stay real.
    double value = realValue(number);
    if (std::floor(value) == value && value >= -9223372036854775808.0 && value < 18446744073709551616.0) {
        key.negative = value < 0;
        // A negative value goes through s64 because casting a negative real straight to an
        // unsigned type is undefined.
        key.bits = key.negative ? static_cast<u64>(static_cast<s64>(value)) : static_cast<u64>(value);
        return key;
    }
    key.integral = false;
    key.real = value;
    return key;
}

static u32 hashBytes(const void* bytes, u32 size) {
    const u8* data = static_cast<const u8*>(bytes);
    u32 h = 0;
    for (u32 i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits; the bytes 1, 2 give 1 * 31 + 2 = 33.
        h = h * 31u + data[i];
    }
    return h;
}

// ---------------------------------------------------------------------------------------
// Construction

KFNumber::KFNumber(bool value) : KFValue(nullptr, 1, "b") {
    if (mBytes) {
        // Storing exactly 1 or 0 gives equal booleans the same byte, which keyOf reads as the
        // integer 1 or 0.
        mBytes[0] = value ? 1 : 0;
    }
}

// In this and the constructors below, the letter must name the type passed: stored() picks its
// type by the letter and reads 0 if the size differs.
KFNumber::KFNumber(int value) : KFValue(&value, sizeof(value), "i") {}

KFNumber::KFNumber(long long value) : KFValue(&value, sizeof(value), "q") {}

KFNumber::KFNumber(unsigned int value) : KFValue(&value, sizeof(value), "I") {}

KFNumber::KFNumber(unsigned long long value) : KFValue(&value, sizeof(value), "Q") {}

KFNumber::KFNumber(float value) : KFValue(&value, sizeof(value), "f") {}

KFNumber::KFNumber(double value) : KFValue(&value, sizeof(value), "d") {}

s32 KFNumber::compare(const KFNumber* other) const {
    // Null gives 0, the same answer as an equal number.
    if (!other) {
        return 0;
    }
    double a = doubleValue();
    double b = other->doubleValue();
    if (a < b) {
        return -1;
    }
    return a > b ? 1 : 0;
}

KFString KFNumber::description() const {
    switch (codeOf(*this)) {
    case 'b':
        return intValue() ? "true" : "false";
    case 'i':
        return KFString::stringWithFormat("%i", intValue());
    case 'I':
        return KFString::stringWithFormat("%u", unsignedIntValue());
    case 'f':
    case 'd':
        // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06; the text is not an
        // exact copy of the value.
        return KFString::stringWithFormat("%g", doubleValue());
    case 'q':
        return KFString::stringWithFormat("%lli", static_cast<long long>(longLongValue()));
    case 'Q':
        return KFString::stringWithFormat("%llu", static_cast<unsigned long long>(unsignedLongLongValue()));
    default:
        return KFValue::description();
    }
}

// Integers in the 32-bit range hash to their value, so small keys spread evenly; every
// other number hashes what it means, never its code, so equal numbers hash alike.
u32 KFNumber::hash() const {
    KFNumberKey key = keyOf(*this);
    // Without a usable code the base class hashes, just as isEqual leaves such numbers to the base
    // class.
    if (!codeOf(*this)) {
        return KFValue::hash();
    }
    if (key.integral) {
        s64 value = static_cast<s64>(key.bits);
        // -1 hashes to 0xFFFFFFFF directly, while 3000000000 is above INT32_MAX and has its eight
        // bytes hashed.
        bool small = key.negative ? value >= INT32_MIN : key.bits <= INT32_MAX;
        if (small) {
            return static_cast<u32>(value);
        }
        // The extra mix separates values that share 64 bits but differ in sign, such as -2^63 and
        // 2^63.
        return hashBytes(&key.bits, sizeof(key.bits)) ^ (key.negative ? 0x9E3779B9u : 0u);
    }
    return hashBytes(&key.real, sizeof(key.real));
}

// ---------------------------------------------------------------------------------------
// Conversions: three primitives read the stored value, the rest derive from them.

bool KFNumber::boolValue() const {
    // Tests the integer after truncation, so 0.5 reads false.
    return unsignedIntValue() != 0;
}

s8 KFNumber::charValue() const {
    return static_cast<s8>(static_cast<u8>(unsignedIntValue()));
}

s16 KFNumber::shortValue() const {
    return static_cast<s16>(static_cast<u16>(unsignedIntValue()));
}

s32 KFNumber::intValue() const {
    // Keeps the low 32 bits and reinterprets them: 3000000000 comes back as -1294967296.
    return static_cast<s32>(unsignedIntValue());
}

s64 KFNumber::longValue() const {
    // Long is 32 bits wide here, then sign-extended: 4294967301 reads 5, and only the long long
    // conversions keep all 64 bits.
    return intValue();
}

s64 KFNumber::longLongValue() const {
    return static_cast<s64>(integerBits(*this));
}

u8 KFNumber::unsignedCharValue() const {
    return static_cast<u8>(unsignedIntValue() & 0xff);
}

u16 KFNumber::unsignedShortValue() const {
    return static_cast<u16>(unsignedIntValue() & 0xffff);
}

u32 KFNumber::unsignedIntValue() const {
    return static_cast<u32>(integerBits(*this));
}

u64 KFNumber::unsignedLongValue() const {
    // Zero-extends the low 32 bits, so an int of -1 reads 4294967295 here but 2^64 - 1 from
    // unsignedLongLongValue.
    return unsignedIntValue();
}

u64 KFNumber::unsignedLongLongValue() const {
    return integerBits(*this);
}

float KFNumber::floatValue() const {
    return static_cast<float>(doubleValue());
}

double KFNumber::doubleValue() const {
    return realValue(*this);
}

u32 KFNumber::objectType() const {
    return KFObjectTypeNumber;
}

// Numbers never change, so a copy is the same object with one more reference.
KFObject* KFNumber::copy() const {
    return KFRef<KFNumber>(const_cast<KFNumber*>(this)).take();
}

// Equal when both mean the same number, whichever side asks: an integer equals a real
// only when the real is exactly that integer.
bool KFNumber::isEqual(const KFObject* other) const {
    // Identity comes first, so a NaN number equals itself, although two separate NaN numbers fail
    // the final comparison.
    if (other == this) {
        return true;
    }
    const KFNumber* number = dynamic_cast<const KFNumber*>(other);
    if (!number) {
        return false;
    }
    if (!codeOf(*this) || !codeOf(*number)) {
        return KFValue::isEqual(number);
    }
    KFNumberKey a = keyOf(*this);
    KFNumberKey b = keyOf(*number);
    if (a.integral != b.integral) {
        return false;
    }
    if (a.integral) {
        return a.negative == b.negative && a.bits == b.bits;
    }
    return a.real == b.real;
}

KFString KFNumber::className() const {
    return "KFNumber";
}

const char* KFNumber::smallestTypeCode() const {
    // Booleans, fractions and values outside the s32 range keep their own code, so 5000000000
    // stored as "q" stays "q". Past this point intValue is exact.
    if (!isInteger() || codeOf(*this) == 'b') {
        return typeEncoding();
    }
    s32 value = intValue();
    if (value >= 0) {
        if (value < 255) {
            return "C";
        }
        return value < 65535 ? "S" : "L";
    }
    // Negative values have no 16-bit step: -5 gives "c" and -300 gives "l".
    return value >= -128 ? "c" : "l";
}

bool KFNumber::isInteger() const {
    // True only for a whole value that fits s32: 2.5 is compared with 2 and fails, and so does
    // 3000000000, whose intValue is negative.
    return doubleValue() == static_cast<double>(intValue());
}

bool KFNumber::isNonNegative() const {
    switch (codeOf(*this)) {
    case 'i':
        return intValue() >= 0;
    case 'q':
        return longLongValue() >= 0;
    case 'f':
    case 'd':
        // NaN fails this test and counts as not non-negative, while -0.0 passes.
        return doubleValue() >= 0.0;
    case 'b':
    case 'I':
    case 'Q':
        return true;
    default:
        return false;
    }
}

KFNumber::~KFNumber() {}
