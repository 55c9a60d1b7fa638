// The key-configuration screen over the real action table from the settings: categories,
// walks through the actions taking one key each, the swap with the action that held a key,
// bindings added and removed, closing with and without the changes (through a presenter, a
// navigation stack or a popover), the focus indicator, and keys and pads fed by the bridge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/input/FocusView.h"
#include "app/input/KeyConfigurationActionCell.h"
#include "app/input/KeyConfigurationNewBindingCell.h"
#include "app/input/KeyConfigurationViewController.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "foundation/KFFileSystem.h"
#include "support/ControllerTestSupport.h"
#include "support/SaveTestSupport.h"
#include "support/ViewControllerTestSupport.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"
#include "ui/KUPopoverController.h"
#include "ui/KUWindow.h"

namespace {

// Pad codes have the bit 0x100000 set and leave bits 24 to 27 for the player; keyboard codes are
// small numbers. The lists below often give pad codes in decimal: 1048576 is A, 1048577 is B,
// 1048578 is 0x100002 and 1048591 is Start.
const u32 GamepadA = 0x100000;
const u32 GamepadB = 0x100001;
const u32 GamepadX = 0x100003;
const u32 Start = 0x10000f;
// Zero is a real key here, so no check may take a key code of 0 for "no key".
const u32 KeyA = 0;
const u32 KeyM = 46;
const u32 KeyShift = 56;

// Reads the keys of an action from the live table in their stored order. An action without a list
// gives the single value -99, which is neither a key nor the placeholder's -1, so a comparison
// fails visibly rather than matching an empty list.
std::vector<long long> keysOf(const char* action) {
    std::vector<long long> keys;
    KFObject* list = loadActionKeyMappings()->objectForKey(action);
    if (!list || list->objectType() != KFObjectTypeArray) {
        return {-99};
    }
    KFArray* array = static_cast<KFArray*>(list);
    for (u32 i = 0; i < array->count(); i++) {
        keys.push_back(array->objectAtIndex(i)->longLongValue());
    }
    return keys;
}

std::string text(const KFString& string) {
    // A string without characters is shown as "<null>" to tell it from an empty one. Otherwise the
    // byte length is passed along, so the copy does not depend on the terminator.
    return string.cString() ? std::string(string.cString(), string.byteLength()) : "<null>";
}

class KeyConfigurationTest : public UITest {
protected:
    // Goes once through what the tests show, so that shared caches fill here and not in the middle
    // of a test. Every change to the key table is followed by a reset before the next part relies
    // on the defaults.
    void warm() override {
        // Every test: a drawing test may have emptied the texture cache since the last.
        useSearchPaths({std::string(KVX_SOURCE_DIR) + "/resources"});
        FocusView::sharedFocusView();
        // The popover's border, shadow and arrow images live in the texture cache.
        KUViewController content;
        KUPopoverController* popover = new KUPopoverController(&content);
        popover->release();
        open();
        // The add row puts up a placeholder that waits for a key, and the next line fills it.
        pressBinding(0);
        screen->keyDown(KeyA, 0);
        screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
        screen->remapEnd();
        // Every glyph and name the tests show goes into the shared caches now.
        screen->remapBegin(KeyConfigurationViewController::RemapController);
        // Eight actions take eight different buttons, 0x100010 to 0x100017, and the walk ends by
        // itself after the last.
        for (u32 i = 0; i < 8; i++) {
            screen->keyDown(GamepadA + 0x10 + i, 0);
        }
        screen->remapBegin(KeyConfigurationViewController::RemapController);
        screen->keyDown(0x100009, 0);
        screen->remapEnd();
        closeScreen(screen);
        // A refused key's words, and the button that replaces it.
        resetActionKeyMappings();
        open();
        selectAction("negative");
        // The first press removes 53, the first of Cancel's keys. After that row 1 holds 7, the
        // keyboard's last key for the action, and its removal is refused, which brings up the
        // words.
        pressBinding(1);
        pressBinding(1);
        pressBinding(1);
        screen->keyDown(GamepadB, 0);
        screen->keyDown(GamepadX, 0);
        closeScreen(screen);
        resetActionKeyMappings();
        open();
        selectAction("run");
        // The first press removes Shift; the second meets Run's last binding, which stays until a
        // new key replaces it.
        pressBinding(1);
        pressBinding(1);
        screen->keyDown(GamepadX, 0);
        selectAction("positive");
        pressBinding(0);
        // Refused, because it is the one pad button Cancel has; the placeholder waits on and takes
        // the keyboard key that follows.
        screen->keyDown(GamepadA, 0);
        screen->keyDown(KeyA, 0);
        closeScreen(screen);
        resetActionKeyMappings();
        open(false);
        // Ten rows, as the category "All" lists all ten actions of the table when none were added.
        for (s32 row = 0; row < 10; row++) {
            screen->reloadActions(row);
        }
        closeScreen(screen);
        // The glyphs and names of keys the glyph test shows, with the key names loaded.
        bool converting = isKeyCodeConversionEnabled();
        setKeyCodeConversionEnabled(true);
        open();
        for (s32 row = 0; row < 8; row++) {
            screen->reloadActions(row);
        }
        screen->reloadActions(0);
        screen->remapBegin(KeyConfigurationViewController::RemapAction);
        screen->keyDown(KeyA, 0);
        screen->reloadActions(0);
        screen->reloadBindings(1);
        closeScreen(screen);
        setKeyCodeConversionEnabled(converting);
        resetActionKeyMappings();
        // The file system's list of listeners, which a test adds to, grows here.
        RecordingFileListener listener;
        KFFileSystem::sharedFileSystem()->addListener(&listener);
        KFFileSystem::sharedFileSystem()->removeListener(&listener);
        settle();
    }

    // The options screen's configuration, presented over a host.
    KeyConfigurationViewController* open(bool options = true) {
        host = new LoggingController("host", nullptr, 240, 160);
        host->view();
        screen = new KeyConfigurationViewController();
        if (options) {
            const char* actions[][2] = {{"positive", "Action"}, {"negative", "Cancel"}, {"menu", "Menu"},
                                        {"run", "Run"},         {"up", "Up"},             {"down", "Down"},
                                        {"left", "Left"},       {"right", "Right"}};
            for (auto& action : actions) {
                screen->addAction("-", action[0], action[1]);
            }
        }
        host->presentViewController(screen, false);
        return screen;
    }

