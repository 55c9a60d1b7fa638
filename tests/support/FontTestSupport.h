#pragma once
// Helpers shared by the font tests: a font with simple, known metrics that records what it
// is asked to draw, and the fixture folder of the image and vector font files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "graphics/KGFont.h"

// Every character is 10 wide and 20 high except "." (4) and "M" (25); "A" followed by "V"
// kerns by -3. Drawing records each call instead of touching pixels.
class GridFont : public KGFont {
public:
    struct Call {
        u16 character;
        s32 x;
        s32 y;
        u32 color;
        float lineHeight;
    };

    GridFont() : KGFont(KFString("Grid"), 10.0f), mLineHeight(20.0f) {}

    float kerningForCharacters(u16 previous, u16 next) override {
        return previous == 'A' && next == 'V' ? -3.0f : 0.0f;
    }
    float advanceForCharacter(u16 character) override {
        if (character == '.')
            return 4.0f;
        if (character == 'M')
            return 25.0f;
        return 10.0f;
    }
    float lineHeight() override { return mLineHeight; }
    void drawCharacter(u32*, s32, s32, u16 character, s32 x, s32 y, u32 color, float lineHeight) override {
        calls.push_back(Call{character, x, y, color, lineHeight});
    }
    bool isVectorFont() const override { return false; }
    float ascender() override { return 16.0f; }
    float descender() override { return 4.0f; }

    float mLineHeight;
    std::vector<Call> calls;
};

// Layouts are cached by font address, so test fonts live as long as the program: a font freed
// and another made at its address would meet the first one's layouts.
inline GridFont* permanentGridFont() {
    static std::vector<GridFont*>* fonts = new std::vector<GridFont*>();
    fonts->push_back(new GridFont());
    return fonts->back();
}

inline std::string fontFixturePath(const char* name = "") {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/fonts/" + name;
}

// Makes the fixture fonts and the shipped ones findable by name before every font test,
// whatever the working folder and environment of the test, and whatever search paths an
// earlier test of the program left behind.
inline void addSearchPathIfMissing(const std::string& path) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray paths = environment->searchPaths();
    for (u32 i = 0; i < paths.count(); i++) {
        const KFString* present = dynamic_cast<const KFString*>(paths.objectAtIndex(i));
        if (present && present->isEqualToCString(path.c_str()))
            return;
    }
    environment->addSearchPath(KFString(path.c_str()));
}

inline void useFontSearchPaths() {
    addSearchPathIfMissing(fontFixturePath());
    addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
}

// Every font test starts with the search paths in place.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { useFontSearchPaths(); }
};

inline std::string utf8(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string();
}
