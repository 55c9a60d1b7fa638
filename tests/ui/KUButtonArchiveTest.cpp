/*
 * Checks that a button's looks survive being written to a dictionary and read back, and that the
 * reader copes with odd entries. Looks are kept in one table per kind of value, each with entries
 * by state name, so the tests either inspect those tables, build a button from a single hand-made
 * entry, or compare a button with its copy(). The last test goes the whole way from an interface
 * file to live views. Much rests on telling a value that belongs to a state from one borrowed from
 * Normal, which valueForState() with false as its third argument does.
 */
#include <string>

#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUViewClassRegistry.h"

namespace {

class KUButtonArchiveTest : public UIDrawingTest {};

// Normal is 0 and the others are single bits, so states can be combined with |. The tables have
// one entry per value listed here, never one for a combination.
const u32 kSingleStates[6] = {0, 1, 2, 4, 8, 16};

// Answers null both for a missing key and for a value of another type, so the cast is only made on
// a real dictionary. The result belongs to the archive and must not outlive it.
KFDictionary* table(KFDictionary& archive, const char* key) {
    KFObject* found = archive.objectForKey(key);
    return found && found->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(found) : nullptr;
}

// A missing object gives a text of its own, so a check can tell no entry at all from an entry with
// an empty text.
std::string text(KFObject* object) {
    return object ? object->description().cString() : "<none>";
}

// One entry under one archive key, restored into a fresh button.
KUButton* buttonWithEntry(const char* archiveKey, const char* stateName, KFObject* value) {
    // These dictionaries are gone when the function returns, while the button goes on being used.
    // The caller owns the button and has to release it.
    KFDictionary entries;
    entries.setObjectForKey(value, KFString(stateName));
    KFDictionary archive;
    archive.setObjectForKey(&entries, KFString(archiveKey));
    return new KUButton(&archive);
}

// Only Normal has a title, yet the writer makes an entry for the five other states too. Read back,
// those entries count as the states' own values, but the label of a button in the Normal state
// still shows the Normal title.
TEST_F(KUButtonArchiveTest, ANormalTitleIsWrittenForEveryStateAndReadBackExplicitly) {
    KUButton button;
    button.setTitle(KFString("Start"), 0);
    KFDictionary archive = button.stateDictionary();
    KFDictionary* titles = table(archive, "stateTitles");
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->count(), 6u);
    for (u32 state : kSingleStates) {
        EXPECT_EQ(text(titles->objectForKey(KUControl::stateKey(state))), state == 0 ? "Start" : "")
            << KUControl::stateKey(state).cString();
    }
    static const char* const allKeys[] = {"stateBackgroundImages", "stateForegroundImages", "stateTitles",
                                          "stateTitleColors", "stateTitleFonts", "stateTitlePadding",
                                          "stateShadowColors", "stateShadowOffsets", "stateLayoutOffsets"};
    for (const char* key : allKeys) {
        EXPECT_NE(table(archive, key), nullptr) << key;
    }
    EXPECT_EQ(table(archive, "stateShadowOffsets")->count(), 0u) << "no offset, no entry";
    // No font was set, and still there is an entry for each state: the writer stores the default
    // font, whereas an unset offset gets no entry.
    EXPECT_EQ(table(archive, "stateTitleFonts")->count(), 6u);

    KUButton copy(&archive);
    // Passing false asks for the state's own value without falling back to Normal, so an answer
    // here must come from the entry written for Disabled.
    KFObject* disabled = copy.valueForState("title", KUControlStateDisabled, false, nullptr);
    EXPECT_EQ(text(disabled), "") << "an explicit empty title";
    EXPECT_STREQ(copy.titleLabel()->text().cString(), "Start");
}

TEST_F(KUButtonArchiveTest, EdgeCasesOfReading) {
    KFString white("white16.png"), empty("");
    KUButton* pressed = buttonWithEntry("stateBackgroundImages", "Pressed", &white);
    EXPECT_EQ(pressed->backgroundImage(0), KGTexture::textureNamed("white16.png")) << "an unknown name is Normal";
    pressed->release();

    KUButton* nameless = buttonWithEntry("stateBackgroundImages", "Normal", &empty);
    EXPECT_EQ(nameless->valueForState("backgroundImage", 0, false, nullptr), nullptr);
    nameless->release();

    KFDictionary sizeless;
    sizeless.setStringForKey(KFString("Pixel"), KFString("font"));
    // The entry names a font but gives no size, and such an entry is dropped instead of being read
    // with a size made up for it.
    KUButton* fontless = buttonWithEntry("stateTitleFonts", "Normal", &sizeless);
    EXPECT_EQ(fontless->valueForState("titleFont", 0, false, nullptr), nullptr);
    fontless->release();

    // The top-level font is applied last.
    KFDictionary font;
    font.setStringForKey(KFString("Pixel"), KFString("font"));
    font.setFloatForKey(8, KFString("fontSize"));
    KFDictionary fonts;
    fonts.setObjectForKey(&font, KFString("Normal"));
    KFDictionary archive;
    archive.setObjectForKey(&fonts, KFString("stateTitleFonts"));
    archive.setStringForKey(KFString("Pixel"), KFString("font"));
    archive.setFloatForKey(12, KFString("fontSize"));
    KUButton topLevel(&archive);
    // The Normal entry asks for size 8 and the top level for 12, and 12 wins. The check compares
    // pointers, so it relies on fontNamed answering the same object for the same name and size.
    EXPECT_EQ(topLevel.titleFont(0), KGFont::fontNamed("Pixel", 12));
}