    void closeScreen(KeyConfigurationViewController* which) {
        // Dismissed while both controllers are still alive, and then the test's own references go.
        // The members are cleared so that TearDown does not release them a second time.
        host->dismissAllViewControllers(false);
        which->release();
        host->release();
        screen = nullptr;
        host = nullptr;
    }

    void TearDown() override {
        // Closes a screen that the test left open, also when a failed assertion ended the test
        // early.
        if (screen) {
            closeScreen(screen);
        }
        UITest::TearDown();
    }

    void selectAction(const char* name) {
        KFArray* actions = screen->selectedCategoryActions();
        for (u32 i = 0; i < actions->count(); i++) {
            // Compares the action's name and not the title shown on the screen, so "negative"
            // finds the row that reads "Cancel".
            if (text(*static_cast<KFString*>(actions->objectAtIndex(i))) == name) {
                screen->actionTableView()->selectCoordinate(KUMakeTableCoordinate((s32)i, 0), KUTableSelectionReplace);
            }
        }
        // Without a matching row the loop selects nothing, and this line reports it. Such an
        // assertion returns from the helper alone; the calling test goes on.
        ASSERT_EQ(text(screen->selectedActionName(false)), name);
    }

    // Activates a row of the binding table, as a tap or the positive key does.
    void pressBinding(s32 row) {
        // Row 0 is the add row, so row n stands for the binding at index n - 1. Activating row 0
        // puts up a placeholder, and activating a binding's row removes that binding, unless the
        // rules for needed and last keys say otherwise.
        KUTableView* table = screen->bindingTableView();
        KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        ASSERT_NE(cell, nullptr);
        screen->performAction(cell, KUControlEventPerformAction);
    }

    s32 selectedRow(KUTableView* table) {
        // Gives -1 when no row is selected, which cannot be mistaken for row 0.
        return table->numberOfSelectedCoordinates() ? table->selectedCoordinateAtIndex(0).row : -1;
    }

    // Both switches must be on. While the screen waits for a raw key the mapping has to be off, or
    // the key would act as an action instead of being taken as a binding.
    static bool inputMappingOn() { return isActionMappingEnabled() && isTouchInputEnabled(); }

    LoggingController* host = nullptr;
    KeyConfigurationViewController* screen = nullptr;
};

TEST_F(KeyConfigurationTest, WithoutCategoriesAllListsEveryActionSorted) {
    open(false);
    ASSERT_EQ(screen->categoryOrder().count(), 1u);
    EXPECT_EQ(text(screen->selectedCategoryName()), "All");
    KFArray* actions = screen->selectedCategoryActions();
    std::vector<std::string> names;
    for (u32 i = 0; i < actions->count(); i++) {
        names.push_back(text(*static_cast<KFString*>(actions->objectAtIndex(i))));
    }
    // "home" and "tab" appear here although the options screen does not offer them; the tests
    // about taken keys make use of that.
    EXPECT_EQ(names, (std::vector<std::string>{"down", "home", "left", "menu", "negative", "positive", "right", "run",
                                               "tab", "up"}));
}

TEST_F(KeyConfigurationTest, TablesFollowTheSelection) {
    open();
    EXPECT_EQ(screen->numberOfRows(screen->categoryTableView()), 1);
    EXPECT_EQ(screen->numberOfColumns(screen->categoryTableView()), 1);
    EXPECT_EQ(screen->numberOfRows(screen->actionTableView()), 8);
    // The line over the bindings names the category and the action by their titles, the
    // category by its name while it has no title.
    EXPECT_EQ(text(screen->bindingLabel()->text()), "-: Action");
    EXPECT_EQ(screen->numberOfRows(screen->bindingTableView()), 5) << "four keys and the add row";
    EXPECT_EQ(text(screen->selectedActionName(true)), "Action");
    selectAction("negative");
    EXPECT_EQ(text(screen->bindingLabel()->text()), "-: Cancel");
    screen->setTitleForCategory(KFString("-"), KFString("Keys"));
    // A new title alone does not change the line already shown, so the bindings are reloaded
    // before it is read.
    screen->reloadBindings(-1);
    EXPECT_EQ(text(screen->bindingLabel()->text()), "Keys: Cancel");
    // A category that was not given a title, even one the screen does not know, answers with its
    // own name.
    EXPECT_EQ(text(screen->titleForCategory(KFString("Other"))), "Other");
    EXPECT_FLOAT_EQ(screen->actionCellSize().height, 16.0f);
    EXPECT_FLOAT_EQ(screen->categoryCellSize().width, screen->categoryTableView()->size().width);
}

TEST_F(KeyConfigurationTest, EveryBindingsReloadAnnouncesTheChange) {
    open();
    // Made after opening, so that messages sent while the screen is set up are not counted.
    MessageCounter changes(KFMessageKeyConfigurationChanged);
    screen->reloadBindings(-1);
    screen->reloadBindings(0);
    EXPECT_EQ(changes.count, 2);
    changes.stop();
}

TEST_F(KeyConfigurationTest, KeyboardWalkTakesKeyboardKeysOnlyAndEndsOnACancelKey) {
    // 53 is Escape. The last code is Start with player 3 in bits 24 to 27, so the test for a
    // cancel key must leave the player out of the comparison.
    const u32 cancels[] = {53, Start, Start | 0x3000000};
    for (u32 cancel : cancels) {
        resetActionKeyMappings();
        open();
        screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
        EXPECT_FALSE(inputMappingOn());
        screen->keyDown(GamepadB, 0);
        EXPECT_EQ(selectedRow(screen->actionTableView()), 0) << "a gamepad button is ignored";
        screen->keyDown(KeyA, 0);
        // The new key takes the place of 36, the first keyboard key, and the other three stay
        // where they were.
        EXPECT_EQ(keysOf("positive"), (std::vector<long long>{KeyA, 49, 6, 1048577}));
        EXPECT_EQ(selectedRow(screen->actionTableView()), 1) << "the walk moves on";
        auto* cell = dynamic_cast<KeyConfigurationActionCell*>(screen->actionTableView()->selectedCellAtIndex(0));
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isKeyboardEditing());
        EXPECT_FALSE(cell->isGamepadEditing());
        screen->keyDown(cancel, 0);
        EXPECT_EQ(screen->remapMode(), 0u) << std::hex << cancel;
        EXPECT_TRUE(inputMappingOn());
        // Ending a walk stops it without undoing anything; undoing is the business of closing
        // without the changes.
        EXPECT_EQ(keysOf("positive")[0], KeyA) << "what was assigned stays";
        closeScreen(screen);
    }
}

