// Values, numbers, pointers and the shared null: the seven number codes and their
// conversions, text forms, equality that agrees with hashing, and the narrowest codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "foundation/KFString.h"
#include "foundation/KFValue.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFValueTest : public LeakCheckedTest {};

// Lets a table row name the constructor to use, so that one row type can cover all seven number
// types.
enum Maker { Bool, Int, LongLong, UInt, ULongLong, Float, Double };

// The value travels as a double and is cast to the chosen type. Rows must keep it within that
// type's range, since an out-of-range cast from a real to an integer is undefined; 4000000000 is
// therefore made as UInt, not Int. The caller releases the result.
KFNumber* make(Maker maker, double value) {
    switch (maker) {
    case Bool:
        return new KFNumber(value != 0.0);
    case Int:
        return new KFNumber(static_cast<int>(value));
    case LongLong:
        return new KFNumber(static_cast<long long>(value));
    case UInt:
        return new KFNumber(static_cast<unsigned int>(value));
    case ULongLong:
        return new KFNumber(static_cast<unsigned long long>(value));
    case Float:
        return new KFNumber(static_cast<float>(value));
    case Double:
        return new KFNumber(value);
    }
    return nullptr;
}

TEST_F(KFValueTest, EachConstructorStoresItsCodeAndConverts) {
    struct Row {
        const char* name;
        // Created with the table and released at the end of its row's pass through the loop.
        KFNumber* number;
        const char* code;
        u32 size;
        const char* description;
        s64 longLongValue;
        u32 unsignedIntValue;
        double doubleValue;
        bool boolValue;
    };
    // The conversions keep bits, not magnitude: the largest unsigned long long reads as -1, and
    // int -5 reads unsigned as 2^32 - 5 = 4294967291. boolValue follows the 32-bit integer, so
    // 0.25, cut to 0, is false, and so is 2^32, whose low 32 bits are zero.
    Row rows[] = {
        {"bool", new KFNumber(true), "b", 1, "true", 1, 1, 1.0, true},
        {"false", new KFNumber(false), "b", 1, "false", 0, 0, 0.0, false},
        {"int", new KFNumber(-5), "i", 4, "-5", -5, 4294967291u, -5.0, true},
        {"long long", new KFNumber(-9000000000ll), "q", 8, "-9000000000", -9000000000ll,
         static_cast<u32>(static_cast<u64>(-9000000000ll)), -9e9, true},
        {"unsigned", new KFNumber(4294967295u), "I", 4, "4294967295", 4294967295ll, 4294967295u, 4294967295.0,
         true},
        {"unsigned long long", new KFNumber(18446744073709551615ull), "Q", 8, "18446744073709551615", -1,
         0xFFFFFFFFu, 18446744073709551615.0, true},
        {"float", new KFNumber(1.0f), "f", 4, "1", 1, 1, 1.0, true},
        {"double", new KFNumber(0.25), "d", 8, "0.25", 0, 0, 0.25, false},
        {"negative double", new KFNumber(-2.75), "d", 8, "-2.75", -2, 0xFFFFFFFEu, -2.75, true},
        {"2^32 as q", new KFNumber(4294967296ll), "q", 8, "4294967296", 4294967296ll, 0, 4294967296.0, false},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.number->typeEncoding(), row.code);
        EXPECT_EQ(row.number->size(), row.size);
        EXPECT_EQ(textOf(row.number->description()), row.description);
        EXPECT_EQ(row.number->longLongValue(), row.longLongValue);
        EXPECT_EQ(row.number->unsignedLongLongValue(), static_cast<u64>(row.longLongValue));
        EXPECT_EQ(row.number->unsignedIntValue(), row.unsignedIntValue);
        EXPECT_EQ(row.number->intValue(), static_cast<s32>(row.unsignedIntValue));
        // longValue passes through 32 bits and is then sign-extended. For -9000000000 the low half
        // is 3884901888, so the result is -410065408 and not the stored number.
        EXPECT_EQ(row.number->longValue(), static_cast<s64>(static_cast<s32>(row.unsignedIntValue)));
        // Widened without a sign, unlike longValue: int -5 gives 4294967291 here.
        EXPECT_EQ(row.number->unsignedLongValue(), static_cast<u64>(row.unsignedIntValue));
        // Only the low byte counts, read as signed: 4294967295 gives -1.
        EXPECT_EQ(row.number->charValue(), static_cast<s8>(row.unsignedIntValue & 0xff));
        EXPECT_EQ(row.number->unsignedShortValue(), row.unsignedIntValue & 0xffff);
        EXPECT_EQ(row.number->doubleValue(), row.doubleValue);
        EXPECT_EQ(row.number->floatValue(), static_cast<float>(row.doubleValue));
        EXPECT_EQ(row.number->boolValue(), row.boolValue);
        EXPECT_EQ(row.number->objectType(), KFObjectTypeNumber);
        EXPECT_EQ(textOf(row.number->className()), "KFNumber");
        row.number->release();
    }
}

