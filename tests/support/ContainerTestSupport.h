#pragma once
// Helpers shared by the container tests: reading texts and orders as plain strings, and a
// fixture that fails a test which leaves objects alive.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

// The bytes of a string, or "<null string>" when it has none.
inline std::string textOf(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength())
                            : std::string("<null string>");
}

inline std::string describe(const KFObject& object) {
    return textOf(object.description());
}

// The elements' descriptions joined by "," in index order.
inline std::string joined(const KFArray& array) {
    std::string text;
    for (u32 i = 0; i < array.count(); i++) {
        if (i > 0) {
            text += ",";
        }
        text += describe(*array.objectAtIndex(i));
    }
    return text;
}

// Every object a test makes must be gone when the test ends.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override { mBaseline = KFObject::liveObjectCount(); }
    void TearDown() override { EXPECT_EQ(KFObject::liveObjectCount(), mBaseline) << "objects left alive"; }

private:
    u32 mBaseline = 0;
};