TEST_F(KeyConfigurationTest, TakenKeySwapsWithTheActionThatHeldIt) {
    // The keys Run starts with, and what Menu and Run hold after M, which is Menu's, is pressed
    // for Run.
    struct Case {
        const char* label;
        std::vector<long long> runBefore;
        std::vector<long long> menuAfter;
        std::vector<long long> runAfter;
        bool taken;
    };
    const Case cases[] = {
        {"run had a keyboard key", {KeyShift, 1048578}, {1048591, KeyShift}, {KeyM, 1048578}, true},
        // Menu would keep no key of the keyboard: refused, and the remap waits for another key.
        {"run had none", {1048578}, {KeyM, 1048591}, {1048578}, false},
    };
    for (const Case& c : cases) {
        resetActionKeyMappings();
        // The live table is edited before the screen opens, so the screen starts from Run's keys
        // as the case gives them.
        KFArray* run = static_cast<KFArray*>(loadActionKeyMappings()->objectForKey("run"));
        run->removeAllObjects();
        for (long long key : c.runBefore) {
            KFNumber* number = new KFNumber(key);
            run->addObject(number);
            // Gives up the creator's reference; the array keeps the number alive with its own.
            number->release();
        }
        open();
        selectAction("run");
        screen->remapBegin(KeyConfigurationViewController::RemapAction);
        screen->keyDown(KeyM, 0);
        EXPECT_EQ(keysOf("menu"), c.menuAfter) << c.label;
        EXPECT_EQ(keysOf("run"), c.runAfter) << c.label;
        // A remap of one action ends as soon as it has taken a key. After a refusal it is still
        // running, so the player can press another.
        EXPECT_EQ(screen->remapMode() == 0u, c.taken) << "one action takes one key";
        if (!c.taken) {
            EXPECT_EQ(text(screen->bindingLabel()->text()), "Menu needs a key of its own");
        }
        closeScreen(screen);
    }
}

TEST_F(KeyConfigurationTest, PressingTheKeyAnActionHasChangesNothing) {
    open();
    screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
    // 36 is already the first key of the action. It is not swapped or stored twice, but it counts
    // as an answer, and the walk moves on to the next row.
    screen->keyDown(36, 0);
    EXPECT_EQ(keysOf("positive"), (std::vector<long long>{36, 49, 6, 1048577}));
    EXPECT_EQ(selectedRow(screen->actionTableView()), 1);
}

TEST_F(KeyConfigurationTest, GamepadKeyTakesTheCategorysControllerNumber) {
    open();
    // The stored key gets the category's number and not that of the pad that was pressed: B from
    // player 2 comes in as 0x2100001 and is stored as 0x1100001. A category without a number
    // answers -1.
    screen->setControllerForCategory("-", 1);
    EXPECT_EQ(screen->controllerForCategory("-"), 1);
    EXPECT_EQ(screen->controllerForCategory("other"), -1);
    screen->remapBegin(KeyConfigurationViewController::RemapController);
    screen->keyDown(KeyA, 0);
    EXPECT_EQ(selectedRow(screen->actionTableView()), 0) << "a keyboard key is ignored in a controller walk";
    screen->keyDown(GamepadB | 0x2000000, 0);
    EXPECT_EQ(keysOf("positive")[0], (long long)(GamepadB | 0x1000000));
}

TEST_F(KeyConfigurationTest, WalkEndsAfterTheLastAction) {
    open();
    screen->remapBegin(KeyConfigurationViewController::RemapController);
    for (u32 i = 0; i < 8; i++) {
        // The mode is checked before each key, so a walk that stopped early would be caught. The
        // last of the eight keys ends it.
        EXPECT_EQ(screen->remapMode(), (u32)KeyConfigurationViewController::RemapController) << i;
        screen->keyDown(GamepadA + 0x10 + i, 0);
    }
    EXPECT_EQ(screen->remapMode(), 0u);
    EXPECT_EQ(keysOf("right")[0], (long long)(GamepadA + 0x17));
}

TEST_F(KeyConfigurationTest, ActionWithoutABindingListGetsOneFromAWalk) {
    open();
    screen->addAction("-", "dash", "Dash");
    // The new action stands in the ninth row, index 8, and has no list in the table yet. Its
    // binding table therefore shows the add row alone.
    screen->reloadActions(8);
    EXPECT_EQ(text(screen->selectedActionName(false)), "dash");
    EXPECT_EQ(screen->numberOfRows(screen->bindingTableView()), 1);
    screen->remapBegin(KeyConfigurationViewController::RemapAction);
    EXPECT_EQ(screen->remapMode(), (u32)KeyConfigurationViewController::RemapAction);
    // Hands the key over directly instead of through keyDown(). The list has to be created here,
    // or keysOf() would give -99.
    screen->remapKey(KeyA);
    EXPECT_EQ(keysOf("dash"), std::vector<long long>{KeyA});
}

TEST_F(KeyConfigurationTest, RemovingBindingsSelectsTheNextAndTheLastLeavesAPlaceholder) {
    open();
    selectAction("negative");
    // Cancel starts with 53, 7 and the pad's A. Row 2 is the 7, and after its removal the
    // selection stays on row 2, which now holds A.
    pressBinding(2);
    EXPECT_EQ(keysOf("negative"), (std::vector<long long>{53, 1048576}));
    EXPECT_EQ(selectedRow(screen->bindingTableView()), 2) << "the row that now holds the next binding";
    EXPECT_TRUE(inputMappingOn());

    // Run is no action play needs: its last binding waits for the key that replaces it.
    selectAction("run");
    // Shift goes with the first press. The second is on the last binding, which is not removed: a
    // placeholder is shown in its row while the table still holds 1048578.
    pressBinding(1);
    pressBinding(1);
    EXPECT_EQ(keysOf("run"), std::vector<long long>{1048578}) << "the last binding stays until replaced";
    EXPECT_EQ(screen->numberOfRows(screen->bindingTableView()), 2) << "the add row and the placeholder";
    EXPECT_FALSE(inputMappingOn()) << "the placeholder waits for a raw key";
    auto* waiting = dynamic_cast<KeyConfigurationNewBindingCell*>(screen->bindingTableView()->selectedCellAtIndex(0));
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->isWaiting());
    EXPECT_EQ(text(waiting->label()->text()), "Press new key...");
    // The new key replaces the old binding in one step, so Run was at no point without a key.
    screen->keyDown(GamepadX, 0);
    EXPECT_EQ(keysOf("run"), std::vector<long long>{GamepadX});
    EXPECT_TRUE(inputMappingOn());
    EXPECT_EQ(selectedRow(screen->bindingTableView()), 1);

    // Cancel's pad button on Action too would leave Cancel none of its own on the pad: refused,
    // and the row waits on for another key.
    selectAction("positive");
    pressBinding(0);
    screen->keyDown(GamepadA, 0);
    EXPECT_EQ(keysOf("positive"), (std::vector<long long>{36, 49, 6, 1048577}));
    EXPECT_FALSE(inputMappingOn());
    EXPECT_EQ(text(screen->bindingLabel()->text()), "Cancel needs a key of its own");
    // Accepted after the refusal without activating the add row again, and put in front of the
    // keys the action had.
    screen->keyDown(KeyA, 0);
    EXPECT_EQ(keysOf("positive"), (std::vector<long long>{KeyA, 36, 49, 6, 1048577}));
    EXPECT_TRUE(inputMappingOn());
}

