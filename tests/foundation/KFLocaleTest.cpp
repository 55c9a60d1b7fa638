/*
 * These tests cover the string tables behind localizedString: how table text is parsed, and which
 * table and entry a lookup ends up using. Parsing is checked on tables made directly from text or
 * a file, which the test owns and releases. Lookups go through state shared by the whole process,
 * namely the current language, the tables already read, the languages found missing and the search
 * paths. The fixture therefore resets that state around each test, in an order that keeps the leak
 * count balanced. Table files are written into a temporary folder that is on the search path.
 */
#include "foundation/KFLocale.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"

namespace {

// Real results contain an equals sign, so this marker cannot be mistaken for an entry.
const char* const kSkipped = "<skipped>";

// The key and value one line yields, as "key=value", or kSkipped.
std::string entryOf(const std::string& line) {
    KFLocale* locale = KFLocale::localeWithStringsText(line.data(), u32(line.size()), "xx");
    if (!locale) {
        return "<no table>";
    }
    // No keys leaves this marker in place, which keeps a line the parser skipped apart from text
    // that gave no table at all.
    std::string result = kSkipped;
    KFArray keys = locale->strings().allKeys();
    if (keys.count() == 1) {
        KFObject* key = keys.objectAtIndex(0);
        result = describe(*key) + "=" + describe(*locale->strings().objectForKey(key));
    } else if (keys.count() > 1) {
        result = "<several entries>";
    }
    // The entry has been copied into a std::string by now, so the table can go before the return.
    locale->release();
    return result;
}

// Tables in a private resource folder on the search path; every table, language looked
// for and reverse entry is forgotten between tests.
class KFLocaleTest : public LeakCheckedTest {
protected:
    void SetUp() override {
        // The environment's path cache keeps its storage once used: one lookup before the
        // baseline keeps that storage out of the count.
        refreshSearchPaths();
        KFEnvironment::sharedEnvironment()->pathForResource("warm");
        refreshSearchPaths();
        KFFileSystem::sharedFileSystem();
        KFLocale::unloadAllTables();
        KFLocale::setLanguage("en-us");
        // The base class comes last, so that what the steps above allocate for good is already
        // there when its baseline is taken.
        LeakCheckedTest::SetUp();
    }
    // Tables and the language go back to their state at the baseline before the base class
    // compares. The search path is still registered at that moment, as it was in SetUp, and is
    // removed only afterwards.
    void TearDown() override {
        KFLocale::unloadAllTables();
        KFLocale::setLanguage("en-us");
        refreshSearchPaths();
        LeakCheckedTest::TearDown();
        KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
    }
    // As mounting a bundle does: the resolved names are forgotten, so new files are found.
    void refreshSearchPaths() {
        KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
        KFEnvironment::sharedEnvironment()->addSearchPath(mResources.path().c_str());
    }
    // The code goes into the file name as given, so it should be written in lower case:
    // setLanguage("en-GB") looks for Localization-en-gb.strings.
    void writeTable(const char* code, const std::string& text) {
        mResources.write(std::string("Localization-") + code + ".strings", text);
    }
    // Uses the current language, so the result depends on the last setLanguage call. A key without
    // a translation comes back unchanged.
    static std::string lookUp(const char* key) { return textOf(localizedString(key)); }

