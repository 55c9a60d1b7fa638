#pragma once
// Checks on the dictionaries the geometry and colour writers produce: exactly the expected
// keys, each holding a single-precision ("f") number of the expected value.
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

struct FloatEntry {
    const char* key;
    float value;
};

inline void expectFloatEntries(const KFDictionary* dictionary, std::initializer_list<FloatEntry> entries) {
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->count(), entries.size());
    for (const FloatEntry& entry : entries) {
        SCOPED_TRACE(entry.key);
        const KFNumber* number = dynamic_cast<const KFNumber*>(dictionary->objectForKey(entry.key));
        ASSERT_NE(number, nullptr);
        EXPECT_STREQ(number->typeEncoding(), "f");
        EXPECT_EQ(number->floatValue(), entry.value);
    }
}