TEST_F(KeyConfigurationTest, AddRowWaitsForAKey) {
    open();
    selectAction("run");
    pressBinding(0);
    // The placeholder is the selected row 1 on the screen, but it is not in the table that play
    // reads.
    EXPECT_EQ(keysOf("run"), (std::vector<long long>{KeyShift, 1048578})) << "the placeholder is the screen's";
    EXPECT_EQ(screen->numberOfRows(screen->bindingTableView()), 4);
    EXPECT_EQ(selectedRow(screen->bindingTableView()), 1);
    auto* waiting = dynamic_cast<KeyConfigurationNewBindingCell*>(screen->bindingTableView()->selectedCellAtIndex(0));
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->isWaiting());
    EXPECT_FALSE(inputMappingOn());
    screen->keyDown(KeyA, 0);
    EXPECT_EQ(keysOf("run"), (std::vector<long long>{KeyA, KeyShift, 1048578}));
    EXPECT_TRUE(inputMappingOn());
}

TEST_F(KeyConfigurationTest, GoingAwayEndsAWaitingPlaceholder) {
    open();
    selectAction("run");
    pressBinding(0);
    ASSERT_FALSE(inputMappingOn());
    closeScreen(screen);
    // Leaving discards the placeholder and turns the mapping back on. If the mapping stayed off,
    // no action would answer after the screen is gone.
    EXPECT_EQ(keysOf("run"), (std::vector<long long>{KeyShift, 1048578}));
    EXPECT_TRUE(inputMappingOn());
}