    TemporaryFolder mResources;
};

// Accepted rows have one space on each side of the equals sign; rows with none or more are
// skipped. Values turn escaped quotes and \n into the characters they stand for but keep a double
// backslash and \t as written, while keys keep \n too. A key may go without quotes, a value may
// not, and nothing but blanks may follow the semicolon.
TEST_F(KFLocaleTest, EntryLinesYieldTheirUnescapedKeyAndValue) {
    struct Row {
        const char* line;
        const char* entry;
    } rows[] = {
        {"\"greeting\" = \"Hello\";", "greeting=Hello"},
        {"greeting = \"Hello\";", "greeting=Hello"},
        {"\t  \"padded\" = \"kept inside\";  \t", "padded=kept inside"},
        {"\"say\" = \"He said \\\"hi\\\"\";", "say=He said \"hi\""},
        {"\"it\" = \"it\\'s\";", "it=it's"},
        {"\"two\" = \"line\\nbreak\";", "two=line\nbreak"},
        {"\"path\" = \"a\\\\b\\t\";", "path=a\\\\b\\t"},
        {"\"a \\\"quoted\\\" key\" = \"v\";", "a \"quoted\" key=v"},
        {"\"no\\n\" = \"keys keep backslash n\";", "no\\n=keys keep backslash n"},
        {"spaced\\ key = \"v\";", "spaced\\ key=v"},
        {"\"k\"   =  \"two spaces after the sign\";", kSkipped},
        {"\"empty\" = \"\";", kSkipped},
        {"\"\" = \"no key\";", kSkipped},
        {"\"unclosed = \"v\";", kSkipped},
        {"nospace=\"v\";", kSkipped},
        {"\"k\" = \"no semicolon\"", kSkipped},
        {"\"k\" = \"comment after\"; // x", kSkipped},
        {"\"k\"=\"v\";", kSkipped},
        {"\"k\" = \";", kSkipped},
        {"\"k\" = v;", kSkipped},
        {"\"k\"", kSkipped},
        {"\"", kSkipped},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(entryOf(row.line), row.entry) << row.line;
    }
}

TEST_F(KFLocaleTest, CommentsBlankLinesAndLineEndsBetweenEntries) {
    const std::string text = "\xEF\xBB\xBF\"first\" = \"1\";\r\n"
                             "// \"commented\" = \"no\";\r\r\n\n"
                             "/* a block comment\n"
                             "\"inside\" = \"no\"; */ still inside */ too\n"
                             "\"stillInside\" = \"no\";\n"
                             "ends here */\n"
                             "\"second\" = \"2\";\r"
                             "/* one line */\n"
                             "/*/\n"
                             "\"third\" = \"no\";\n"
                             "*/\n"
                             "\"first\" = \"replaced\";";
    KFLocale* locale = KFLocale::localeWithStringsText(text.data(), u32(text.size()), "xx");
    ASSERT_NE(locale, nullptr);
    // Seven pieces of the text look like entries. Four are commented out, and the last one repeats
    // "first" and replaces its value, which leaves two keys.
    EXPECT_EQ(locale->strings().count(), 2u);
    KFObject* first = locale->strings().objectForKey("first");
    KFObject* second = locale->strings().objectForKey("second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(describe(*first), "replaced");
    EXPECT_EQ(describe(*second), "2");
    locale->release();
}

TEST_F(KFLocaleTest, TheFixtureTablesReadAsTheirEntriesSay) {
    std::string folder = std::string(KVX_FIXTURE_DIR) + "/foundation/locale/";
    KFLocale* french = KFLocale::parseStringsFile((folder + "Localization-fr.strings").c_str(), "fr");
    ASSERT_NE(french, nullptr);
    EXPECT_EQ(textOf(french->languageCode()), "fr");
    struct Row {
        const char* key;
        const char* value;
    } rows[] = {
        {"New Game", "Nouvelle partie"},
        {"Continue", "Continuer"},
        {"say", "Il dit \"salut\"\net s'en va"},
        {"it", "c'est"},
    };
    // Together with the four lookups below, the count shows that the file yields nothing else.
    EXPECT_EQ(french->strings().count(), 4u);
    for (const Row& row : rows) {
        KFObject* value = french->strings().objectForKey(row.key);
        ASSERT_NE(value, nullptr) << row.key;
        EXPECT_EQ(describe(*value), row.value);
    }
    french->release();

    // Every line of this one is malformed or inside a comment that never closes.
    KFLocale* broken = KFLocale::parseStringsFile((folder + "Localization-broken.strings").c_str(), "xx");
    // A file with text gives a table even when no line is usable, unlike the empty file in the
    // next test.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->strings().count(), 0u);
    broken->release();
}

TEST_F(KFLocaleTest, AMissingOrEmptyFileGivesNoTable) {
    writeTable("empty", "");
    EXPECT_EQ(KFLocale::parseStringsFile(mResources.file("Localization-none.strings").c_str(), "none"),
              nullptr);
    EXPECT_EQ(KFLocale::parseStringsFile(mResources.file("Localization-empty.strings").c_str(), "empty"),
              nullptr);
    EXPECT_EQ(KFLocale::parseStringsFile(KFString(), "none"), nullptr);
    KFLocale::setLanguage("empty");
    EXPECT_EQ(KFLocale::currentLocale(), nullptr);
    EXPECT_EQ(lookUp("anything"), "anything");
}

TEST_F(KFLocaleTest, LanguageCodesAreKeptInLowerCase) {
    KFLocale::setLanguage("PT-BR");
    EXPECT_EQ(textOf(KFLocale::language()), "pt-br");
    // An empty code is ignored, so the language set before stays.
    KFLocale::setLanguage("");
    EXPECT_EQ(textOf(KFLocale::language()), "pt-br");
}

TEST_F(KFLocaleTest, ARegionalCodeFallsBackToItsLanguagesTable) {
    writeTable("en", "\"title\" = \"Kolvex (en)\";\n");
    // The code becomes "en-us", which has no table here, so the part before the hyphen is tried.
    // The table reports the code it was found under, "en".
    KFLocale::setLanguage("en-US");
    KFLocale* current = KFLocale::currentLocale();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(textOf(current->languageCode()), "en");
    EXPECT_EQ(lookUp("title"), "Kolvex (en)");
}

TEST_F(KFLocaleTest, ARegionalTableWinsOverItsLanguagesTable) {
    writeTable("en", "\"title\" = \"general\";\n");
    writeTable("en-gb", "\"title\" = \"British\";\n");
    KFLocale::setLanguage("en-GB");
    EXPECT_EQ(lookUp("title"), "British");
}

TEST_F(KFLocaleTest, AnEnglishTextIsTranslatedThroughItsKey) {
    writeTable("en", "\"greeting\" = \"Hello\";\n\"farewell\" = \"Goodbye\";\n");
    writeTable("fr", "\"greeting\" = \"Salut\";\n");
    KFLocale::setLanguage("fr");
    // "Hello" is found as a value in the English table, which gives the key "greeting" and so
    // "Salut". "Goodbye" leads to "farewell", which French lacks, so the text asked for is
    // returned. Asking for "farewell" itself does not fall back to the English value.
    struct Row {
        const char* asked;
        const char* shown;
    } rows[] = {
        {"Hello", "Salut"},
        {"greeting", "Salut"},
        {"Goodbye", "Goodbye"},
        {"farewell", "farewell"},
        {"Not in any table", "Not in any table"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(lookUp(row.asked), row.shown) << row.asked;
    }
}

TEST_F(KFLocaleTest, ChangingTheLanguageSwitchesTablesAtTheNextLookup) {
    writeTable("en", "\"yes\" = \"Yes\";\n");
    writeTable("de", "\"yes\" = \"Ja\";\n");
    writeTable("fr", "\"yes\" = \"Oui\";\n");
    struct Row {
        const char* language;
        const char* shown;
    } rows[] = {{"de", "Ja"}, {"fr", "Oui"}, {"en-US", "Yes"}, {"DE", "Ja"}, {"it", "yes"}};
    for (const Row& row : rows) {
        KFLocale::setLanguage(row.language);
        EXPECT_EQ(lookUp("yes"), row.shown) << row.language;
    }
}

TEST_F(KFLocaleTest, ALanguageWhoseTableWasMissingIsNotLookedForAgain) {
    KFLocale::setLanguage("nl");
    EXPECT_EQ(lookUp("Hello"), "Hello");
    writeTable("nl", "\"greeting\" = \"Hallo\";\n");
    writeTable("en", "\"greeting\" = \"Hello\";\n");
    // Switching away and back does not clear the record that "nl" had no table.
    KFLocale::setLanguage("de");
    KFLocale::setLanguage("nl");
    EXPECT_EQ(lookUp("greeting"), "greeting");
    EXPECT_EQ(KFLocale::localeForLanguage("nl"), nullptr);

    refreshSearchPaths();
    EXPECT_EQ(lookUp("greeting"), "greeting") << "the table is still not looked for";
    // Only this clears the record of missing languages; refreshing the search paths clears just
    // the resolved file names.
    KFLocale::unloadAllTables();
    EXPECT_EQ(lookUp("greeting"), "Hallo");
    EXPECT_EQ(lookUp("Hello"), "Hallo");
}

TEST_F(KFLocaleTest, ATableIsReadOnceAndKept) {
    writeTable("es", "\"yes\" = \"Si\";\n");
    KFLocale* first = KFLocale::localeForLanguage("es");
    ASSERT_NE(first, nullptr);
    writeTable("es", "\"yes\" = \"changed on disk\";\n");
    // The same pointer shows that the rewritten file was not read again. The table stays with the
    // cache, so the test does not release it.
    EXPECT_EQ(KFLocale::localeForLanguage("es"), first);
    KFLocale::setLanguage("es");
    EXPECT_EQ(lookUp("yes"), "Si");
}

TEST_F(KFLocaleTest, ACodeThatWouldNameAnotherFolderIsRefused) {
    // Without the check, the code "a/b" would read the file b.strings of a folder.
    mResources.write("Localization-a/b.strings", "\"k\" = \"from another folder\";\n");
    EXPECT_EQ(KFLocale::localeForLanguage("a/b"), nullptr);
    KFLocale::setLanguage("a/b");
    EXPECT_EQ(lookUp("k"), "k");
}

} // namespace