TEST_F(KFValueTest, RealsOutsideTheIntegerRangeSaturateAndNaNReadsZero) {
    struct Row {
        const char* name;
        double value;
        s64 longLongValue;
    };
    // 2^63 is one more than the largest s64, so it stops at that maximum, while -2^63 is exactly
    // the minimum and fits.
    const Row rows[] = {
        {"NaN", std::nan(""), 0},
        {"huge", 1e300, std::numeric_limits<s64>::max()},
        {"tiny", -1e300, std::numeric_limits<s64>::min()},
        {"infinity", std::numeric_limits<double>::infinity(), std::numeric_limits<s64>::max()},
        {"2^63", 9223372036854775808.0, std::numeric_limits<s64>::max()},
        {"-2^63", -9223372036854775808.0, std::numeric_limits<s64>::min()},
        {"truncates toward zero", -7.9, -7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFNumber real(row.value);
        KFNumber single(static_cast<float>(row.value));
        EXPECT_EQ(real.longLongValue(), row.longLongValue);
        // The 32-bit value is cut from the saturated 64-bit one, not saturated again: 1e300 gives
        // 0xFFFFFFFF and -1e300 gives 0.
        EXPECT_EQ(real.unsignedIntValue(), static_cast<u32>(row.longLongValue));
        // Repeats the check in single precision only for values a float can hold; 3e38 lies just
        // under its limit. NaN and infinity are checked separately below.
        if (!std::isnan(row.value) && std::fabs(row.value) < 3e38) {
            EXPECT_EQ(single.longLongValue(), row.longLongValue);
        }
    }
    KFNumber notANumber(std::nan(""));
    EXPECT_EQ(notANumber.intValue(), 0);
    // C++ itself turns NaN into true; here it reads as integer 0 and so as false.
    EXPECT_FALSE(notANumber.boolValue());
    EXPECT_FALSE(notANumber.isInteger());
    KFNumber floatInfinity(std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatInfinity.longLongValue(), std::numeric_limits<s64>::max());
}

TEST_F(KFValueTest, NumberEqualityIsSymmetricAndAgreesWithTheHash) {
    struct Row {
        const char* name;
        KFNumber* a;
        KFNumber* b;
        bool equal;
    };
    // Equality goes by exact numeric value, whatever the types. Unsigned 3000000000 and int
    // -1294967296 share their bits but differ in value. The largest unsigned long long would round
    // up to 2^64 if both sides were compared as doubles, so that row needs an exact comparison.
    // 0.1f is not the double 0.1, while 0.5 is exact in both.
    Row rows[] = {
        {"int 5, double 5.5", new KFNumber(5), new KFNumber(5.5), false},
        {"int 5, double 5.0", new KFNumber(5), new KFNumber(5.0), true},
        {"int -5, long long -5", new KFNumber(-5), new KFNumber(-5ll), true},
        {"int -5, double -5.0", new KFNumber(-5), new KFNumber(-5.0), true},
        {"bool true, int 1", new KFNumber(true), new KFNumber(1), true},
        {"unsigned 3e9, long long 3e9", new KFNumber(3000000000u), new KFNumber(3000000000ll), true},
        {"unsigned 3e9, int with the same bits", new KFNumber(3000000000u), new KFNumber(-1294967296), false},
        {"float 0.5, double 0.5", new KFNumber(0.5f), new KFNumber(0.5), true},
        {"float 0.1, double 0.1", new KFNumber(0.1f), new KFNumber(0.1), false},
        {"long long 2^40, double 2^40", new KFNumber(1099511627776ll), new KFNumber(1099511627776.0), true},
        {"long long -1, unsigned long long max", new KFNumber(-1ll), new KFNumber(18446744073709551615ull),
         false},
        {"unsigned long long max, double 2^64", new KFNumber(18446744073709551615ull),
         new KFNumber(18446744073709551616.0), false},
        {"unsigned long long 2^63, double 2^63", new KFNumber(9223372036854775808ull),
         new KFNumber(9223372036854775808.0), true},
        {"double -0.0, int 0", new KFNumber(-0.0), new KFNumber(0), true},
        {"int 0, bool false", new KFNumber(0), new KFNumber(false), true},
        {"int 7, int 8", new KFNumber(7), new KFNumber(8), false},
        {"double 2.5, float 2.5", new KFNumber(2.5), new KFNumber(2.5f), true},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a->isEqual(row.b), row.equal);
        // Asked from both sides, because each object may hold a different type and take a
        // different path.
        EXPECT_EQ(row.b->isEqual(row.a), row.equal);
        // Equal numbers must share a hash to work as keys. Unequal ones may collide, so nothing is
        // asked of them here.
        if (row.equal) {
            EXPECT_EQ(row.a->hash(), row.b->hash());
        }
        row.a->release();
        row.b->release();
    }
    KFNumber nan1(std::nan(""));
    KFNumber nan2(std::nan(""));
    // An object equals itself even when it holds NaN, so it can be found again in a container; two
    // separate NaN objects stay unequal.
    EXPECT_TRUE(nan1.isEqual(&nan1));
    EXPECT_FALSE(nan1.isEqual(&nan2));
    KFString five("5");
    EXPECT_FALSE(KFNumber(5).isEqual(&five)); // a number only equals numbers
    EXPECT_FALSE(KFNumber(5).isEqual(nullptr));
}