// A layout offset is a size in memory but is written with the keys "x" and "y". The reader also
// takes "width" and "height", so both pairs of keys are tried on both offset tables.
TEST_F(KUButtonArchiveTest, OffsetsAreWrittenAsPointsAndReadInEitherForm) {
    KUButton button;
    button.setLayoutOffset(KFMakeSize(3, 4), KUControlStateHighlighted);
    KFDictionary archive = button.stateDictionary();
    KFDictionary* written = static_cast<KFDictionary*>(table(archive, "stateLayoutOffsets")->objectForKey("Highlighted"));
    // A cast of null stays null, so this check also catches a missing "Highlighted" entry before
    // it is used.
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->floatForKey("x"), 3.0f);
    EXPECT_EQ(written->floatForKey("y"), 4.0f);

    struct Row {
        const char* first;
        const char* second;
    };
    for (const Row& row : {Row{"x", "y"}, Row{"width", "height"}}) {
        KFDictionary offset;
        offset.setFloatForKey(5, KFString(row.first));
        offset.setFloatForKey(6, KFString(row.second));
        for (const char* key : {"stateShadowOffsets", "stateLayoutOffsets"}) {
            KUButton* read = buttonWithEntry(key, "Selected", &offset);
            // The value is read through the getter that belongs to the table just filled. Both
            // getters answer a size, so the same two checks serve for either.
            KFSize size = std::string(key) == "stateShadowOffsets" ? read->shadowOffset(KUControlStateSelected)
                                                                  : read->layoutOffset(KUControlStateSelected);
            EXPECT_EQ(size.width, 5.0f) << key << " as " << row.first;
            EXPECT_EQ(size.height, 6.0f) << key << " as " << row.first;
            read->release();
        }
    }
}

// Only Highlighted has a colour, so the writer puts a mark into the other entries. The reader must
// take the mark as no value; read as a real colour it could leave the title invisible.
TEST_F(KUButtonArchiveTest, TheNoColourMarkReadsAsNoColour) {
    KUButton button;
    button.setTitleColor(KFMakeColor(1, 0, 0, 1), KUControlStateHighlighted);
    KUButton* copy = static_cast<KUButton*>(button.copy());
    EXPECT_EQ(copy->valueForState("titleColor", 0, false, nullptr), nullptr);
    EXPECT_EQ(copy->valueForState("shadowColor", KUControlStateFocused, false, nullptr), nullptr);
    KFColor shown = copy->titleLabel()->textColor();
    EXPECT_EQ(shown.a, 1.0f) << "the title stays visible";
    EXPECT_EQ(shown.g, 1.0f) << "in the default white";
    EXPECT_EQ(copy->titleColor(KUControlStateHighlighted).g, 0.0f);
    copy->release();
}

