/*
 * Checks which route a stored object takes for each clipboard type. A property list is written out
 * when stored and comes back as a new object tree, plain text goes through the pasteboard with the
 * clipboard's name, and other types hand back the very object stored. Text on the general
 * pasteboard travels on to a simulated system clipboard once its handlers are installed.
 * Clipboards and pasteboards are looked up by name and outlive a single test, so the fixture
 * empties them around every test. Objects read from a clipboard are borrowed, which is why no test
 * releases them.
 */
#include "foundation/KFClipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/platform/KFPasteboard.h"
#include "support/ContainerTestSupport.h"

namespace {

// The system clipboard as another program sees it.
struct FakeSystemClipboard {
    bool hasText = false;
    std::string text;
    // Counted apart from the text, so a test can show that a store never reached the system at
    // all.
    int writes = 0;
};

// Handed to the handlers as their context; tests also change it directly to play the part of
// another program.
FakeSystemClipboard gSystem;

void setSystemText(const char* text, void* context) {
    FakeSystemClipboard* system = static_cast<FakeSystemClipboard*>(context);
    system->hasText = true;
    system->text = text;
    system->writes++;
}

// The text is copied out in either case; the result alone says whether there is any.
bool getSystemText(std::string* text, void* context) {
    FakeSystemClipboard* system = static_cast<FakeSystemClipboard*>(context);
    *text = system->text;
    return system->hasText;
}

// A test that uses a further clipboard name has to add it here, or its contents survive into the
// next test.
const char* const kNames[] = {"default", "export", "other"};

// Every clipboard and pasteboard a test may use is emptied before and after it, so the
// leak check sees only what the test itself left behind.
class KFClipboardTest : public LeakCheckedTest {
protected:
    void SetUp() override {
        // Runs ahead of the base class so that leftovers are gone before its leak check begins.
        reset();
        LeakCheckedTest::SetUp();
    }
    void TearDown() override {
        // Has to come before the base TearDown, otherwise objects still held by the clipboards
        // would look like leaks.
        reset();
        LeakCheckedTest::TearDown();
    }
    static void reset() {
        // The handlers go first, so that emptying the general pasteboard below stays inside the
        // process.
        KFPasteboard::setSystemTextHandlers(nullptr, nullptr, nullptr);
        gSystem = FakeSystemClipboard();
        for (const char* name : kNames) {
            KFClipboard* clipboard = KFClipboard::clipboardWithName(name);
            clipboard->clear();
            // The result is ignored on purpose: reading the emptied clipboard displaces the object
            // kept alive for an earlier paste.
            clipboard->objectForType(KFClipboardTypePropertyList);
        }
        // Clearing the default clipboard leaves its pasteboard text in place, so the text is
        // overwritten with an empty value here.
        KFPasteboard::generalPasteboard()->setValueForPasteboardType(KFPlatformValue(),
                                                                     KFPasteboardTypePlainText);
        // Must follow the line above: with the old text still there, this read would produce and
        // hold another object instead of letting the last one go.
        KFClipboard::generalClipboard()->objectForType(KFClipboardTypePlainText);
    }
    static std::string pastedText(KFClipboard* clipboard) {
        KFObject* object = clipboard->objectForType(KFClipboardTypePlainText);
        return object ? describe(*object) : "<nothing>";
    }
};

TEST_F(KFClipboardTest, APropertyListComesBackAsItsJSONFormReadsBack) {
    KFDictionary* original = new KFDictionary();
    original->setIntForKey(3, "count");
    original->setFloatForKey(0.5f, "ratio");
    original->setBoolForKey(true, "on");
    original->setStringForKey("Vex", "name");
    KFData* blob = new KFData("abc", 3);
    original->setObjectForKey(blob, KFString("blob"));
    // The dictionary keeps its own reference, so the creating one is given up at once; the list
    // below is treated the same way.
    blob->release();
    KFArray* list = new KFArray();
    list->addObject(1);
    list->addObject(KFString("two"));
    original->setObjectForKey(list, KFString("list"));
    list->release();

    KFClipboard* clipboard = KFClipboard::clipboardWithName("export");
    clipboard->setObjectForType(original, KFClipboardTypePropertyList);
    // The paste below must still say "Vex", which shows that the content was fixed when it was
    // stored and not when it is read.
    original->setStringForKey("changed after the copy", "name");
    KFDictionary* pasted = dynamic_cast<KFDictionary*>(clipboard->objectForType(KFClipboardTypePropertyList));
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, original);
    EXPECT_EQ(pasted->count(), 6u);