TEST_F(KFValueTest, SmallIntegersHashToTheirValue) {
    EXPECT_EQ(KFNumber(5).hash(), 5u);
    // A negative integer hashes to its low 32 bits.
    EXPECT_EQ(KFNumber(-1).hash(), 0xFFFFFFFFu);
    // Equal to int 5, so it must hash alike. 5.5 must not simply be cut to 5 and hashed as that.
    EXPECT_EQ(KFNumber(5.0).hash(), 5u);
    EXPECT_NE(KFNumber(5.5).hash(), KFNumber(5).hash());
}

TEST_F(KFValueTest, SmallestTypeCodeNamesTheNarrowestIntegerType) {
    struct Row {
        Maker maker;
        double value;
        const char* code;
    };
    // The unsigned codes stop one short of their type's maximum: 254 is still "C" but 255 is "S",
    // and 65534 is "S" but 65535 is "L". Below zero, -128 is the last "c" and -129 goes straight
    // to "l". A real with a whole value is treated as an integer, so 3.0 gives "C", while 0.5
    // stays "d".
    const Row rows[] = {
        {Int, 200, "C"},
        {Int, 255, "S"},
        {Int, 0, "C"},
        {Int, 254, "C"},
        {Int, 65534, "S"},
        {Int, 65535, "L"},
        {Int, -5, "c"},
        {Int, -128, "c"},
        {Int, -129, "l"},
        {Int, -200, "l"},
        {Double, 0.5, "d"},
        {Double, 3.0, "C"},
        {Bool, 1, "b"},
        {LongLong, 1099511627776.0, "q"},
        {UInt, 4000000000.0, "I"},
        {Float, -70000, "l"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value));
        KFNumber* number = make(row.maker, row.value);
        EXPECT_STREQ(number->smallestTypeCode(), row.code);
        number->release();
    }
}

TEST_F(KFValueTest, IntegerAndSignQueries) {
    struct Row {
        Maker maker;
        double value;
        bool integer;
        bool nonNegative;
    };
    // The two answers are independent. 2^32 is whole but one past the largest 32-bit unsigned
    // value, and does not count as an integer, yet it is non-negative. A double 2.0 does count,
    // since its value decides and not its type.
    const Row rows[] = {
        {Int, -3, true, false},      {Int, 0, true, true},         {LongLong, 4294967296.0, false, true},
        {LongLong, -4, true, false}, {UInt, 7, true, true},        {ULongLong, 7, true, true},
        {Double, 2.0, true, true},   {Double, -0.5, false, false}, {Float, 0.0, true, true},
        {Bool, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value));
        KFNumber* number = make(row.maker, row.value);
        EXPECT_EQ(number->isInteger(), row.integer);
        EXPECT_EQ(number->isNonNegative(), row.nonNegative);
        number->release();
    }
}

TEST_F(KFValueTest, CompareIsNumericAndNaNComparesEqual) {
    KFNumber two(2);
    KFNumber ten(10);
    KFNumber tenAsReal(10.0);
    KFNumber notANumber(std::nan(""));
    EXPECT_EQ(two.compare(&ten), -1);
    EXPECT_EQ(ten.compare(&two), 1);
    EXPECT_EQ(ten.compare(&tenAsReal), 0);
    // NaN is neither below nor above 2, so both directions give 0. A result of 0 is therefore no
    // proof that isEqual would agree.
    EXPECT_EQ(notANumber.compare(&two), 0);
    EXPECT_EQ(two.compare(&notANumber), 0);
}

TEST_F(KFValueTest, CopyOfANumberIsTheSameObject) {
    KFNumber* number = new KFNumber(3);
    KFObject* copy = number->copy();
    EXPECT_EQ(copy, number);
    // The copy is the same object with one more reference, so the two releases below are both
    // needed.
    EXPECT_EQ(number->retainCount(), 2);
    copy->release();
    number->release();
}