TEST_F(KUButtonArchiveTest, AButtonReadBackKeepsEveryValueOfItsOwn) {
    // The eleven setters below each use a different pair of value and state, spread so that every
    // one of the six states has at least one value of its own to compare.
    KUButton button(0, 0, 60, 20);
    KGFont* pixel = pixelFont();
    button.setBackgroundImage(KGTexture::textureNamed("white16.png"), 0);
    button.setBackgroundImage(KGTexture::textureNamed("green16.png"), KUControlStateHighlighted);
    button.setForegroundImage(KGTexture::textureNamed("sheet64x32.png"), KUControlStateSelected);
    button.setTitle(KFString("Go"), 0);
    button.setTitle(KFString("Off"), KUControlStateDisabled);
    button.setTitleColor(KFMakeColor(0.5f, 0.25f, 1, 1), KUControlStateHovered);
    button.setTitleFont(pixel, KUControlStateFocused);
    button.setTitlePadding(KFMakeEdgeInsets(1, 2, 3, 4), 0);
    button.setShadowColor(KFMakeColor(0, 0, 0, 0.5f), KUControlStateHighlighted);
    button.setShadowOffset(KFMakeSize(1, 2), KUControlStateSelected);
    button.setLayoutOffset(KFMakeSize(-3, 5), KUControlStateDisabled);
    button.setLayoutMode(KUButtonLayoutImageTop);
    button.setLocalizationEnabled(false);
    KUButton* copy = static_cast<KUButton*>(button.copy());
    // Only the states that had a value of their own: the others now hold the writer's
    // explicit "nothing" (an empty title, zero padding, the default font).
    auto own = [&](const char* key, u32 state) { return button.valueForState(key, state, false, nullptr) != nullptr; };
    // Counting the comparisons guards against own() answering false throughout, which would skip
    // every check and let the test pass.
    int compared = 0;
    for (u32 state : kSingleStates) {
        // Both images share one branch and one count. No state here has both, so the count still
        // matches the number of setters.
        if (own("backgroundImage", state) || own("foregroundImage", state)) {
            EXPECT_EQ(copy->backgroundImage(state), button.backgroundImage(state)) << state;
            EXPECT_EQ(copy->foregroundImage(state), button.foregroundImage(state)) << state;
            compared++;
        }
        if (own("title", state)) {
            EXPECT_EQ(text(copy->title(state)), text(button.title(state))) << state;
            compared++;
        }
        if (own("titleColor", state)) {
            KFColor a = copy->titleColor(state), b = button.titleColor(state);
            // Exact comparison is fine because 0.5, 0.25 and 1 have exact float values.
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << state;
            compared++;
        }
        if (own("titleFont", state)) {
            EXPECT_EQ(copy->titleFont(state), button.titleFont(state)) << state;
            compared++;
        }
        if (own("titlePadding", state)) {
            EXPECT_EQ(copy->titlePadding(state).bottom, button.titlePadding(state).bottom) << state;
            compared++;
        }
        if (own("shadowColor", state)) {
            EXPECT_EQ(copy->shadowColor(state).a, button.shadowColor(state).a) << state;
            compared++;
        }
        if (own("shadowOffset", state)) {
            EXPECT_EQ(copy->shadowOffset(state).height, button.shadowOffset(state).height) << state;
            compared++;
        }
        if (own("layoutOffset", state)) {
            EXPECT_EQ(copy->layoutOffset(state).width, button.layoutOffset(state).width) << state;
            compared++;
        }
    }
    // Normal gives 3 (image, title, padding), Highlighted 2, Selected 2, Disabled 2, Hovered 1 and
    // Focused 1, which makes 11. A new setter above must raise this number.
    EXPECT_EQ(compared, 11);
    EXPECT_EQ(copy->layoutMode(), u32(KUButtonLayoutImageTop));
    EXPECT_FALSE(copy->isLocalizationEnabled());
    // The three are the background image view, the foreground image view and the title label. Had
    // they been archived as subviews too, the copy would hold them twice.
    EXPECT_EQ(copy->subviews().count(), 3u) << "the parts are rebuilt, not archived";
    copy->release();
}

TEST_F(KUButtonArchiveTest, AnInterfaceFileBuildsButtonsWithTheirLooksAndGroup) {
    std::string path = std::string(KVX_FIXTURE_DIR) + "/ui/interfaces/ButtonBar.kinterface";
    KFDictionary* file = dictionaryWithPropertyListFile(KFString(path.c_str()), false);
    ASSERT_NE(file, nullptr);
    KUView* bar = createViewFromDictionary(static_cast<KFDictionary*>(file->objectForKey("view")));
    // The file is released before the views are looked at, so nothing below may use its
    // dictionaries, and the views must not depend on them either.
    file->release();
    ASSERT_NE(bar, nullptr);
    // Both buttons are borrowed from the bar and go with it at the end.
    KUButton* left = static_cast<KUButton*>(bar->viewWithObjectID("left"));
    KUButton* right = static_cast<KUButton*>(bar->viewWithObjectID("right"));
    ASSERT_TRUE(left && right);
    EXPECT_STREQ(left->titleLabel()->text().cString(), "LEFT") << "restored Selected";
    EXPECT_EQ(left->backgroundImage(0), KGTexture::textureNamed("white16.png")) << "Pressed reads as Normal";
    EXPECT_EQ(left->valueForState("titleColor", KUControlStateDisabled, false, nullptr), nullptr);
    EXPECT_EQ(left->shadowOffset(0).width, 1.0f) << "a size-form offset";
    EXPECT_EQ(left->layoutOffset(KUControlStateHighlighted).height, 2.0f) << "a point-form offset";
    EXPECT_EQ(right->titleFont(0), KGFont::fontNamed("Pixel", 8));
    left->setSelected(true);
    // Selecting the right button has to take the selection from the left one, which is possible
    // only if both were read into the same group.
    right->setSelected(true);
    EXPECT_FALSE(left->isSelected()) << "one group";
    right->setSelected(false);
    bar->release();
}

} // namespace
