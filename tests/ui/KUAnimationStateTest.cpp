/*
 * Checks how an animation state is filled from a property-list dictionary, from constructor
 * arguments and from another state, and what it then reports. The reading tests send XML text
 * through a shared helper and release the state it returns, while the writing and copying tests
 * build their states on the stack. Entries are looked up by object ID with a flag: true creates a
 * missing entry, false returns null for it, so the checks pass false.
 */
#include "ui/KUAnimationState.h"

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "support/UITestSupport.h"
#include "ui/KUAnimationProperties.h"

namespace {

class KUAnimationStateTest : public UITest {};

// A state read from XML property-list text (a dictionary body).
KUAnimationState* stateFromXML(const std::string& body) {
    // The body lands directly inside the outer dictionary, so it must consist of key and value
    // pairs only.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    KFData data(xml.data(), u32(xml.size()));
    KFDictionary* dictionary = dictionaryWithPropertyListData(&data);
    // A fatal ASSERT would not compile here, because it needs a function returning void. A parse
    // failure is therefore reported with its body, and the constructor below still runs with a
    // null dictionary.
    EXPECT_NE(dictionary, nullptr) << body;
    KUAnimationState* state = new KUAnimationState("s", dictionary);
    // Gives up the reference that came with the parsed dictionary. The returned state still
    // carries its creator's reference, which the caller must release.
    if (dictionary) {
        dictionary->release();
    }
    return state;
}

// Duration falls back to 0.5 s, delay to 0 and the next state to empty text, for which
// hasNextState() is false.
TEST_F(KUAnimationStateTest, AStateWithOnlyEntriesTakesTheDefaults) {
    KUAnimationState* state = stateFromXML(
        "<key>entries</key><dict><key>v</key><dict><key>alpha</key><real>0</real></dict></dict>");
    EXPECT_EQ(state->duration(), 0.5f);
    EXPECT_EQ(state->delay(), 0.0f);
    EXPECT_EQ(textOf(state->nextState()), "");
    EXPECT_FALSE(state->hasNextState());
    EXPECT_EQ(state->objectIDs().count(), 1u);
    state->release();
}

// A value of the wrong type counts as an absent key and does not stop its neighbours from being
// read: the text duration gives the default 0.5 while the delay beside it is still 0.25. The same
// holds inside an entry, where the string "0.5" is not converted into an alpha.
TEST_F(KUAnimationStateTest, KeysOfTheWrongTypeArePassedOverOneByOne) {
    KUAnimationState* state = stateFromXML(
        "<key>duration</key><string>long</string><key>delay</key><real>0.25</real>"
        "<key>nextState</key><integer>3</integer>"
        "<key>entries</key><dict>"
        "<key>bad</key><string>not a set</string>"
        "<key>v</key><dict><key>origin</key><string>far</string><key>size</key><array/>"
        "<key>alpha</key><string>0.5</string><key>anchor</key><dict><key>x</key><real>1</real></dict>"
        "<key>userInputEnabled</key><true/></dict>"
        "</dict>");
    EXPECT_EQ(state->duration(), 0.5f);
    EXPECT_EQ(state->delay(), 0.25f);
    EXPECT_EQ(textOf(state->nextState()), "");
    // An entry that is not a dictionary is dropped whole, not kept as an empty set of properties.
    EXPECT_EQ(state->propertiesForObjectID("bad", false), nullptr);
    KUAnimationProperties* v = state->propertiesForObjectID("v", false);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->hasOrigin());
    EXPECT_FALSE(v->hasSize());
    EXPECT_FALSE(v->hasAlpha());
    // An anchor dictionary that holds only x is enough to flag the anchor as set.
    EXPECT_TRUE(v->hasAnchor());
    EXPECT_EQ(v->anchor().x, 1.0f);
    EXPECT_TRUE(v->hasUserInputEnabled());
    EXPECT_TRUE(v->userInputEnabled());
    state->release();
    KUAnimationState* wrongEntries = stateFromXML("<key>entries</key><array/>");
    EXPECT_EQ(wrongEntries->objectIDs().count(), 0u);
    wrongEntries->release();
}