TEST_F(KFValueTest, ValuesCompareSizeEncodingAndBytes) {
    int raw = 0x01020304;
    KFValue a(&raw, sizeof(raw), "i");
    KFValue b(&raw, sizeof(raw), "I");
    KFValue c(&raw, sizeof(raw), "i");
    // Takes only the first two bytes under the same code, so size alone makes it differ from a.
    KFValue shorter(&raw, 2, "i");
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&shorter));
    // The hash starts at 0 and, for each byte, multiplies by 31 and adds the byte. On a
    // little-endian machine the int lies in memory as 4, 3, 2, 1, so the steps are 4, 127, 3939,
    // 122110.
    EXPECT_EQ(a.hash(), ((4u * 31u + 3u) * 31u + 2u) * 31u + 1u);
    EXPECT_EQ(a.hash(), c.hash());
    EXPECT_EQ(textOf(a.description()),
              textOf(KFString::stringWithFormat("KFValue(%p)", static_cast<void*>(&a))));
    EXPECT_EQ(textOf(a.className()), "KFValue");
    EXPECT_EQ(a.objectType(), KFObjectTypeObject);
    // Holds the same int as a, so only the difference in class can make the two unequal.
    KFNumber number(0x01020304);
    EXPECT_FALSE(a.isEqual(&number)); // equality stays symmetric with numbers
    EXPECT_FALSE(number.isEqual(&a));
    KFValue copy(a);
    EXPECT_TRUE(copy.isEqual(&a));
    // The copy has a buffer of its own, so neither value depends on the other's lifetime.
    EXPECT_NE(copy.bytes(), a.bytes());
    // A null pointer is accepted with size 0; no byte enters the hash, which stays 0.
    KFValue empty(nullptr, 0, "v");
    EXPECT_EQ(empty.hash(), 0u);
}

TEST_F(KFValueTest, PointersHoldAndOptionallyFreeTheirTarget) {
    void* owned = malloc(16);
    // Without a second argument the pointer takes ownership and frees the target with itself, so
    // the target must come from malloc.
    KFPointer* pointer = new KFPointer(owned);
    EXPECT_EQ(pointer->pointerValue(), owned);
    EXPECT_STREQ(pointer->typeEncoding(), "p");
    EXPECT_EQ(pointer->size(), sizeof(void*));
    // A pointer answers with the name KFValue, so className cannot tell the two apart.
    EXPECT_EQ(textOf(pointer->className()), "KFValue");
    pointer->release(); // frees `owned`; the leak checker would report it otherwise

    int local = 3;
    // Passing false leaves the target alone, which a stack variable needs.
    KFPointer borrowed(&local, false);
    EXPECT_EQ(borrowed.pointerValue(), &local);
    KFPointer same(&local, false);
    // The stored addresses are compared, not what they point to.
    EXPECT_TRUE(borrowed.isEqual(&same));
}

TEST_F(KFValueTest, NullIsOneSharedObject) {
    KFNull* null = KFNull::null();
    EXPECT_EQ(KFNull::null(), null);
    EXPECT_EQ(textOf(null->description()), "<null>");
    EXPECT_EQ(null->objectType(), KFObjectTypeNull);
    EXPECT_EQ(textOf(null->className()), "KFNull");
    EXPECT_TRUE(null->isEqual(KFNull::null()));
}

// Parsers on worker threads hand out the shared null while the main thread releases trees
// that hold it; its plain count must never be what decides its life.
TEST_F(KFValueTest, SharedNullOutlivesEveryReleaseFromAnyThread) {
    KFNull* null = KFNull::null();
    // Read before the bare releases below, so the final check also proves that those did not lower
    // the count.
    s32 count = null->retainCount();
    u32 overReleases = KFObject::overReleaseCount();
    // Two releases with no matching retain; an ordinary object could be destroyed by them.
    null->release();
    null->release();
    EXPECT_EQ(KFNull::null(), null);
    EXPECT_EQ(textOf(null->description()), "<null>");

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // Four threads make 10000 pairs each on one object. If the calls changed a plain count,
        // updates could be lost and the final count could drift.
        threads.emplace_back([null] {
            for (int i = 0; i < 10000; i++) {
                null->retain();
                null->release();
            }
        });
    }
    for (std::thread& thread : threads) {
        // All threads must be done before the count is read.
        thread.join();
    }
    EXPECT_EQ(null->retainCount(), count);
    // The bare releases must not be reported as over-releases either.
    EXPECT_EQ(KFObject::overReleaseCount(), overReleases);
    KFArray holder;
    holder.addObject(null);
    // Emptying the array gives up its reference, the way a released tree would, and the shared
    // object must still answer afterwards.
    holder.removeAllObjects();
    EXPECT_EQ(textOf(KFNull::null()->description()), "<null>");
}

} // namespace