// A program that ends while "Press new key..." waits writes the settings as they are: the
// placeholder is never among them, and leaving keeps the binding that was being replaced.
TEST_F(KeyConfigurationTest, AWaitingPlaceholderNeverReachesTheSettingsAndLeavingKeepsTheBinding) {
    // Menu waits through the add row, Run through the replacement of its last binding. The last
    // field gives the keys expected after leaving and is compared for the add row case.
    const struct {
        const char* action;
        s32 pressedRow;
        std::vector<long long> kept;
    } cases[] = {{"menu", 0, {KeyM, 1048591}}, {"run", 1, {1048578}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        resetActionKeyMappings();
        open();
        selectAction(c.action);
        // Down to the last binding, which then waits for its replacement.
        for (int i = 0; i < 8 && c.pressedRow == 1 && keysOf(c.action).size() > 1; i++) {
            pressBinding(1);
        }
        std::vector<long long> before = keysOf(c.action);
        pressBinding(c.pressedRow);
        // -1 marks the placeholder. With no binding selected the expression gives 0, so the check
        // fails then as well.
        ASSERT_EQ(screen->selectedBinding() ? screen->selectedBinding()->longLongValue() : 0, -1);
        // A copy of what the settings would write at this moment, taken while the placeholder
        // waits.
        KFDictionary written = KFSettings::sharedSettings()->stateDictionary();
        KFDictionary* mappings = dynamic_cast<KFDictionary*>(written.objectForKey("actionKeyMappings"));
        ASSERT_NE(mappings, nullptr);
        KFArray* stored = dynamic_cast<KFArray*>(mappings->objectForKey(c.action));
        ASSERT_NE(stored, nullptr);
        for (u32 i = 0; i < stored->count(); i++) {
            EXPECT_GE(stored->objectAtIndex(i)->longLongValue(), 0) << "no placeholder in what is written";
        }
        EXPECT_EQ(keysOf(c.action), before);
        closeScreen(screen);
        EXPECT_EQ(keysOf(c.action), before);
        if (c.pressedRow == 0) {
            EXPECT_EQ(keysOf(c.action), c.kept);
        }
        EXPECT_TRUE(inputMappingOn());
    }
}

// A key cap wider than a letter's (Return, Shift, Space) is drawn at its own width, not squeezed
// into a letter's square; a key without a glyph image is named in text, not shown as a square.
TEST_F(KeyConfigurationTest, KeysShowTheirGlyphsAtTheirOwnWidthOrElseTheirNames) {
    // The application loads the key names and glyph table at start.
    bool converting = isKeyCodeConversionEnabled();
    setKeyCodeConversionEnabled(true);
    open();
    // Reloading with a row selects it, so the selected cell is the one asked for, built from the
    // current keys. The result is null if the cell is of another class, which the callers assert.
    auto actionCell = [&](s32 row) {
        screen->reloadActions(row);
        return dynamic_cast<KeyConfigurationActionCell*>(screen->actionTableView()->selectedCellAtIndex(0));
    };
    const struct {
        s32 row;
        const char* glyph;
    } wide[] = {{0, "Keyboard_Return.png"}, {3, "Keyboard_Shift.png"}};
    for (const auto& w : wide) {
        SCOPED_TRACE(w.glyph);
        KeyConfigurationActionCell* cell = actionCell(w.row);
        ASSERT_NE(cell, nullptr);
        auto* image = dynamic_cast<KUImageView*>(cell->viewWithObjectID("keyboardBindingImageView"));
        ASSERT_NE(image, nullptr);
        KGTexture* glyph = KGTexture::textureNamed(w.glyph);
        // Makes sure the picture is really wider than a letter's square; with a square one the
        // width check below would prove nothing.
        ASSERT_GT(glyph->size().width, 16.0f);
        EXPECT_EQ(image->image(), glyph);
        // The height is the view's and the width follows from the picture's proportions: a glyph
        // of 86 by 32 shown 16 high would be 43 wide.
        EXPECT_FLOAT_EQ(image->size().width, glyph->size().width * image->size().height / glyph->size().height);
        KUView* title = cell->viewWithObjectID("label");
        // From left to right come title, keyboard glyph and pad glyph, and none may reach into the
        // next. The title is the one that becomes narrower when the key cap is wide.
        EXPECT_LE(title->frame().origin.x + title->size().width, image->frame().origin.x) << "the title gives way";
        KUView* pad = cell->viewWithObjectID("gamepadBindingImageView");
        EXPECT_LE(image->frame().origin.x + image->size().width, pad->frame().origin.x);
        EXPECT_LE(pad->frame().origin.x + pad->size().width, cell->size().width);
    }
    // A has no key cap among the resources.
    selectAction("positive");
    // The remap puts A in the place of 36, so it is the first keyboard key and the one the
    // action's row shows.
    screen->remapBegin(KeyConfigurationViewController::RemapAction);
    screen->keyDown(KeyA, 0);
    ASSERT_EQ(keysOf("positive")[0], KeyA);
    KeyConfigurationActionCell* cell = actionCell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->viewWithObjectID("keyboardBindingImageView")->isHidden());
    auto* name = dynamic_cast<KULabel*>(cell->viewWithObjectID("keyboardBindingLabel"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isHidden());
    EXPECT_EQ(text(name->text()), text(describeKeyBinding(KeyA, 0)));
    EXPECT_GT(name->size().width, 0.0f);
    // Row 1 is the first binding, the A just assigned, so the binding table must fall back to the
    // key's name in the same way.
    screen->reloadBindings(1);
    KUTableCell* binding = screen->bindingTableView()->selectedCellAtIndex(0);
    ASSERT_NE(binding, nullptr);
    EXPECT_TRUE(binding->viewWithObjectID("imageView")->isHidden());
    auto* bindingName = dynamic_cast<KULabel*>(binding->viewWithObjectID("label"));
    EXPECT_EQ(text(bindingName->text()), text(describeKeyBinding(KeyA, 0)));
    closeScreen(screen);
    setKeyCodeConversionEnabled(converting);
}

TEST_F(KeyConfigurationTest, CloseWithoutChangesRestoresTheTable) {
    const bool keeps[] = {false, true};
    for (bool keep : keeps) {
        resetActionKeyMappings();
        open();
        screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
        screen->keyDown(KeyA, 0);
        screen->remapEnd();
        screen->close(keep);
        // The change was made in the live table while the walk ran. Closing with false has to
        // bring back 36, the first key when the screen opened; closing with true leaves A.
        EXPECT_EQ(keysOf("positive")[0], keep ? (long long)KeyA : 36) << keep;
        // The screen is taken off its host by this update, after which it has no parent. The
        // references are still the test's and are released by closeScreen().
        host->update(0.1f);
        EXPECT_EQ(screen->parentViewController(), nullptr);
        closeScreen(screen);
    }
}

// The screen's own OK button, as a tap sends it.
void pressOkay(KeyConfigurationViewController* which) {
    KUButton* okay = dynamic_cast<KUButton*>(which->view()->viewWithObjectID("okayButton"));
    // Stops a missing button from being passed on as null, but returns from this helper alone.
    ASSERT_NE(okay, nullptr);
    which->performAction(okay, KUControlEventPerformAction);
}

// Topping the stack, the screen pops itself and the controller below comes back; under
// another controller it stays where it is.
TEST_F(KeyConfigurationTest, OkayPopsTheScreenWhenItTopsItsNavigationStack) {
    for (bool onTop : {true, false}) {
        KUNavigationController* navigation = new KUNavigationController();
        navigation->view()->setSize(240, 160);
        LoggingController* below = new LoggingController("below", nullptr, 240, 160);
        LoggingController* above = new LoggingController("above", nullptr, 240, 160);
        KeyConfigurationViewController* stacked = new KeyConfigurationViewController();
        navigation->pushViewController(below, false, nullptr);
        navigation->pushViewController(stacked, false, nullptr);
        if (!onTop) {
            navigation->pushViewController(above, false, nullptr);
        }
        pressOkay(stacked);
        // Two seconds in all, 40 steps of 0.05, so that a transition started by the button has
        // ended before the stack is looked at.
        for (int i = 0; i < 40; i++) {
            navigation->update(0.05f);
        }
        EXPECT_EQ(navigation->topViewController(), onTop ? static_cast<KUViewController*>(below) : above) << onTop;
        // Popped from the top, one controller remains. Under another controller nothing may move,
        // so all three stay and the screen still belongs to the stack.
        EXPECT_EQ(navigation->viewControllers().count(), onTop ? 1u : 3u) << onTop;
        EXPECT_EQ(stacked->navigationController(), onTop ? nullptr : navigation) << onTop;
        navigation->release();
        // The test created all of these and gives up its reference to each, "above" included,
        // which exists even in the round that does not push it.
        stacked->release();
        above->release();
        below->release();
    }
}

TEST_F(KeyConfigurationTest, OkayDismissesThePopoverThatShowsTheScreen) {
    KUWindow* window = new KUWindow(0, 0, 480, 320);
    KeyConfigurationViewController* shown = new KeyConfigurationViewController();
    KUPopoverController* popover = new KUPopoverController(shown);
    popover->presentFromView(window, KUPopoverArrowDirectionAny, false);
    ASSERT_TRUE(popover->isPresented());
    ASSERT_EQ(shown->popoverController(), popover);
    pressOkay(shown);
    // Half a second of frames, which gives the popover time to leave the window before its parent
    // view is checked.
    for (int i = 0; i < 30; i++) {
        window->update(1.0f / 60.0f);
    }
    EXPECT_FALSE(popover->isPresented());
    EXPECT_EQ(popover->view()->superview(), nullptr);
    popover->release();
    shown->release();
    window->release();
}

// Whatever the screen makes of the table, the next start plays it as it was left: each way the
// screen changes a table, then OK, then a restart in the same folders (the settings written as
// the program ends, then read again by fresh settings and input state) gives every action the
// same keys, and nothing is named as damaged.
TEST_F(KeyConfigurationTest, EveryTableTheScreenMakesIsPlayedAsLeftAtTheNextStart) {
    // Some codes are written in hexadecimal and some in decimal, but they are all keyboard codes
    // apart from the pad button 0x100009.
    const u32 KeyP = 0x23, Down = 125, Home = 115, Tab = 48, KeyS = 1, KeyD = 2, KeyF = 3;
    const u32 KeyG = 5, KeyH = 4, KeyJ = 0x26, KeyK = 0x28, KeyL = 0x25, ShoulderR = 0x100009;
    // Adds a key beside those the action has, through the add row. Unlike a remap, this takes no
    // place from an existing key.
    auto add = [this](const char* action, u32 key) {
        selectAction(action);
        pressBinding(0);
        screen->keyDown(key, 0);
    };
    // Replaces one key of the action. If another action held the new key, the replaced one goes to
    // that action in exchange.
    auto remapOne = [this](const char* action, u32 key) {
        selectAction(action);
        screen->remapBegin(KeyConfigurationViewController::RemapAction);
        screen->keyDown(key, 0);
    };
    // Each entry describes one way to change the table, carries it out on the open screen, and
    // names an action and a key it must have afterwards. That pair shows that the change was
    // accepted, since a refused one would leave the old table and make the comparison after the
    // restart meaningless.
    const struct {
        const char* way;
        std::function<void()> change;
        // A key the change gave an action.
        const char* action;
        u32 key;
    } ways[] = {
        {"a free key added to Menu", [&] { add("menu", KeyP); }, "menu", KeyP},
        {"Down added to Cancel once down has S too", [&] {
             // S comes first so that the down action has a second keyboard key; only then can its
             // Down key be given to Cancel without leaving it none of its own.
             add("down", KeyS);
             add("negative", Down);
         }, "negative", Down},
        {"P added to Menu, then S to down and Down to Cancel", [&] {
             add("menu", KeyP);
             add("down", KeyS);
             add("negative", Down);
         }, "negative", Down},
        {"M moved from Menu to Run", [&] { remapOne("run", KeyM); }, "run", KeyM},
        {"the keyboard walk over every action",
         [&] {
             screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
             // One key for each of the eight actions in the screen's order, so K, the eighth, ends
             // at "right".
             for (u32 key : {KeyA, KeyS, KeyD, KeyF, KeyG, KeyH, KeyJ, KeyK}) {
                 screen->keyDown(key, 0);
             }
         }, "right", KeyK},
        {"the controller walk, Right on the button Tab has",
         [&] {
             screen->remapBegin(KeyConfigurationViewController::RemapController);
             // Seven buttons, 0x100010 to 0x100016, serve the first seven actions. The eighth
             // action gets the shoulder button that Tab holds, so the walk meets an action which
             // is not on this screen.
             for (u32 button = 0; button < 7; button++) {
                 screen->keyDown(GamepadA + 0x10 + button, 0);
             }
             screen->keyDown(ShoulderR, 0);
         }, "right", ShoulderR},
        {"Home remapped to Action, Tab to Cancel", [&] {
             remapOne("positive", Home);
             remapOne("negative", Tab);
         }, "negative", Tab},
        {"Space removed from Action", [&] {
             selectAction("positive");
             // Row 2 is the second of Action's keys, 49. The pair checks 6, a key that must still
             // be there.
             pressBinding(2);
         }, "positive", 6},
        {"Run down to one key, replaced by L", [&] {
             selectAction("run");
             // Removes rows until one key is left; the bound ends the loop if a removal is
             // refused. The following press then starts the replacement.
             for (int i = 0; i < 8 && keysOf("run").size() > 1; i++) {
                 pressBinding(1);
             }
             pressBinding(1);
             screen->keyDown(KeyL, 0);
         }, "run", KeyL},
        {"the defaults restored after a change", [&] {
             add("menu", KeyP);
             KUButton* defaults = dynamic_cast<KUButton*>(screen->view()->viewWithObjectID("defaultButton"));
             ASSERT_NE(defaults, nullptr);
             // Restores the defaults through the button itself. Menu must have M again, and the
             // comparison later shows that the added P does not come back from the file.
             screen->performAction(defaults, KUControlEventPerformAction);
         }, "menu", KeyM},
    };
    // All ten actions, also "home" and "tab", which the screen does not list but whose keys a
    // change can touch.
    const char* actions[] = {"up", "down", "left", "right", "positive", "negative", "home", "tab", "run", "menu"};
    KFSettings* settings = KFSettings::sharedSettings();
    // Read again, the other settings would be objects of their own: the test gives the old back.
    KFDictionary kept = settings->stateDictionary();
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        resetActionKeyMappings();
        open();
        w.change();
        // A change that left a remap waiting would not be finished, and the key table could still
        // differ from what OK confirms.
        EXPECT_EQ(screen->remapMode(), 0u);
        EXPECT_TRUE(isKeyForAction(w.key, w.action)) << "the change was made";
        pressOkay(screen);
        closeScreen(screen);
        // Taken after the screen is closed, so it is the table that play would use and that is
        // about to be written.
        std::map<std::string, std::vector<long long>> made;
        for (const char* action : actions) {
            made[action] = keysOf(action);
        }
        // Collects the reports about files while it is in the list. It lives on the stack, so it
        // has to be taken out of the list before this round ends.
        RecordingFileListener damaged;
        KFFileSystem::sharedFileSystem()->addListener(&damaged);
        // Starts collecting the error output, which must be fetched again in the same round before
        // another capture can begin.
        testing::internal::CaptureStderr();
        // The order makes this a restart: the table is written while it is still in memory, then
        // the input state is dropped, and the settings are read back from the file. Without the
        // reset in the middle, the comparison could pass on the old table.
        settings->save(false);
        resetInputState();
        settings->load();
        for (const char* action : actions) {
            EXPECT_EQ(keysOf(action), made[action]) << action;
            for (long long key : made[action]) {
                // Checks the lookup that play uses as well as the list, since a list could be
                // right while the lookup still answers from old data.
                EXPECT_TRUE(isKeyForAction(u32(key), action)) << action << " " << key;
            }
        }
        std::string said = testing::internal::GetCapturedStderr();
        KFFileSystem::sharedFileSystem()->removeListener(&damaged);
        EXPECT_TRUE(damaged.reports.empty()) << said;
        EXPECT_EQ(said.find("actionKeyMappings"), std::string::npos) << said;
    }
    // Gives back the settings as they were before the first round, for the tests that follow.
    settings->restoreState(&kept);
}