// Curves are written nested under "curve"; files that keep the curve's keys beside "curve"
// read the same. Without "curve" the keys mean nothing.
TEST_F(KUAnimationStateTest, CurvesReadNestedOrFlat) {
    struct Row {
        const char* set;
        bool hasCurve;
        KFEasingFunction function;
        float start, end;
    };
    // The second row is the flat form: "curve" is a bare true, the keys beside it give linear and
    // an end of 0.75, and the absent start reads as 0. An empty dictionary or an unknown
    // transition name falls back to ease-in-out from 0 to 1. The last row expects no curve, so its
    // function, start and end are not compared.
    const Row rows[] = {
        {"<key>curve</key><dict><key>transition</key><string>easeIn</string><key>start</key><real>0.25</real>"
         "<key>end</key><real>0.5</real></dict>",
         true, easingEaseIn, 0.25f, 0.5f},
        {"<key>curve</key><true/><key>transition</key><string>linear</string><key>end</key><real>0.75</real>",
         true, easingLinear, 0.0f, 0.75f},
        {"<key>curve</key><dict/>", true, easingEaseInOut, 0.0f, 1.0f},
        {"<key>curve</key><dict><key>transition</key><string>wobble</string></dict>", true, easingEaseInOut,
         0.0f, 1.0f},
        {"<key>transition</key><string>linear</string><key>start</key><real>0.5</real>", false, nullptr, 0,
         0},
    };
    for (const Row& row : rows) {
        KUAnimationState* state = stateFromXML(std::string("<key>entries</key><dict><key>v</key><dict>") +
                                               row.set + "</dict></dict>");
        KUAnimationProperties* set = state->propertiesForObjectID("v", false);
        ASSERT_NE(set, nullptr) << row.set;
        // The cast selects the const overload of curve(), which takes no flag.
        const KUAnimationProperties::Curve* curve = static_cast<const KUAnimationProperties*>(set)->curve();
        ASSERT_EQ(curve != nullptr, row.hasCurve) << row.set;
        if (curve) {
            EXPECT_EQ(curve->function, row.function) << row.set;
            EXPECT_EQ(curve->start, row.start) << row.set;
            EXPECT_EQ(curve->end, row.end) << row.set;
        }
        state->release();
    }
}

// The numbers are all exact in binary, such as 0.125 and 0.75, so they can be compared with strict
// equality after the round trip.
TEST_F(KUAnimationStateTest, AStateWrittenAndReadKeepsEveryFlaggedProperty) {
    KUAnimationState state("s", 0.75f, 0.125f, "next");
    KUAnimationProperties* set = state.propertiesForObjectID("v", true);
    set->setAlpha(0.25f);
    set->setAnchor(KFMakePoint(0.5f, 1));
    set->setBackgroundColor(KFMakeColor(1, 0, 0, 0.5f));
    set->setContentOffset(KFMakePoint(3, 4));
    set->setForegroundColor(KFMakeColor(0, 1, 0, 1));
    set->setOrigin(KFMakePoint(5, 6));
    set->setSize(KFMakeSize(7, 8));
    set->setTransform(matrixWithScale(2, 3, 1));
    *set->curve(true) = {easingEaseOut, 0.25f, 0.75f};
    // This entry sets alpha alone, to show that properties left unset come back unset instead of
    // being written out with default values.
    state.propertiesForObjectID("bare", true)->setAlpha(1);
    KFDictionary archive = state.stateDictionary();
    KUAnimationState read("s", &archive);
    EXPECT_EQ(read.duration(), 0.75f);
    EXPECT_EQ(read.delay(), 0.125f);
    EXPECT_EQ(textOf(read.nextState()), "next");
    KUAnimationProperties* back = read.propertiesForObjectID("v", false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->alpha(), 0.25f);
    EXPECT_EQ(back->anchor().x, 0.5f);
    EXPECT_EQ(back->backgroundColor().a, 0.5f);
    EXPECT_EQ(back->contentOffset().y, 4.0f);
    EXPECT_EQ(back->foregroundColor().g, 1.0f);
    EXPECT_EQ(back->origin().x, 5.0f);
    EXPECT_EQ(back->size().height, 8.0f);
    EXPECT_EQ(back->transform().m22, 3.0f);
    EXPECT_FALSE(back->hasUserInputEnabled());
    ASSERT_NE(back->curve(false), nullptr);
    EXPECT_EQ(back->curve(false)->function, easingEaseOut);
    EXPECT_EQ(back->curve(false)->end, 0.75f);
    KUAnimationProperties* bare = read.propertiesForObjectID("bare", false);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->hasAlpha());
    EXPECT_FALSE(bare->hasOrigin());
    EXPECT_EQ(bare->curve(false), nullptr);
}

// Everything but the name is replaced: the timing and next state are taken over, and the entry
// "old" disappears because the source has none.
TEST_F(KUAnimationStateTest, CopyFromKeepsTheNameAndMakesIndependentEntries) {
    KUAnimationState source("source", 2.0f, 1.0f, "after");
    source.propertiesForObjectID("v", true)->setAlpha(0.5f);
    KUAnimationState copy("copy", 0.5f, 0.0f, "");
    copy.propertiesForObjectID("old", true)->setAlpha(0.0f);
    copy.copyFrom(&source);
    EXPECT_EQ(textOf(copy.name()), "copy");
    EXPECT_EQ(copy.duration(), 2.0f);
    EXPECT_EQ(copy.delay(), 1.0f);
    EXPECT_EQ(textOf(copy.nextState()), "after");
    EXPECT_EQ(copy.propertiesForObjectID("old", false), nullptr);
    // If the two states shared entries, the source would now show an alpha of 0.75 and a curve. It
    // must keep 0.5 and have no curve.
    copy.propertiesForObjectID("v", false)->setAlpha(0.75f);
    copy.propertiesForObjectID("v", false)->curve(true)->end = 0.5f;
    EXPECT_EQ(source.propertiesForObjectID("v", false)->alpha(), 0.5f);
    EXPECT_EQ(source.propertiesForObjectID("v", false)->curve(false), nullptr);
}

} // namespace
