// The menu, its cells and the drop-down built on it: items, check groups, key equivalents,
// growing, picking through submenus, hover, and the drop-down's options and selection.
#include "ui/KUMenu.h"

#include <cmath>

#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/KUDropDown.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUMenuCell.h"
#include "ui/KUTouch.h"

namespace {

typedef std::vector<std::string> Log;
const float kStep = 1.0f / 60.0f;
// Stands for "none" wherever the tests need an index, a key or modifiers that match nothing: a
// removal, a selection, a cell without a shortcut.
const u32 kNone = 0x7fffffff;

// A label reads as its text, another view as its name, which is how a separator shows up in the
// log as "separator". The view must not be null.
std::string textOfView(KUView* view) {
    KULabel* label = dynamic_cast<KULabel*>(view);
    return label ? textOf(label->text()) : textOf(view->name());
}

// Logs what a menu tells its listeners, as "name.event(item text)".
class ListenerLog : public KUMenuListener {
public:
    // Several listeners can share one log, so a test sees the order between them as well as what
    // each was told.
    ListenerLog(const char* name, Log* log) : mName(name), mLog(log) {}
    void menuWillPopUp(KUMenu*) override { mLog->push_back(mName + ".popUp"); }
    void menuDidSelectItem(KUMenu*, KUView* view) override { note("select", view); }
    void menuDidAddItem(KUMenu*, KUView* view) override { note("add", view); }
    // Also notes the item count as it stands during the call, which shows whether the item had
    // already left the menu when the listener heard of it.
    void menuDidRemoveItem(KUMenu* menu, KUView* view) override {
        note("remove", view);
        countsAtRemoval.push_back(menu->numberOfItems());
    }
    std::vector<u32> countsAtRemoval;

private:
    void note(const char* event, KUView* view) { mLog->push_back(mName + "." + event + "(" + textOfView(view) + ")"); }
    std::string mName;
    Log* mLog;
};

// Records the control events that reach it as a target.
class EventTarget : public KUResponder {
public:
    void performAction(KFObject*, u32 events) override { this->events.push_back(events); }
    // Compares the whole mask: an entry that combined two events would count for neither.
    int count(u32 event) const { return int(std::count(events.begin(), events.end(), event)); }
    std::vector<u32> events;
};

class KUMenuTest : public ViewControllerTest {
protected:
    void warm() override {
        ViewControllerTest::warm();
        // Set before any texture is asked for by name, since the images are looked up in these
        // folders.
        useSearchPaths({fixturePath("interfaces"), std::string(KVX_SOURCE_DIR) + "/resources"});
        // Fonts, text textures, the cell, scroll and popover images live in shared caches.
        KUMenu* menu = new KUMenu();
        // The measuring cache keeps every title the tests show.
        for (const char* title : {"Open", "Open...", "A", "B", "C", "D", "E", "X", "Sub", "Back", "More", "Deep",
                                  "Item", "ctrl + a", "ctrl + b", "ctrl + shift + a"}) {
            menu->addItemWithTitle(title, title, nullptr, nullptr, nullptr);
        }
        menu->setHorizontal(true);
        KGTexture::textureNamed("KUMenuItemChecked.png")->size();
        KGTexture::textureNamed("KUMenuItemUnchecked.png")->size();
        menu->layoutIfNeeded();
        KUViewController content;
        KUPopoverController* popover = new KUPopoverController(&content);
        // The popover is released while its content, a local, still exists.
        popover->release();
        menu->release();
    }
    void SetUp() override {
        ViewControllerTest::SetUp();
        window = new KUWindow(0, 0, 960, 540);
        anchor = new KUView(400, 100, 80, 30);
        window->addSubview(anchor);
        // The window holds the anchor from here on. The pointer is borrowed and good until the
        // window is released in TearDown.
        anchor->release();
    }
    void TearDown() override {
        // Comes before the release, so that the first responder isn't left pointing at a view that
        // goes with the window.
        makeFirstResponder(nullptr);
        window->release();
        ViewControllerTest::TearDown();
    }
    // Time moves only through these calls. The 13 frames used below make about 0.22 s, enough for
    // a dismissed popover to fade out and leave the window.
    void stepFrames(int frames) {
        for (int i = 0; i < frames; i++) {
            window->update(kStep);
        }
    }
    // The item is borrowed from the menu's own list, and the index must be in range.
    static KUMenu::KUMenuItem* itemAt(KUMenu* menu, u32 index) {
        return static_cast<KUMenu::KUMenuItem*>(menu->items().objectAtIndex(index));
    }