    struct Row {
        const char* key;
        const char* typeCode;
        double value;
    } numbers[] = {{"count", "d", 3.0}, {"ratio", "d", 0.5}, {"on", "b", 1.0}};
    // JSON has a single number form, so the int 3 and the float 0.5 both return as doubles, while
    // true stays a boolean. 0.5 is exact in binary, so comparing with equality is sound.
    for (const Row& row : numbers) {
        KFNumber* number = dynamic_cast<KFNumber*>(pasted->objectForKey(row.key));
        ASSERT_NE(number, nullptr) << row.key;
        EXPECT_STREQ(number->typeEncoding(), row.typeCode) << row.key;
        EXPECT_EQ(number->doubleValue(), row.value) << row.key;
    }
    KFString* blobText = dynamic_cast<KFString*>(pasted->objectForKey("blob"));
    ASSERT_NE(blobText, nullptr) << "data comes back as its base64 text";
    // Three bytes make exactly four base64 characters, so "abc" becomes "YWJj" without padding.
    EXPECT_EQ(textOf(*blobText), "YWJj");
    EXPECT_EQ(describe(*pasted->objectForKey("name")), "Vex");
    KFArray* pastedList = dynamic_cast<KFArray*>(pasted->objectForKey("list"));
    ASSERT_NE(pastedList, nullptr);
    EXPECT_EQ(joined(*pastedList), "1,two");
    original->release();
}

TEST_F(KFClipboardTest, ATopLevelStringTravelsAsAPropertyListToo) {
    KFClipboard* clipboard = KFClipboard::generalClipboard();
    clipboard->setStringForType("just text", KFClipboardTypePropertyList);
    KFObject* pasted = clipboard->objectForType(KFClipboardTypePropertyList);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(describe(*pasted), "just text");
    EXPECT_EQ(pastedText(clipboard), "<nothing>") << "property lists never reach the pasteboard";
}

// Plain text is included: a clipboard without a pasteboard gives null, not an empty string.
TEST_F(KFClipboardTest, ReadingATypeNothingWasWrittenUnderGivesNull) {
    const char* types[] = {KFClipboardTypePropertyList, "com.kolvex.custom", "public.png",
                           KFClipboardTypePlainText};
    for (const char* type : types) {
        EXPECT_EQ(KFClipboard::clipboardWithName("other")->objectForType(type), nullptr) << type;
    }
}

TEST_F(KFClipboardTest, AnyOtherTypeKeepsTheVeryObjectStored) {
    // "com.kolvexish" shares its opening letters with the "com.kolvex." types but lacks the dot;
    // it has to behave like the rest.
    const char* types[] = {"com.kolvex.tableViewCellCoordinates", "com.kolvexish", "public.png", "text/html"};
    KFClipboard* clipboard = KFClipboard::clipboardWithName("other");
    for (const char* type : types) {
        KFNumber* value = new KFNumber(42);
        clipboard->setObjectForType(value, type);
        // One reference belongs to the test and one to the clipboard. Storing null removes the
        // entry and drops the clipboard's share, taking the count from 2 back to 1.
        EXPECT_EQ(value->retainCount(), 2) << type;
        EXPECT_EQ(clipboard->objectForType(type), value) << type;
        clipboard->setObjectForType(nullptr, type);
        EXPECT_EQ(clipboard->objectForType(type), nullptr) << type;
        EXPECT_EQ(value->retainCount(), 1) << type;
        value->release();
    }
}

TEST_F(KFClipboardTest, PlainTextGoesToTheGeneralOrTheSameNamedPasteboard) {
    KFClipboard::generalClipboard()->setStringForType("general text", KFClipboardTypePlainText);
    KFClipboard::clipboardWithName("export")->setStringForType("map dump", KFClipboardTypePlainText);

    KFPlatformValue general =
        KFPasteboard::generalPasteboard()->valueForPasteboardType(KFPasteboardTypePlainText);
    EXPECT_EQ(general.kind(), KFPlatformValue::KindString);
    EXPECT_EQ(general.text(), "general text");
    // With false the lookup does not create a pasteboard, so a non-null result proves that storing
    // the text did.
    KFPasteboard* named = KFPasteboard::pasteboardWithName("export", false);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->valueForPasteboardType(KFPasteboardTypePlainText).text(), "map dump");

    // What another part of the platform puts on the pasteboard is what the clipboard pastes.
    named->setValueForPasteboardType(KFPlatformValue::stringValue("written outside"),
                                     KFPasteboardTypePlainText);
    // The clipboard must read through to the pasteboard; a private copy would still say "map
    // dump".
    EXPECT_EQ(pastedText(KFClipboard::clipboardWithName("export")), "written outside");
    EXPECT_EQ(pastedText(KFClipboard::generalClipboard()), "general text");
}

