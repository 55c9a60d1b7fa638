// The typed look-ups every reader of a property list takes its values through: the value when it
// is of the type asked, null for anything else, a missing key or no dictionary; and no source of
// the engine or the game keeps a look-up of its own beside them.
#include "foundation/KFDictionaryValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "support/FileTestSupport.h"

namespace {

KFDictionary* fixture() {
    const char* text = "{\"dictionary\": {\"inner\": \"text\"}, \"array\": [1, 2], \"string\": \"text\","
                       " \"number\": 3, \"flag\": true}";
    KFData data(text, static_cast<u32>(strlen(text)));
    return dictionaryWithPropertyListData(&data);
}

TEST(KFDictionaryValuesTest, AValueIsAnsweredOnlyAsItsOwnType) {
    KFDictionary* dictionary = fixture();
    ASSERT_NE(dictionary, nullptr);
    const char* keys[] = {"dictionary", "array", "string", "number", "flag", "missing"};
    for (const char* key : keys) {
        KFObject* value = dictionary->objectForKey(key);
        u32 type = value ? value->objectType() : KFObjectTypeNull;
        EXPECT_EQ(dictionaryValueForKey(dictionary, key) != nullptr, type == KFObjectTypeDictionary) << key;
        EXPECT_EQ(arrayValueForKey(dictionary, key) != nullptr, type == KFObjectTypeArray) << key;
        EXPECT_EQ(stringValueForKey(dictionary, key) != nullptr, type == KFObjectTypeString) << key;
        EXPECT_EQ(numberValueForKey(dictionary, key) != nullptr, type == KFObjectTypeNumber) << key;
        for (u32 asked = KFObjectTypeObject; asked <= KFObjectTypeString; asked++) {
            KFObject* found = valueOfTypeForKey(dictionary, key, asked);
            EXPECT_EQ(found, value && type == asked ? value : nullptr) << key << " as " << asked;
            KFString name(key);
            EXPECT_EQ(valueOfTypeForKey(dictionary, &name, asked), found) << key << " by object";
        }
        EXPECT_EQ(dictionaryValueForKey(nullptr, key), nullptr);
        EXPECT_EQ(stringValueForKey(nullptr, key, KFString("fallback")).isEqualToCString("fallback"), true);
    }
    EXPECT_TRUE(stringValueForKey(dictionary, "string", KFString("fallback")).isEqualToCString("text"));
    EXPECT_TRUE(stringValueForKey(dictionary, "number", KFString("fallback")).isEqualToCString("fallback"));
    // A chain down a tree stops at the first value of another type.
    EXPECT_NE(stringValueForKey(dictionaryValueForKey(dictionary, "dictionary"), "inner"), nullptr);
    EXPECT_EQ(stringValueForKey(dictionaryValueForKey(dictionary, "array"), "inner"), nullptr);
    EXPECT_EQ(valueOfTypeForKey(dictionary, static_cast<const char*>(nullptr), KFObjectTypeString), nullptr);
    dictionary->release();
}

// Whether the lines from `first` on open a function that takes a dictionary and a key and, within
// its few lines, answers what is under the key only when it is of one type: the look-up again,
// which a reader would then keep apart from the others.
bool opensATypedLookUp(const std::vector<std::string>& lines, size_t first) {
    static const std::regex signature("^[\\w :<>*&]*?\\b\\w+\\((const )?KFDictionary ?[*&] ?\\w+, const "
                                      "(char ?\\*|KFString ?&|KFObject ?\\*) ?key(, u32 \\w+)?\\) (const )?\\{$");
    static const std::regex typeCheck("objectType\\(\\) ?==|isDictionary\\(|dynamic_cast<(const )?KF(Dictionary|Array|String|Number)\\*>");
    const std::string& opening = lines[first];
    if (opening.empty() || opening.back() != '{' || opening.find("KFDictionary") == std::string::npos ||
        !std::regex_search(opening, signature)) {
        return false;
    }
    for (size_t line = first + 1; line < lines.size() && line <= first + 6 && lines[line] != "}"; line++) {
        if (std::regex_search(lines[line], typeCheck)) {
            return true;
        }
    }
    return false;
}

TEST(KFDictionaryValuesTest, NoSourceKeepsATypedLookUpOfItsOwn) {
    std::vector<std::string> files;
    for (const char* layer : {"foundation", "render", "graphics", "ui", "app", "game"}) {
        std::vector<std::string> below = filesUnder(std::string(KVX_SOURCE_DIR) + "/" + layer);
        files.insert(files.end(), below.begin(), below.end());
    }
    ASSERT_GT(files.size(), 100u);
    for (const std::string& file : files) {
        bool source = file.size() > 4 && (file.compare(file.size() - 4, 4, ".cpp") == 0 ||
                                          file.compare(file.size() - 2, 2, ".h") == 0);
        if (!source || file.find("foundation/KFDictionaryValues.") != std::string::npos) {
            continue;
        }
        std::ifstream stream(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        for (size_t line = 0; line < lines.size(); line++) {
            EXPECT_FALSE(opensATypedLookUp(lines, line)) << file << ":" << line + 1 << " looks a typed value up itself";
        }
    }
}

} // namespace