    Log log;
    KUWindow* window = nullptr;
    KUView* anchor = nullptr;
};

TEST_F(KUMenuTest, ASubmenuItemReadsWithAnEllipsisOnlyInAColumnAndNeverTwice) {
    // One row per case: the menu's direction, the title given, whether a submenu hangs on the
    // item, and the label text expected.
    struct Row {
        bool horizontal;
        const char* title;
        bool submenu;
        const char* shown;
    };
    const Row rows[] = {
        {false, "Open", true, "Open..."},
        {false, "Open...", true, "Open..."},
        {true, "Open", true, "Open"},
        {false, "Open", false, "Open"},
    };
    for (const Row& row : rows) {
        KUMenu* menu = new KUMenu();
        KUMenu* submenu = new KUMenu();
        // Set before the item is added, so that the menu already has its direction when it makes
        // the label.
        menu->setHorizontal(row.horizontal);
        KULabel* label = menu->addItemWithTitle(row.title, "open", nullptr, nullptr, row.submenu ? submenu : nullptr);
        EXPECT_EQ(textOf(label->text()), row.shown) << row.title;
        EXPECT_EQ(menu->submenuForView(label), row.submenu ? submenu : nullptr);
        EXPECT_EQ(menu->viewUserInfo(label), row.submenu ? submenu : nullptr) << "the submenu is the user object too";
        EXPECT_EQ(textOf(label->name()), "open");
        submenu->release();
        menu->release();
    }
}

TEST_F(KUMenuTest, CheckingAnItemOfAGroupUnchecksTheOther) {
    KUMenu* menu = new KUMenu();
    for (const char* title : {"A", "B", "C"}) {
        menu->addItemWithTitle(title, title, nullptr, nullptr, nullptr);
    }
    // A and B share group "g", C stands outside it. Checking B therefore clears A and leaves C as
    // it was.
    menu->setItemCheckedAtIndex(0, true, "g");
    menu->setItemCheckedAtIndex(2, true, "");
    menu->setItemCheckedAtIndex(1, true, "g");
    EXPECT_FALSE(menu->isItemCheckedAtIndex(0));
    EXPECT_TRUE(menu->isItemCheckedAtIndex(1));
    EXPECT_TRUE(menu->isItemCheckedAtIndex(2)) << "outside the group";
    // Unchecking B leaves the group with nothing checked; A doesn't come back by itself.
    menu->setItemCheckedAtIndex(1, false, "g");
    EXPECT_FALSE(menu->isItemCheckedAtIndex(0));
    EXPECT_FALSE(menu->isItemCheckedAtIndex(1));
    menu->setItemCheckedAtIndex(0, true, "g");
    EXPECT_TRUE(menu->isItemCheckedAtIndex(0)) << "the group forgot B when it was unchecked";
    // An index past the three items reads as unchecked.
    EXPECT_FALSE(menu->isItemCheckedAtIndex(7));
    menu->release();
}

// Each item, then its submenu's items, before the next item; a menu reachable from itself is
// searched once.
TEST_F(KUMenuTest, KeyEquivalentsAreFoundDepthFirstThroughSubmenus) {
    KUMenu* menu = new KUMenu();
    KUMenu* submenu = new KUMenu();
    ListenerLog own("X", &log);
    // The same key, 2, goes to B in the top menu and to X in the submenu. Sub stands before B, so
    // the search goes down into it first and finds X.
    KUMenuKeyEquivalent five = {5, 0}, two = {2, 0};
    menu->addItemWithTitle("A", "A", nullptr, &five, nullptr);
    menu->addItemWithTitle("Sub", "Sub", nullptr, nullptr, submenu);
    menu->addItemWithTitle("B", "B", nullptr, &two, nullptr);
    submenu->addItemWithTitle("X", "X", &own, &two, nullptr);
    KUMenu::KUMenuItem* found = menu->itemWithKeyEquivalent(2, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(textOfView(found->view), "X");
    EXPECT_EQ(menu->itemWithKeyEquivalent(2, 1), nullptr) << "the modifier flags count too";
    // Neither menu has a listener, so the log holds just the call to the item's own one.
    menu->keyDown(2, 0);
    EXPECT_EQ(log, Log({"X.select(X)"})) << "performed while only the top menu exists";

    submenu->addItemWithTitle("Back", "Back", nullptr, nullptr, menu);
    // No item has key 99, so the search has to visit everything. It goes from the top menu to Sub
    // and through Back to the top menu again, where it must stop instead of going round for ever.
    EXPECT_EQ(menu->itemWithKeyEquivalent(99, 0), nullptr) << "the loop back to the top ends the search";
    submenu->removeItemAtIndex(1); // the loop holds both menus
    submenu->release();
    menu->release();
}

// The listener notes the count inside each call. With three items, removing B must already read 2
// there, not 3.
TEST_F(KUMenuTest, ARemovalIsToldAfterTheCountHasDropped) {
    KUMenu* menu = new KUMenu();
    ListenerLog listener("L", &log);
    menu->addListener(&listener);
    menu->addItemWithTitle("A", "A", nullptr, nullptr, nullptr);
    menu->addSeparator();
    menu->addItemWithTitle("B", "B", nullptr, nullptr, nullptr);
    // An index out of range leaves the items alone and tells nobody; the log compared below has no
    // entry for it.
    menu->removeItemAtIndex(kNone);
    EXPECT_EQ(menu->numberOfItems(), 3u) << "0x7fffffff removes nothing";
    menu->removeItemAtIndex(2);
    EXPECT_EQ(listener.countsAtRemoval, std::vector<u32>({2u}));
    menu->removeAllItems();
    // removeAllItems works from the end: the separator goes before A, and the counts run 1, then
    // 0. The separator isn't a label, so its name is logged.
    EXPECT_EQ(log, Log({"L.add(A)", "L.add(separator)", "L.add(B)", "L.remove(B)", "L.remove(separator)",
                        "L.remove(A)"}));
    EXPECT_EQ(listener.countsAtRemoval, std::vector<u32>({2u, 1u, 0u}));
    menu->release();
}

TEST_F(KUMenuTest, AMenuGrowsToItsItemsAndNeverShrinks) {
    KUMenu* menu = new KUMenu();
    KFSize minimum = menu->minimumItemSize();
    // An empty menu is just its two side indents of 8, with no room for a check mark yet.
    EXPECT_EQ(menu->size().width, 16.0f);
    EXPECT_EQ(menu->size().height, minimum.height);
    KUView* wide = new KUView(0, 0, 168, 20);
    menu->addItem(wide, nullptr, nullptr, nullptr);
    wide->release();
    menu->addSeparator();
    // The size is read after a layout, here and after the removal below.
    menu->layoutIfNeeded();
    EXPECT_EQ(menu->size().width, 200.0f) << "168, 8 on each side and 16 for the check mark";
    // The first row takes the minimum item height, so the view's own 20 doesn't show; the
    // separator adds its 2.
    EXPECT_EQ(menu->size().height, std::ceil(minimum.height) + 2);
    EXPECT_EQ(menu->tableView()->heightOfRow(1), 2.0f) << "a separator row";
    menu->removeItemAtIndex(0);
    menu->layoutIfNeeded();
    // Only the separator is left, yet the width that the wide view needed stays.
    EXPECT_EQ(menu->size().width, 200.0f);
    menu->release();
}

// A pick in a submenu: the item's own listener, the submenu's, then the parent's; both
// popovers close.
TEST_F(KUMenuTest, APickInASubmenuTellsUpTheChainAndClosesBothPopovers) {
    KUMenu* menu = new KUMenu();
    KUMenu* submenu = new KUMenu();
    ListenerLog item("item", &log), inner("sub", &log), outer("top", &log);
    submenu->addListener(&inner);
    menu->addListener(&outer);
    menu->addItemWithTitle("More", "more", nullptr, nullptr, submenu);
    submenu->addItemWithTitle("Deep", "deep", &item, nullptr, nullptr);
    // The second argument is null in all these tests; the popover is placed by the anchor.
    menu->popUp(anchor, nullptr);
    ASSERT_NE(menu->popoverController(), nullptr);
    // Performing an item with a submenu opens that submenu and leaves the parent menu open. It
    // isn't a pick yet.
    menu->performItem(itemAt(menu, 0));
    EXPECT_EQ(menu->openSubmenu(), submenu);
    ASSERT_NE(submenu->popoverController(), nullptr);
    // Holds when the direction has no bit set outside 4 and 8.
    EXPECT_EQ(submenu->popoverController()->arrowDirection() & 12u, submenu->popoverController()->arrowDirection())
        << "a submenu of a column opens beside it";
    // The anchor and one view for each of the two popovers.
    EXPECT_EQ(window->subviews().count(), 3u);
    // Adding the items and popping up have been logged too; clearing leaves just the calls of the
    // pick to compare.
    log.clear();
    submenu->performItem(itemAt(submenu, 0));
    EXPECT_EQ(log, Log({"item.select(Deep)", "sub.select(Deep)", "top.select(Deep)"}));
    // The links between the menus and to their popovers are cut during the pick itself, before a
    // frame has passed. The popover views stay in the window until their fade has run, which is
    // why the subviews are counted only after the frames below.
    EXPECT_EQ(submenu->popoverController(), nullptr);
    EXPECT_EQ(menu->popoverController(), nullptr);
    EXPECT_EQ(menu->openSubmenu(), nullptr);
    EXPECT_EQ(submenu->parentMenu(), nullptr);
    stepFrames(13);
    EXPECT_EQ(window->subviews().count(), 1u) << "both popovers faded out and left";
    submenu->release();
    menu->release();
}

TEST_F(KUMenuTest, HoveringHighlightsARowWithoutPickingIt) {
    KUMenu* menu = new KUMenu();
    ListenerLog listener("L", &log);
    menu->addListener(&listener);
    for (const char* title : {"A", "B", "C"}) {
        menu->addItemWithTitle(title, title, nullptr, nullptr, nullptr);
    }
    menu->popUp(anchor, nullptr);
    KUTableView* table = menu->tableView();
    // A point inside row 1, 20 from the left and 5 below the row's top. It is converted out of the
    // table because the touch is built from the converted position.
    KFPoint middle = table->convertPointToView(KFMakePoint(20, table->originOfRow(1) + 5), nullptr);
    KUTouch* hover = new KUTouch(nullptr, 0, middle.x, middle.y);
    // Handed straight to the menu, as no real mouse takes part in the test.
    menu->mouseMoved(hover);
    hover->release();
    // The highlight is the table's selection: one row selected, without the select call a pick
    // would make.
    ASSERT_EQ(table->numberOfSelectedCoordinates(), 1u);
    EXPECT_EQ(table->selectedCoordinateAtIndex(0).row, 1);
    EXPECT_EQ(log, Log({"L.add(A)", "L.add(B)", "L.add(C)", "L.popUp"})) << "nothing picked";
    EXPECT_NE(menu->popoverController(), nullptr);
    menu->dismiss();
    // Lets the fade end before the menu is released.
    stepFrames(13);
    menu->release();
}

TEST_F(KUMenuTest, ADisabledItemOnlyClosesTheMenu) {
    KUMenu* menu = new KUMenu();
    ListenerLog listener("L", &log);
    // The listener belongs to the item and not to the menu, so adding and popping up aren't logged
    // and the log can be expected empty without clearing it.
    menu->addItemWithTitle("A", "A", &listener, nullptr, nullptr);
    menu->setItemEnabledAtIndex(0, false);
    menu->popUp(anchor, nullptr);
    KUPopoverController* popover = menu->popoverController();
    ASSERT_NE(popover, nullptr);
    // A tapped cell sends the perform action up to the menu.
    KUTableCell* cell = menu->tableView()->cellAtCoordinate(KUMakeTableCoordinate(0, 0), false);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(static_cast<KUMenuCell*>(cell)->alpha(), 0.5f);
    // Goes through the cell instead of performItem, so the path from the cell to the menu is
    // tested as well.
    cell->activate();
    EXPECT_TRUE(log.empty());
    // Nobody was told of a pick, but the menu closes as it would after one.
    EXPECT_EQ(menu->popoverController(), nullptr);
    // Once closed, the menu itself takes no input.
    EXPECT_FALSE(menu->isUserInputEnabled());
    stepFrames(13);
    menu->release();
}

// The popover releases itself when it closes, whoever closes it: the menu must not keep it.
TEST_F(KUMenuTest, APopoverClosedFromOutsideIsForgotten) {
    KUMenu* menu = new KUMenu();
    menu->addItemWithTitle("A", "A", nullptr, nullptr, nullptr);
    menu->popUp(anchor, nullptr);
    ASSERT_NE(menu->popoverController(), nullptr);
    // Closed on the popover itself, not through the menu, and without animation. The menu has to
    // hear of it, or it would keep a pointer to a released controller and the popUp below would
    // start from that.
    menu->popoverController()->dismiss(false);
    EXPECT_EQ(menu->popoverController(), nullptr);
    menu->popUp(anchor, nullptr);
    EXPECT_NE(menu->popoverController(), nullptr) << "it pops up again";
    menu->dismiss();
    stepFrames(13);
    menu->release();
}

// MARK: Menu cell

TEST_F(KUMenuTest, ACellShowsItsCheckMarkOnlyOnceTheMarkIsShown) {
    KUTableView* table = new KUTableView();
    KUMenuCell* cell = new KUMenuCell("menuCell", table);
    EXPECT_EQ(cell->checkMarkView(), nullptr);
    cell->setChecked(true);
    EXPECT_EQ(cell->checkMarkView(), nullptr) << "checked, but the mark is hidden";
    cell->setCheckMarkHidden(false);
    ASSERT_NE(cell->checkMarkView(), nullptr);
    EXPECT_EQ(textOf(cell->checkMarkView()->image()->name()), "KUMenuItemChecked.png");
    // The view stays and changes its image, since an unchecked item has a mark of its own.
    cell->setChecked(false);
    EXPECT_EQ(textOf(cell->checkMarkView()->image()->name()), "KUMenuItemUnchecked.png");
    cell->setEnabled(false);
    EXPECT_EQ(cell->alpha(), 0.5f);
    cell->setCheckMarkHidden(true);
    EXPECT_EQ(cell->checkMarkView(), nullptr);
    table->release();
}

TEST_F(KUMenuTest, AShortcutShowsCtrlForControlAndFollowsItsKey) {
    setKeyCodeConversionEnabled(true);
    // With key code conversion on, key 0 reads as "a" and key 11 as "b". The modifiers come before
    // the key, control before shift, whatever their order in the mask.
    EXPECT_EQ(textOf(KUMenuCell::shortcutText(0, KUModifierControl | KUModifierShift)), "ctrl + shift + a");
    KUTableView* table = new KUTableView();
    KUMenuCell* cell = new KUMenuCell("menuCell", table);
    cell->setShortcut(0, KUModifierControl);
    ASSERT_NE(cell->shortcutLabel(), nullptr);
    EXPECT_EQ(textOf(cell->shortcutLabel()->text()), "ctrl + a");
    // The modifiers are the same as before, so a cell that compared those alone would keep the old
    // text.
    cell->setShortcut(11, KUModifierControl);
    EXPECT_EQ(textOf(cell->shortcutLabel()->text()), "ctrl + b") << "only the key changed";
    // Without a key there is no shortcut, even though a modifier is still given: the label goes
    // away.
    cell->setShortcut(kNone, KUModifierControl);
    EXPECT_EQ(cell->shortcutLabel(), nullptr);
    table->release();
}

TEST_F(KUMenuTest, SizeForItemAddsTheIndentsTheShortcutAndTheCheckMark) {
    setKeyCodeConversionEnabled(true);
    KUView* item = new KUView(0, 0, 50, 20);
    KUView* separator = new KUView(0, 0, 80, 30);
    // Apart from its size, the name is all that tells this view from the plain item. It gets a
    // height of 2 instead of 30, and no indents around its width of 80.
    separator->setName("separator");
    // The box is 2147483648 on each side, so large that it doesn't limit the text; the label is
    // measured in the same box.
    KFSize shortcut = KGFont::defaultFont()->sizeOfString(KUMenuCell::shortcutText(0, KUModifierControl),
                                                          KFMakeSize(2147483648.0f, 2147483648.0f), false);
    KULabel* label = new KULabel(0, 0, 10, 10);
    label->setText("Item");
    KFSize text = label->sizeThatFits(KFMakeSize(2147483648.0f, 2147483648.0f));
    struct Row {
        const char* what;
        KUView* view;
        // True when the cell shows no check mark, which saves its 16.
        bool hidden;
        u32 key;
        float width, height;
    };
    // The plain view needs 50 + 16 = 66, a visible check mark adds 16 more. A shortcut adds a
    // column with its own indent of 16, at least as wide as the item's text: a text of 30 beside a
    // shortcut of 50 would give 30 + 16 + max(46, 66) = 112. Rounding up comes last, over the
    // whole sum, as rounding the parts could give a larger width.
    const Row rows[] = {
        {"separator", separator, false, kNone, 80, 2},
        {"a view that fits any box: its own size", item, true, kNone, 66, 20},
        {"label", label, true, kNone, std::ceil(text.width + 16), std::ceil(text.height)},
        {"with a check mark", label, false, kNone, std::ceil(text.width + 32), std::ceil(text.height)},
        {"with a shortcut", label, true, 0,
         std::ceil(text.width + 16 + std::max(text.width + 16, shortcut.width + 16)),
         std::ceil(std::max(text.height, shortcut.height))},
    };
    for (const Row& row : rows) {
        // Without a key the modifiers are passed as none too.
        KFSize size = KUMenuCell::sizeForItem(row.hidden, row.view, row.key, row.key == kNone ? kNone : KUModifierControl);
        EXPECT_EQ(size.width, row.width) << row.what;
        EXPECT_EQ(size.height, row.height) << row.what;
    }
    item->release();
    separator->release();
    label->release();
}

TEST_F(KUMenuTest, ReusingACellEmptiesItsContentView) {
    KUTableView* table = new KUTableView();
    KUMenuCell* cell = new KUMenuCell("menuCell", table);
    KUView* item = new KUView(0, 0, 10, 10);
    KUView* extra = new KUView(0, 0, 10, 10);
    cell->setItemView(item);
    // Added behind the cell's back, without setItemView. Reuse has to clear this view as well, or
    // it would show up under the next item.
    cell->contentView()->addSubview(extra);
    EXPECT_EQ(item->superview(), cell->contentView());
    cell->prepareForReuse();
    EXPECT_EQ(cell->itemView(), nullptr);
    EXPECT_EQ(cell->contentView()->subviews().count(), 0u);
    // The test still holds its own references, so both views can be looked at after the cell has
    // let them go.
    EXPECT_EQ(item->superview(), nullptr);
    item->release();
    extra->release();
    table->release();
}

// MARK: Drop-down

class KUDropDownTest : public KUMenuTest {
protected:
    // The target is added before the options, so the event sent by the filling itself is counted.
    // The caller owns the drop-down and releases it.
    KUDropDown* make(std::initializer_list<const char*> options, EventTarget* target) {
        KUDropDown* dropDown = new KUDropDown(nullptr);
        if (target) {
            dropDown->addTarget(target);
        }
        fill(dropDown, options);
        return dropDown;
    }
    static void fill(KUDropDown* dropDown, std::initializer_list<const char*> options) {
        // Gone when this function returns; the options read back later come from the drop-down's
        // own storage.
        KFArray array;
        for (const char* option : options) {
            array.addObject(KFString(option));
        }
        dropDown->setOptions(&array);
    }
    static std::string title(KUDropDown* dropDown) {
        // There may be no title at all, which reads as an empty string here.
        KFString* text = dropDown->title(KUControlStateNormal);
        return text ? textOf(*text) : "";
    }
    // One character for each menu item, "x" for checked: "-x-" is the second of three.
    static std::string checks(KUDropDown* dropDown) {
        std::string marks;
        for (u32 i = 0; i < dropDown->menu()->numberOfItems(); i++) {
            marks += dropDown->menu()->isItemCheckedAtIndex(i) ? "x" : "-";
        }
        return marks;
    }
};

TEST_F(KUDropDownTest, FillingSelectsTheFirstOptionAndAPickSelectsItsOwn) {
    EventTarget target;
    KUDropDown* dropDown = make({"A", "B", "C"}, &target);
    EXPECT_EQ(dropDown->selectedIndex(), 0u);
    EXPECT_EQ(title(dropDown), "A");
    EXPECT_EQ(checks(dropDown), "x--");
    // The first event comes from the filling, which selects option 0. The pick below makes the
    // second and the index out of range the third.
    EXPECT_EQ(target.count(KUControlEventValueChanged), 1);
    EXPECT_EQ(dropDown->options().count(), 3u);

    // The pick goes through the menu, and the drop-down, which listens to it, takes over index,
    // title and check mark.
    dropDown->menu()->performItem(itemAt(dropDown->menu(), 2));
    EXPECT_EQ(dropDown->selectedIndex(), 2u);
    EXPECT_EQ(title(dropDown), "C");
    EXPECT_EQ(checks(dropDown), "--x");
    EXPECT_EQ(target.count(KUControlEventValueChanged), 2);
    dropDown->setSelectedIndex(2);
    EXPECT_EQ(target.count(KUControlEventValueChanged), 2) << "the same index sends nothing";
    dropDown->setSelectedIndex(kNone);
    EXPECT_EQ(title(dropDown), "C") << "out of range: nothing shown";
    EXPECT_EQ(target.count(KUControlEventValueChanged), 3) << "but stored and sent";
    dropDown->removeTarget(&target);
    dropDown->release();
}

TEST_F(KUDropDownTest, RemovingAndRefillingKeepsTheSelectionInside) {
    KUDropDown* dropDown = make({"A", "B", "C"}, nullptr);
    dropDown->setSelectedIndex(2);
    // Removed on the menu directly, not through the drop-down. The selected option was the last
    // one, so the selection moves from 2 to 1, the new last.
    dropDown->menu()->removeItemAtIndex(2);
    EXPECT_EQ(dropDown->selectedIndex(), 1u);
    EXPECT_EQ(title(dropDown), "B");
    EXPECT_EQ(dropDown->options().count(), 2u);
    fill(dropDown, {"D", "E"});
    // New options start again at the first, though the old index 1 would still be in range.
    EXPECT_EQ(dropDown->selectedIndex(), 0u);
    EXPECT_EQ(title(dropDown), "D");
    EXPECT_EQ(checks(dropDown), "x-");
    // Kept in a local, so that the array outlives the pointer taken from it below.
    KFArray options = dropDown->options();
    EXPECT_EQ(textOf(*static_cast<KFString*>(options.objectAtIndex(1))), "E");
    dropDown->release();
}

TEST_F(KUDropDownTest, ATapOpensTheMenuAndSendsNoPerformActionToTheTargets) {
    EventTarget target;
    KUDropDown* dropDown = make({"A", "B"}, &target);
    dropDown->setOrigin(10, 10);
    dropDown->setSize(100, 30);
    window->addSubview(dropDown);
    dropDown->setEnabled(false);
    // The event a tap would end in. The drop-down answers it by opening its menu, and the target
    // doesn't get to see it.
    dropDown->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(target.count(KUControlEventPerformAction), 0);
    ASSERT_NE(dropDown->menu()->popoverController(), nullptr) << "a disabled drop-down opens too";
    // A pick counts as usual, although the drop-down is disabled.
    dropDown->menu()->performItem(itemAt(dropDown->menu(), 1));
    EXPECT_EQ(dropDown->selectedIndex(), 1u);
    stepFrames(13);
    EXPECT_EQ(dropDown->menu()->popoverController(), nullptr);
    dropDown->removeTarget(&target);
    dropDown->removeFromSuperview();
    dropDown->release();
}

// Released while its menu is shown, the drop-down leaves the menu's listeners and closes it.
TEST_F(KUDropDownTest, ADropDownGoneWhileItsMenuIsShownClosesIt) {
    KUDropDown* dropDown = make({"A", "B"}, nullptr);
    window->addSubview(dropDown);
    dropDown->sendActionsForControlEvents(KUControlEventPerformAction);
    KUMenu* menu = dropDown->menu();
    // Keeps the menu alive past its drop-down, so that its popover can still be checked below.
    menu->retain();
    // The window's reference goes first, the test's own with the release below; after that nobody
    // holds the drop-down.
    dropDown->removeFromSuperview();
    dropDown->release();
    EXPECT_EQ(menu->popoverController(), nullptr);
    menu->performItem(itemAt(menu, 1)); // nobody left to tell
    stepFrames(13);
    // The anchor alone is left.
    EXPECT_EQ(window->subviews().count(), 1u);
    menu->release();
}

TEST_F(KUDropDownTest, TheOptionsTravelInTheArchive) {
    KUDropDown* dropDown = make({"A", "B", "C"}, nullptr);
    KFDictionary archive = dropDown->archiveDictionary();
    KUView* copy = createViewFromDictionary(&archive);
    ASSERT_NE(copy, nullptr);
    // Checked before the cast below, which relies on it.
    ASSERT_EQ(textOf(copy->className()), "KUDropDown");
    KUDropDown* restored = static_cast<KUDropDown*>(copy);
    EXPECT_EQ(restored->options().count(), 3u);
    // The restored drop-down selects its first option, with the title to match.
    EXPECT_EQ(restored->selectedIndex(), 0u);
    EXPECT_EQ(title(restored), "A");
    copy->release();
    dropDown->release();
}

} // namespace