TEST_F(KFClipboardTest, ClearingTheDefaultClipboardLeavesThePasteboardText) {
    KFClipboard* general = KFClipboard::generalClipboard();
    general->setStringForType("keep me", KFClipboardTypePlainText);
    general->setStringForType("drop me", "com.kolvex.note");
    // Drops what the clipboard itself holds, here the note, but not the text that lives on the
    // general pasteboard.
    general->clear();
    EXPECT_EQ(pastedText(general), "keep me");
    EXPECT_EQ(general->objectForType("com.kolvex.note"), nullptr);
}

TEST_F(KFClipboardTest, ClearingANamedClipboardRemovesItsPasteboard) {
    KFClipboard* named = KFClipboard::clipboardWithName("export");
    named->setStringForType("gone", KFClipboardTypePlainText);
    ASSERT_NE(KFPasteboard::pasteboardWithName("export", false), nullptr);
    named->clear();
    EXPECT_EQ(KFPasteboard::pasteboardWithName("export", false), nullptr);
    EXPECT_EQ(pastedText(named), "<nothing>");
    // Clearing again, now that the pasteboard is gone, has to be harmless.
    named->clear();
}

TEST_F(KFClipboardTest, ClipboardsAreRegisteredByName) {
    KFClipboard* first = KFClipboard::clipboardWithName("export");
    EXPECT_EQ(KFClipboard::clipboardWithName("export"), first);
    EXPECT_NE(KFClipboard::clipboardWithName("other"), first);
    EXPECT_EQ(KFClipboard::generalClipboard(), KFClipboard::clipboardWithName("default"));
    EXPECT_EQ(textOf(first->clipboardName()), "export");
}

TEST_F(KFClipboardTest, OnlyTextOfTheGeneralClipboardReachesTheSystemClipboard) {
    // Set before the handlers are installed and without a write, as text that was there before the
    // program ran.
    gSystem.hasText = true;
    gSystem.text = "copied before the game started";
    KFPasteboard::setSystemTextHandlers(setSystemText, getSystemText, &gSystem);
    KFClipboard* general = KFClipboard::generalClipboard();
    EXPECT_EQ(pastedText(general), "copied before the game started");

    general->setStringForType("from the game", KFClipboardTypePlainText);
    EXPECT_EQ(gSystem.text, "from the game");
    EXPECT_EQ(pastedText(general), "from the game");

    // Changed behind the pasteboard's back, so the next paste has to ask the system again instead
    // of repeating "from the game".
    gSystem.text = "copied in another program";
    EXPECT_EQ(pastedText(general), "copied in another program");

    // A value that is not text stays in the process, beside the system's text.
    KFDictionary* tree = new KFDictionary();
    tree->setIntForKey(7, "level");
    general->setObjectForType(tree, KFClipboardTypePlainText);
    tree->release();
    EXPECT_EQ(gSystem.text, "copied in another program");
    // The system still has text at this point, yet the dictionary stored later is what gets
    // pasted.
    KFDictionary* pasted = dynamic_cast<KFDictionary*>(general->objectForType(KFClipboardTypePlainText));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->intForKey("level"), 7);

    // Neither text on a named pasteboard nor a custom type on the general clipboard may raise this
    // count.
    int writes = gSystem.writes;
    KFClipboard::clipboardWithName("export")->setStringForType("named", KFClipboardTypePlainText);
    general->setStringForType("internal", "com.kolvex.note");
    EXPECT_EQ(gSystem.writes, writes);

    KFPasteboard::setSystemTextHandlers(nullptr, nullptr, nullptr);
    gSystem.text = "no longer seen";
    // Without handlers the value kept in the process is pasted and the system's text is ignored.
    EXPECT_NE(dynamic_cast<KFDictionary*>(general->objectForType(KFClipboardTypePlainText)), nullptr);
}

TEST_F(KFClipboardTest, APastedObjectLivesUntilTheNextPasteboardRead) {
    KFClipboard::generalClipboard()->setStringForType("first", KFClipboardTypePlainText);
    KFClipboard::clipboardWithName("other")->setStringForType("second", KFClipboardTypePlainText);
    // Taken after both texts are stored, so the growth measured below comes from reading alone.
    u32 before = KFObject::liveObjectCount();
    KFObject* first = KFClipboard::generalClipboard()->objectForType(KFClipboardTypePlainText);
    ASSERT_NE(first, nullptr);
    u32 holding = KFObject::liveObjectCount();
    EXPECT_GT(holding, before);
    KFClipboard::clipboardWithName("other")->objectForType(KFClipboardTypePlainText);
    // Each paste yields one string, so the count stays level only if the first is let go as the
    // second arrives. The two reads use different clipboards, so a pasted pointer must not be kept
    // across a plain text read of any other clipboard either.
    EXPECT_EQ(KFObject::liveObjectCount(), holding) << "the first was released when the second was read";
}

} // namespace