// One confirm on a binding row removes it at once: a removal that would leave the keyboard or
// the pad without a key of its own for an action play needs (Menu's M, the pad's Start) is
// refused in words, and the keys stay as they were.
TEST_F(KeyConfigurationTest, ARemovalThatStrandsADeviceIsRefusedInWords) {
    const struct {
        const char* action;
        s32 row;
        const char* said;
    } cases[] = {
        {"menu", 1, "Menu needs a key of its own"},      // M, the keyboard's only way to the menu
        {"menu", 2, "Menu needs a key of its own"},      // Start, the pad's
        {"negative", 3, "Cancel needs a key of its own"}, // the pad's A
        {"up", 1, "Up needs a key of its own"},
        {"right", 2, "Right needs a key of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " row " + std::to_string(c.row));
        resetActionKeyMappings();
        open();
        selectAction(c.action);
        // Compared in full afterwards, so that a refused removal may not reorder the keys either.
        std::vector<long long> before = keysOf(c.action);
        pressBinding(c.row);
        EXPECT_EQ(keysOf(c.action), before);
        EXPECT_EQ(text(screen->bindingLabel()->text()), c.said);
        // A refusal starts no placeholder, so the mapping stays on and the player can go on moving
        // about the screen.
        EXPECT_TRUE(inputMappingOn());
        EXPECT_TRUE(isPlayableActionKeyTable(loadActionKeyMappings()));
        closeScreen(screen);
    }
    // A key with another of its device beside it goes.
    resetActionKeyMappings();
    open();
    selectAction("negative");
    pressBinding(1);
    // Cancel had 53 and 7 on the keyboard, so one of them may go. The screen is left open and
    // TearDown closes it.
    EXPECT_EQ(keysOf("negative"), (std::vector<long long>{7, GamepadA}));
}

// The action's row shows the first key of each device: an added or removed binding shows there
// at once, as the row would show it opened afresh.
TEST_F(KeyConfigurationTest, TheActionRowShowsABindingChangeAtOnce) {
    bool converting = isKeyCodeConversionEnabled();
    setKeyCodeConversionEnabled(true);
    // Puts what the row shows for the keyboard into one text: "glyph" with the picture's name, or
    // "name" with the words if the picture is hidden. The prefix keeps the two from being equal by
    // chance, and a missing cell gives a text of its own instead of a crash.
    auto shownKeyboardKey = [this]() {
        auto* cell = dynamic_cast<KeyConfigurationActionCell*>(screen->actionTableView()->selectedCellAtIndex(0));
        auto* image = cell ? dynamic_cast<KUImageView*>(cell->viewWithObjectID("keyboardBindingImageView")) : nullptr;
        auto* name = cell ? dynamic_cast<KULabel*>(cell->viewWithObjectID("keyboardBindingLabel")) : nullptr;
        if (!image || !name) {
            return std::string("<no cell>");
        }
        return image->isHidden() ? "name " + text(name->text()) : "glyph " + text(image->image()->name());
    };
    const struct {
        const char* way;
        const char* action;
        std::function<void()> change;
    } ways[] = {
        {"A added in front of Run's keys", "run", [&] {
             pressBinding(0);
             screen->keyDown(KeyA, 0);
         }},
        {"Return removed from Action", "positive", [&] { pressBinding(1); }},
        {"Shift replaced as Run's only key", "run", [&] {
             // Row 2 is Run's pad key and goes first, which leaves Shift as the last binding.
             // Pressing row 1 then waits, and A takes its place.
             pressBinding(2);
             pressBinding(1);
             screen->keyDown(KeyA, 0);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        resetActionKeyMappings();
        open();
        selectAction(w.action);
        std::string before = shownKeyboardKey();
        w.change();
        // Read before any reload by the test, so it shows what the change itself did to the row.
        // The reload below gives the text to compare it with.
        std::string shown = shownKeyboardKey();
        EXPECT_NE(shown, before);
        screen->reloadActions(-1);
        EXPECT_EQ(shown, shownKeyboardKey()) << "as opened afresh";
        closeScreen(screen);
    }
    setKeyCodeConversionEnabled(converting);
    resetActionKeyMappings();
}

TEST_F(KeyConfigurationTest, IsKeyBoundAsksEveryAction) {
    open();
    EXPECT_TRUE(screen->isKeyBound(53));
    EXPECT_TRUE(screen->isKeyBound(1048591));
    EXPECT_FALSE(screen->isKeyBound(KeyA));
}

TEST_F(KeyConfigurationTest, RemovingActionsAndCategories) {
    open();
    // The same action may stand in two categories. Removing it from "Pad" takes away that
    // category's last action, and the category with it, while "-" keeps its own.
    screen->addAction("Pad", "up", "Up");
    EXPECT_EQ(screen->categoryOrder().count(), 2u);
    screen->removeAction("Pad", "up");
    EXPECT_EQ(screen->categoryOrder().count(), 1u) << "an emptied category goes";
    screen->removeCategory("-");
    EXPECT_EQ(screen->categoryOrder().count(), 0u);
    EXPECT_FLOAT_EQ(screen->categoryCellSize().width, screen->categoryTableView()->size().width)
        << "no division by zero without categories";
}

class StubFocusDelegate : public FocusViewDelegate {
public:
    // Answers with whatever the test has put into target. Null means that there is nothing to
    // focus, and the indicator hides.
    KUView* focusTargetView(FocusView*) override { return target; }
    KUView* target = nullptr;
};

TEST_F(KeyConfigurationTest, FocusIndicatorStandsBesideTheTargetAndTurns) {
    KUView* root = new KUView(0, 0, 240, 160);
    KUView* target = new KUView(40, 30, 20, 10);
    root->addSubview(target);
    FocusView* focus = FocusView::sharedFocusView();
    root->addSubview(focus);
    StubFocusDelegate delegate;
    delegate.target = target;
    focus->setDelegate(&delegate);
    // The indicator is shared and its clock does not start at zero for each test, so the turn is
    // worked out from the value found here.
    float before = focus->elapsed();
    focus->update(0.5f);

    EXPECT_FALSE(focus->isHidden());
    EXPECT_TRUE(focus->leftIndicator()->isHidden());
    // The right arrow is the one in use, with the left one hidden. Its centre is converted into
    // the root's coordinates, as its own are relative to the indicator.
    KUView* right = focus->rightIndicator();
    KFPoint point = right->convertPointToView(KFMakePoint(right->size().width / 2, right->size().height / 2), root);
    // The target's middle lies at 40 + 20 / 2 = 50 and 30 + 10 / 2 = 35. The arrow stands half the
    // target's width, 10, and another 64 to the right, at 124, and level with the middle.
    EXPECT_NEAR(point.x, 50.0f + 10.0f + 64.0f, 0.01f);
    EXPECT_NEAR(point.y, 35.0f, 0.01f);
    // A unit vector along x is carried through the body's transform, so its end gives cosine and
    // sine of the angle turned. The body turns 2 radians for each unit of time: the half unit
    // above adds one radian.
    KFPoint turned = transformPoint(KFMakePoint(1, 0), right->viewWithObjectID("bodyView")->transform());
    float angle = 2.0f * (before + 0.5f);
    EXPECT_NEAR(turned.x, std::cos(angle), 1e-4);
    EXPECT_NEAR(turned.y, std::sin(angle), 1e-4);

    delegate.target = nullptr;
    // A step of no time is enough for the indicator to ask for its target again and hide.
    focus->update(0.0f);
    EXPECT_TRUE(focus->isHidden());
    // The delegate is a local object and the indicator outlives the test, so the link is cut
    // before the delegate goes. The indicator also has to leave the root view before the root is
    // released.
    focus->setDelegate(nullptr);
    focus->removeFromSuperview();
    target->release();
    root->release();
}

} // namespace

namespace {

// The screen fed by the platform bridge, as the main loop feeds it: keyboard keys through the
// shipped "KeyBindings.plist" and buttons of real (virtual SDL) pads.
class KeyConfigurationInputTest : public ControllerInputTest {
protected:
    // The offscreen window a drawing test may have made never has the focus, and SDL drops
    // the pads of an unfocused window unless told otherwise.
    void SetUp() override {
        // Set ahead of the base class's SetUp, so that the hint is in force before any pad is
        // attached.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ControllerInputTest::SetUp();
    }
    void warm() override {
        ControllerInputTest::warm();
        FocusView::sharedFocusView();
        for (int round = 0; round < 2; round++) {
            open();
            screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
            // A takes the first action, and 53 ends the walk at the second.
            screen->keyDown(KeyA, 0);
            screen->keyDown(53, 0);
            close();
        }
        settle();
    }
    void TearDown() override {
        if (screen) {
            close();
        }
        ControllerInputTest::TearDown();
    }

    // The options screen's first actions, shown over a host and holding the focus.
    void open() {
        host = new LoggingController("host", nullptr, 240, 160);
        host->view();
        screen = new KeyConfigurationViewController();
        screen->addAction("-", "positive", "Action");
        screen->addAction("-", "negative", "Cancel");
        host->presentViewController(screen, false);
        // The bridge's key events go to the first responder; without this the screen would be
        // visible but would get no keys.
        makeFirstResponder(screen);
    }
    void close() {
        // The focus is taken away before the screen is released, so that no later key event is
        // sent to a controller that is gone.
        makeFirstResponder(nullptr);
        host->dismissAllViewControllers(false);
        screen->release();
        host->release();
        screen = nullptr;
        host = nullptr;
    }

    LoggingController* host = nullptr;
    KeyConfigurationViewController* screen = nullptr;
};

// Escape is bound to the screen's cancel key, and a pad's Start reaches it with its player's
// bits: either ends a keyboard walk and keeps what it assigned.
TEST_F(KeyConfigurationInputTest, EscapeOnTheKeyboardOrStartOnAPadEndsAWalk) {
    // The table is looked up by SDL's key code as decimal text, which for Escape is "27", and the
    // value found is the screen's own code, 53.
    KFObject* escape = keyBindings()->objectForKey(KFString::stringWithFormat("%d", int(SDLK_ESCAPE)));
    ASSERT_NE(escape, nullptr) << "Escape has no binding";
    EXPECT_EQ(escape->unsignedIntValue(), 53u);
    for (bool fromPad : {false, true}) {
        resetActionKeyMappings();
        // Kept because the walk stands on this action when the cancel key arrives. A cancel key
        // taken as a binding would show up as a difference here.
        std::vector<long long> negative = keysOf("negative");
        open();
        screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
        handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
        handlePlatformInputEvent(keyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A));
        EXPECT_EQ(keysOf("positive")[0], KeyA) << "the bridge's A took the first action";
        if (fromPad) {
            // The pad is attached in the middle of the walk, and the press on Start is its first.
            // It must end the walk rather than be ignored, as other pad buttons are in a keyboard
            // walk.
            VirtualPad& pad = add(VirtualPad::gamepad("Kolvex Test Pad"));
            pad.button(SDL_CONTROLLER_BUTTON_START, true);
            pump();
            pad.button(SDL_CONTROLLER_BUTTON_START, false);
            pump();
        } else {
            handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
            handlePlatformInputEvent(keyEvent(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
        }
        EXPECT_EQ(screen->remapMode(), 0u) << fromPad;
        EXPECT_EQ(keysOf("positive")[0], KeyA) << fromPad;
        EXPECT_EQ(keysOf("negative"), negative) << "the cancel key is no binding of the next action";
        close();
    }
}

} // namespace

namespace {

// Every button of the screen shows its whole title between the sides of its frame (2 points
// each); a wider window stretches the screen's margins, never its buttons.
TEST_F(KeyConfigurationTest, EveryButtonsTitleFitsBetweenItsSides) {
    KUView* root = open()->view();
    ASSERT_NE(root, nullptr);
    // Goes through the whole view tree with a list of its own instead of recursion: each view
    // taken off the end puts its children on, so buttons at any depth are found.
    std::vector<KUView*> pending = {root};
    int buttons = 0;
    while (!pending.empty()) {
        KUView* view = pending.back();
        pending.pop_back();
        const KFArray& children = view->subviews();
        for (u32 i = 0; i < children.count(); i++) {
            pending.push_back(static_cast<KUView*>(children.objectAtIndex(i)));
        }
        KUButton* button = dynamic_cast<KUButton*>(view);
        KULabel* title = button ? button->titleLabel() : nullptr;
        // Views that are no buttons have a null title here and are passed over, as are buttons
        // with no words to measure or no font to measure them with.
        if (!title || title->text().length() == 0 || !title->font()) {
            continue;
        }
        buttons++;
        KFString text = title->text();
        float width = title->font()->widthOfString(text, KFMakeRange(0, text.length()), false);
        // The 4 points are the two sides of 2 each: a button 40 wide has room for a title of up to
        // 36.
        EXPECT_LE(width, button->size().width - 4.0f)
            << text.cString() << " in " << button->name().cString() << ", " << button->size().width << " wide";
    }
    // Keeps the test from passing when few or no titled buttons were found and nothing was
    // measured.
    EXPECT_GE(buttons, 5) << "Keys, Pad, Default, OK and Back";
}

} // namespace
