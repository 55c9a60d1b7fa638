// The status menu over the demo village, opened with the "menu" key through the pad: the party
// panel, gold and play time, the modes and their pages in the page view, keys, heal all and
// field casts, items used from the inventory, spells cast from the spell list, the quit lists,
// and the menu drawn.
#include "game/flow/MapTransitions.h"
#include "game/menus/StatusOverlayViewController.h"

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <memory>

#include "app/MainLoop.h"
#include "game/menus/BestiaryViewController.h"
#include "game/menus/CombatantStatusViewController.h"
#include "app/save/SaveManager.h"
#include "foundation/KFTask.h"
#include "game/menus/EquipmentViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/ItemCell.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/OptionsViewController.h"
#include "game/menus/QuestLogViewController.h"
#include "game/menus/SpellListViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/WarpOverlayViewController.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice_OpenGL.h"
#include "support/AppDrawingTestSupport.h"
#include "support/KeyboardTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"
#include "support/WriteRefusingStore.h"
#include "ui/KUAlertView.h"
#include "ui/KUAnimator.h"

namespace {

using menutest::Owned;
using menutest::SoundCounter;
using menutest::text;

class StatusMenuTest : public menutest::VillageMenuTest {
protected:
    // The text box over the map the field casts opened, or null.
    TextboxOverlayViewController* textbox() {
        KFArray* children = mGame->childViewControllers();
        for (u32 i = 0; i < children->count(); i++) {
            if (auto* box = dynamic_cast<TextboxOverlayViewController*>(children->objectAtIndex(i)))
                return box;
        }
        KFArray* overlays = mSecondScreen->controller->childViewControllers();
        for (u32 i = 0; i < overlays->count(); i++) {
            if (auto* box = dynamic_cast<TextboxOverlayViewController*>(overlays->objectAtIndex(i)))
                return box;
        }
        return nullptr;
    }
    u32 textboxCount() {
        u32 count = 0;
        for (KFArray* list : {mGame->childViewControllers(), mSecondScreen->controller->childViewControllers()}) {
            for (u32 i = 0; i < list->count(); i++)
                count += dynamic_cast<TextboxOverlayViewController*>(list->objectAtIndex(i)) ? 1 : 0;
        }
        return count;
    }
    Spell* spell(const char* key) { return SpellLibrary::sharedLibrary()->spellForKey(KFString(key)); }
    // The mode button a page's state lights, or "" on the main state (the party panel shown).
    std::string litModeButton() {
        if (menuView("statusView")->alpha() > 0.5f)
            return "";
        for (const char* name : {"itemsButton", "magicButton", "equipmentButton", "logButton", "optionsButton"}) {
            if (menuView(name)->backgroundColor().b > 0.6f)
                return name;
        }
        return "<none>";
    }
};

TEST_F(StatusMenuTest, TheInterfaceHasEveryViewAndTheSevenStates) {
    ASSERT_NE(openMenu(), nullptr);
    for (const char* id : {"moneyView-label", "timeLabel", "pageView", "itemsButton", "magicButton", "equipmentButton",
                           "healAllButton", "quitButton", "optionsButton", "screenLabel", "dismissButton",
                           "backButton", "openButton", "logButton"})
        EXPECT_NE(menuView(id), nullptr) << id;
    for (const char* id : {"itemsButton", "logButton", "quitButton"})
        EXPECT_EQ(text(menuView(id)->superview()->name()), "modeSelectorView") << id;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(text(menuView(("combatant" + std::to_string(i) + "Button").c_str())->superview()->name()),
                  "statusView");
    for (const char* state : {"main", "items", "magic", "equip", "quests", "bestiary", "options"})
        EXPECT_NE(menu()->animator()->stateNamed(KFString(state), false), nullptr) << state;
    EXPECT_TRUE(menuView("openButton")->isHidden());
}

TEST_F(StatusMenuTest, TheMenuKeyThroughThePadOpensTheMenuOnTheSecondScreen) {
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(menu()->parentViewController(), mSecondScreen->controller);
    EXPECT_EQ(menu()->selectedCombatant(), member(0));
    // The game holds still while the menu is up: the pad takes no second menu.
    press("menu");
    step();
    EXPECT_EQ(mSecondScreen->controller->childViewControllers()->count(), 1u);
}

// The menu hides the whole village: a steady frame neither draws nor rebuilds the map under it
// (its animated tiles would rewrite their layers' buffers every frame), and the map is back as
// soon as the menu starts to close.
TEST_F(StatusMenuTest, TheMapUnderTheOpenMenuIsNotDrawnAndComesBackWhenItCloses) {
    mGame->clock->fixed = true;
    mGame->clock->fixedPlayTime = 100;
    kcglResetCallCounts();
    step(10);
    u32 drawsWithoutMenu = kcglCallCount(KCGLCallDrawArrays);
    ASSERT_NE(openMenu(), nullptr);
    step(30);
    kcglResetCallCounts();
    auto* device = dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice());
    ASSERT_NE(device, nullptr);
    u64 mergedBefore = device->mergedDrawCount();
    step(10);
    EXPECT_TRUE(mGame->view()->isHidden());
    EXPECT_EQ(kcglCallCount(KCGLCallTexImage2D), 0u);
    // Each merged draw sends its own vertices once; nothing else is rewritten.
    EXPECT_EQ(kcglCallCount(KCGLCallBufferSubData), device->mergedDrawCount() - mergedBefore);
    EXPECT_GT(drawsWithoutMenu, 0u);
    mSecondScreen->controller->dismissViewController(menu(), true);
    EXPECT_FALSE(mGame->view()->isHidden());
    step(60);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(mGame->view()->isHidden());
}

TEST_F(StatusMenuTest, APartyOfTwoFillsTwoSlotsAndEmptiesTheOtherTwo) {
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(buttonTitle("combatant0Button"), "Harlo Lv:7");
    EXPECT_EQ(buttonTitle("combatant1Button"), "Mira Lv:1");
    EXPECT_EQ(labelText("combatant0StatusLabel"), "H:40/52\nM:3/12");
    EXPECT_EQ(labelText("combatant1StatusLabel"), "H:24/24\nM:10/10");
    for (int slot = 0; slot < 4; slot++) {
        SCOPED_TRACE(slot);
        std::string id = "combatant" + std::to_string(slot);
        auto* button = dynamic_cast<KUButton*>(menuView((id + "Button").c_str()));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), slot < 2);
        KUView* sprites = menuView((id + "SpriteParentView").c_str());
        ASSERT_EQ(sprites->subviews().count(), slot < 2 ? 1u : 0u);
        if (slot >= 2) {
            EXPECT_EQ(buttonTitle((id + "Button").c_str()), "");
            EXPECT_EQ(labelText((id + "StatusLabel").c_str()), "");
            continue;
        }
        auto* sprite = dynamic_cast<Sprite*>(sprites->subviews().objectAtIndex(0));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->frame().origin.x, 8.0f);
        EXPECT_EQ(sprite->frame().origin.y, 16.0f);
    }
    EXPECT_EQ(labelText("moneyView-label"), "2500G");
}

TEST_F(StatusMenuTest, AMemberAtLevelOneWithoutALevelTableShowsItsNameAlone) {
    ASSERT_NE(openMenu(), nullptr);
    Owned<Combatant> drifter(rulestest::combatantFromText(
        "{\"name\": \"Drifter\", \"displayName\": \"Drifter\", \"level\": 1, \"maximumHitPoints\": 9, \"hitPoints\": 9}"));
    Party::sharedParty()->addCombatant(drifter.get(), true);
    menu()->refreshStatus();
    EXPECT_EQ(buttonTitle("combatant2Button"), "Drifter");
    EXPECT_EQ(buttonTitle("combatant0Button"), "Harlo Lv:7");
}

TEST_F(StatusMenuTest, ThePlayTimeReadsHoursMinutesAndSecondsAndNothingForNonsense) {
    ASSERT_NE(openMenu(), nullptr);
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {3725.9, "1:02:05"},
        {100.0 * 3600, "100:00:00"},
        {59.99, "0:00:59"},
        {-5.0, "0:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00:00"},
        {std::numeric_limits<double>::infinity(), "0:00:00"},
        {1e300, "0:00:00"},
    };
    mGame->clock->fixed = true;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.seconds);
        mGame->clock->fixedPlayTime = row.seconds;
        step();
        EXPECT_EQ(labelText("timeLabel"), row.shown);
    }
}

TEST_F(StatusMenuTest, EachModeOpensItsPageInThePageViewWithItsStateAndTitle) {
    ASSERT_NE(openMenu(), nullptr);
    const struct {
        const char* button;
        const char* state;
        const char* title;
    } modes[] = {
        {"itemsButton", "itemsButton", "Inventory"},
        {"magicButton", "magicButton", "Magic"},
        {"equipmentButton", "equipmentButton", "Equipment"},
        {"optionsButton", "optionsButton", "Options"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.button);
        pressButton(mode.button);
        step(30);
        KUViewController* page = menu()->topChildViewController();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->view()->superview(), menu()->pageView());
        EXPECT_EQ(litModeButton(), mode.state);
        EXPECT_EQ(labelText("screenLabel"), mode.title);
        EXPECT_EQ(menu()->currentModeButton(), menuView(mode.button));
        EXPECT_EQ(menu()->childViewControllers()->count(), 1u) << "the page before has gone";
    }
    // The quest log and the bestiary come through the log alert.
    menu()->openQuestLog();
    step(30);
    EXPECT_EQ(litModeButton(), "logButton");
    EXPECT_EQ(labelText("screenLabel"), "Quest Log");
    menu()->openBestiary();
    step(30);
    EXPECT_EQ(litModeButton(), "logButton");
    EXPECT_EQ(menu()->currentModeButton(), menuView("logButton"));
    // Closing the last page plays "main", whose title is none.
    menu()->close();
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
    EXPECT_EQ(litModeButton(), "");
    EXPECT_EQ(labelText("screenLabel"), "");
    // With no page up, closing leaves the menu.
    menu()->close();
    step(30);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(StatusMenuTest, AMemberButtonOpensThatMembersStatisticsWithoutChangingTheMode) {
    ASSERT_NE(openMenu(), nullptr);
    SoundCounter sounds({"sfxMenuSelect"});
    pressButton("combatant1Button");
    step(30);
    auto* page = dynamic_cast<CombatantStatusViewController*>(menu()->topChildViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->combatant(), member(1));
    EXPECT_EQ(page->party(), Party::sharedParty());
    EXPECT_EQ(menu()->currentModeButton(), menuView("itemsButton"));
    EXPECT_EQ(sounds.played(), 1u);
}

TEST_F(StatusMenuTest, PressingTheOpenPagesButtonAgainKeepsThatPage) {
    ASSERT_NE(openMenu(), nullptr);
    for (const char* button : {"itemsButton", "equipmentButton"}) {
        SCOPED_TRACE(button);
        pressButton(button);
        step(30);
        KUViewController* first = menu()->topChildViewController();
        ASSERT_NE(first, nullptr);
        SoundCounter sounds({"sfxMenuSelect"});
        pressButton(button);
        step(30);
        EXPECT_EQ(menu()->topChildViewController(), first);
        EXPECT_EQ(sounds.played(), 1u);
    }
}

TEST_F(StatusMenuTest, TheLogAlertOpensTheQuestLogOrTheBestiary) {
    ASSERT_NE(openMenu(), nullptr);
    Owned<KUAlertView> alert(new KUAlertView(KFString(""), KFString(""), menu(), KFString(""), KFString("Other"), false));
    ASSERT_FALSE(alert->hasCancelButton());
    menu()->willDismissWithButtonIndex(alert.get(), 0);
    step(30);
    EXPECT_NE(dynamic_cast<QuestLogViewController*>(menu()->topChildViewController()), nullptr);
    menu()->willDismissWithButtonIndex(alert.get(), 1);
    step(30);
    EXPECT_NE(dynamic_cast<BestiaryViewController*>(menu()->topChildViewController()), nullptr);
    menu()->willDismissWithButtonIndex(alert.get(), 2);
    step(30);
    EXPECT_NE(dynamic_cast<BestiaryViewController*>(menu()->topChildViewController()), nullptr);
}

TEST_F(StatusMenuTest, DownAndUpMoveTheFocusBetweenTheModesAndTheMembers) {
    ASSERT_NE(openMenu(), nullptr);
    makeFirstResponder(menu());
    EXPECT_EQ(firstResponder(), menuView("itemsButton"));
    press("down");
    EXPECT_EQ(firstResponder(), menuView("combatant0Button"));
    press("up");
    EXPECT_EQ(firstResponder(), menuView("itemsButton"));
}

TEST_F(StatusMenuTest, NegativeClosesOnlyWhileTheBackButtonTakesInput) {
    ASSERT_NE(openMenu(), nullptr);
    menuView("backButton")->setUserInputEnabled(false);
    menu()->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    ASSERT_NE(menu(), nullptr);
    menuView("backButton")->setUserInputEnabled(true);
    menu()->keyDown(keyForAction("negative", true, false), 0);
    step(30);
    EXPECT_EQ(menu(), nullptr);
}

// Heal all and field casts.

TEST_F(StatusMenuTest, HealAllCastsOnlyTheAntidoteOnAPoisonedMemberAtFullHitPoints) {
    ASSERT_NE(openMenu(), nullptr);
    Combatant* harlo = member(0);
    harlo->setHitPoints(harlo->maximumHitPoints());
    harlo->addStatus(1);
    Owned<Combatant> healer(rulestest::combatantFromText(
        "{\"name\": \"Ada\", \"displayName\": \"Ada\", \"maximumHitPoints\": 9, \"hitPoints\": 9, "
        "\"maximumMagicPoints\": 50, \"magicPoints\": 50, \"spells\": [\"antidote\", \"heal1\"]}"));
    Party::sharedParty()->addCombatant(healer.get(), true);
    member(1)->setHitPoints(member(1)->maximumHitPoints());
    menu()->healAll();
    EXPECT_EQ(harlo->status() & 1u, 0u);
    TextboxOverlayViewController* box = textbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(textboxCount(), 1u);
}

TEST_F(StatusMenuTest, HealAllWithNothingToHealOrNobodyToCastPlaysInvalidAndOpensNoBox) {
    ASSERT_NE(openMenu(), nullptr);
    for (bool wounded : {false, true}) {
        SCOPED_TRACE(wounded);
        for (u32 i = 0; i < 2; i++)
            member(i)->setHitPoints(wounded ? 1 : member(i)->maximumHitPoints());
        // Mira knows only "ninja_heal"; without magic points nobody can cast it.
        member(1)->setMagicPoints(0);
        SoundCounter sounds({"sfxMenuInvalid"});
        menu()->healAll();
        EXPECT_EQ(sounds.played(), 1u);
        EXPECT_EQ(textboxCount(), 0u);
    }
}

TEST_F(StatusMenuTest, TwoHealedMembersShareOneTextBoxAndOneCastSound) {
    ASSERT_NE(openMenu(), nullptr);
    member(0)->setHitPoints(30);
    member(1)->setHitPoints(20);
    SoundCounter sounds({"sfxCast"});
    menu()->healAll();
    EXPECT_EQ(sounds.played(), 1u);
    EXPECT_EQ(textboxCount(), 1u);
    EXPECT_GT(member(0)->hitPoints(), 30);
    EXPECT_GT(member(1)->hitPoints(), 20);
    EXPECT_EQ(labelText("combatant1StatusLabel").substr(0, 7), "H:" + std::to_string(member(1)->hitPoints()) + "/24");
}

TEST_F(StatusMenuTest, HealAllPassesOverADeadMemberWithAnInvalidSoundPerRefusedSpell) {
    ASSERT_NE(openMenu(), nullptr);
    member(0)->setHitPoints(0);
    member(1)->setHitPoints(20);
    SoundCounter sounds({"sfxMenuInvalid"});
    menu()->healAll();
    // Mira can cast one of the four spells: one refusal on the dead member, then she heals herself.
    EXPECT_EQ(sounds.played(), 1u);
    EXPECT_EQ(member(0)->hitPoints(), 0);
    EXPECT_GT(member(1)->hitPoints(), 20);
}

TEST_F(StatusMenuTest, AHealThatRaisesNothingEndsTheLoop) {
    ASSERT_NE(openMenu(), nullptr);
    // Data with a heal of no power at no cost: cast again and again it would never fill anybody.
    TemporaryFolder folder;
    Owned<KFDictionary> spells(dictionaryWithPropertyListFile(
        KFEnvironment::sharedEnvironment()->pathForResource(KFString("SpellLibrary.plist")), false));
    ASSERT_NE(spells.get(), nullptr);
    auto* heal3 = dynamic_cast<KFDictionary*>(spells->objectForKey("heal3"));
    ASSERT_NE(heal3, nullptr);
    heal3->setIntForKey(0, KFString("power"));
    heal3->setIntForKey(0, KFString("magicCost"));
    std::string path = folder.file("SpellLibrary.plist");
    ASSERT_TRUE(writePropertyList(spells.get(), KFString(path.c_str()), KFPropertyListFormatXML, false, nullptr));
    Owned<SpellLibrary> library(new SpellLibrary(KFString(path.c_str())));
    SpellLibrary::setSharedLibrary(library.get());
    member(1)->spells()->addObject(library->spellForKey(KFString("heal3")));
    member(0)->setHitPoints(10);
    SoundCounter sounds({"sfxCast"});
    menu()->healAll();
    SpellLibrary::setSharedLibrary(nullptr);
    EXPECT_EQ(member(0)->hitPoints(), 10);
    EXPECT_EQ(sounds.played(), 1u) << "cast once on each member, then the passes end";
}

TEST_F(StatusMenuTest, ASpellOnEveryoneWritesALinePerChangedMemberAndPaysOnce) {
    ASSERT_NE(openMenu(), nullptr);
    Spell* heal = spell("ninja_heal");
    ASSERT_NE(heal, nullptr);
    member(0)->setHitPoints(30);
    member(1)->setHitPoints(24);
    s32 magic = member(1)->magicPoints();
    TextboxOverlayViewController* box = menu()->castSpellInField(heal, member(1), nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(member(1)->magicPoints(), magic - heal->magicCost());
    EXPECT_GT(member(0)->hitPoints(), 30);
}

// Items and magic from the pages.

class FieldUseTest : public StatusMenuTest {
protected:
    InventoryViewController* openInventory() {
        if (!openMenu())
            return nullptr;
        pressButton("itemsButton");
        step(30);
        return dynamic_cast<InventoryViewController*>(menu()->topChildViewController());
    }
    SpellListViewController* openSpellList() {
        if (!openMenu())
            return nullptr;
        pressButton("magicButton");
        step(30);
        return dynamic_cast<SpellListViewController*>(menu()->topChildViewController());
    }
    // The player picks the spell's row, as a tap on it does.
    void castRow(SpellListViewController* list, s32 row) {
        KUTableCell* cell = list->listTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        ASSERT_NE(cell, nullptr);
        list->performAction(cell, KUControlEventPerformAction);
        step(30);
    }
    // The selector's row for the member, as the player picks it.
    void chooseMember(CombatantSelectorViewController* selector, Combatant* chosen) {
        const KFArray& shown = selector->shownCombatants();
        s32 row = shown.indexOfObject(chosen) == 0x7fffffff ? -1 : s32(shown.indexOfObject(chosen));
        ASSERT_GE(row, 0);
        KUTableCell* cell = selector->combatantTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        ASSERT_NE(cell, nullptr);
        selector->performAction(cell, KUControlEventPerformAction);
        step(30);
    }
    static Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(KFString(key)); }
    static s32 potions() { return Party::sharedParty()->inventory()->countOfItem(item("potion")); }
};

TEST_F(FieldUseTest, TheInventoryOpensForTheSelectedMembersConsumables) {
    InventoryViewController* page = openInventory();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view()->superview(), menu()->pageView());
    EXPECT_EQ(page->delegate(), static_cast<InventoryViewControllerDelegate*>(menu()));
    EXPECT_EQ(page->party(), Party::sharedParty());
    EXPECT_EQ(page->combatant(), member(0));
    EXPECT_EQ(page->usableItemType(), 0);
    EXPECT_TRUE(page->showsOrganizeHeader());
    EXPECT_FALSE(page->showsUnequipHeader());
}

TEST_F(FieldUseTest, APotionUsedOnAMemberHealsItAndOneFewerIsLeft) {
    InventoryViewController* page = openInventory();
    ASSERT_NE(page, nullptr);
    member(0)->setHitPoints(10);
    ASSERT_EQ(potions(), 2);
    // Two members: the player picks the target.
    page->itemChosen(page->itemTable(), item("potion"));
    step(30);
    auto* selector = dynamic_cast<CombatantSelectorViewController*>(page->topChildViewController());
    ASSERT_NE(selector, nullptr);
    chooseMember(selector, member(0));
    s32 healed = member(0)->hitPoints() - 10;
    EXPECT_GT(healed, 0);
    EXPECT_EQ(potions(), 1);
    TextboxOverlayViewController* box = textbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text(box->currentText()), "Used Potion on Harlo!\nHarlo recovered " + std::to_string(healed) + " hit points!");
    EXPECT_EQ(labelText("combatant0StatusLabel"), "H:" + std::to_string(10 + healed) + "/52\nM:3/12");
    EXPECT_EQ(menu()->topChildViewController(), page) << "the inventory stays for the next item";
}

TEST_F(FieldUseTest, AnItemWithoutAUsableSpellIsRefused) {
    InventoryViewController* page = openInventory();
    ASSERT_NE(page, nullptr);
    member(0)->setHitPoints(0);
    const struct {
        const char* key;
        const char* why;
    } refused[] = {{"sword", "no spell"}, {"potion", "not usable on the fallen"}, {nullptr, "no item"}};
    for (const auto& row : refused) {
        SCOPED_TRACE(row.why);
        SoundCounter sounds({"sfxMenuInvalid"});
        menu()->itemUsed(page, row.key ? item(row.key) : nullptr, member(0));
        EXPECT_EQ(sounds.played(), 1u);
        EXPECT_EQ(textboxCount(), 0u);
        EXPECT_EQ(potions(), 2);
    }
}

TEST_F(FieldUseTest, ASpellThatNeedsATargetIsCastOnTheMemberChosenForIt) {
    SpellListViewController* list = openSpellList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->delegate(), static_cast<SpellListViewControllerDelegate*>(menu()));
    EXPECT_EQ(list->usableSpellTypes(), SpellListViewController::kFieldSpells);
    EXPECT_TRUE(list->allowsCombatantSwitching());
    EXPECT_EQ(list->combatant(), member(0));
    // Harlo knows no spells; Mira's "Mend" is hers.
    list->nextCombatant();
    ASSERT_EQ(list->combatant(), member(1));
    member(0)->setHitPoints(10);
    castRow(list, 0);
    auto* selector = dynamic_cast<CombatantSelectorViewController*>(menu()->topChildViewController());
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->showsStats());
    SoundCounter sounds({"sfxCast"});
    chooseMember(selector, member(0));
    EXPECT_EQ(sounds.played(), 1u);
    EXPECT_EQ(member(1)->magicPoints(), 8);
    TextboxOverlayViewController* box = textbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text(box->currentText()),
              "Mira cast Mend on Harlo!\nHarlo recovered " + std::to_string(member(0)->hitPoints() - 10) + " hit points!");
    EXPECT_EQ(menu()->topChildViewController(), list);
    // The list's member label follows the points spent.
    auto* status = dynamic_cast<KULabel*>(list->view()->viewWithObjectID("combatantStatusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_NE(text(status->text()).find("M:  8/ 10"), std::string::npos);
}

// A healing spell or item aimed at a member with nothing to mend is refused with a word, not
// only a sound: the box says why, and neither the caster's points nor the item are spent.
TEST_F(FieldUseTest, HealingAMemberAtFullHealthSaysWhyAndSpendsNothing) {
    const struct {
        const char* name;
        bool spell;
    } uses[] = {{"Mira's Mend", true}, {"a potion", false}};
    for (const auto& use : uses) {
        SCOPED_TRACE(use.name);
        member(0)->setHitPoints(member(0)->maximumHitPoints());
        s32 points = member(1)->magicPoints();
        SoundCounter sounds({"sfxMenuInvalid"});
        if (use.spell) {
            SpellListViewController* list = openSpellList();
            ASSERT_NE(list, nullptr);
            list->nextCombatant();
            castRow(list, 0);
            auto* selector = dynamic_cast<CombatantSelectorViewController*>(menu()->topChildViewController());
            ASSERT_NE(selector, nullptr);
            chooseMember(selector, member(0));
        } else {
            InventoryViewController* page = openInventory();
            ASSERT_NE(page, nullptr);
            page->itemChosen(page->itemTable(), item("potion"));
            step(30);
            auto* selector = dynamic_cast<CombatantSelectorViewController*>(page->topChildViewController());
            ASSERT_NE(selector, nullptr);
            chooseMember(selector, member(0));
        }
        EXPECT_EQ(sounds.played(), 1u);
        TextboxOverlayViewController* box = textbox();
        ASSERT_NE(box, nullptr) << "a word for the player";
        EXPECT_EQ(text(box->currentText()), "Harlo is already at full health!");
        EXPECT_EQ(member(1)->magicPoints(), points);
        EXPECT_EQ(potions(), 2);
        box->dismiss(false);
        step(30);
        menu()->close();
        step(30);
        menu()->close();
        step(30);
        ASSERT_EQ(menu(), nullptr);
    }
}

// The magic page in the menu's shorter page shows its rows whole: a further row (here the
// third, selected, so its plate would stand out) draws no pixel below the rows in sight, above
// the description line.
TEST_F(FieldUseTest, TheMagicPageShowsNoSliverOfARowBelowTheRowsInSight) {
    for (const char* key : {"antidote", "focus", "ether"})
        member(1)->spells()->addObject(spell(key));
    SpellListViewController* list = openSpellList();
    ASSERT_NE(list, nullptr);
    list->nextCombatant();
    step(30);
    KUTableView* table = list->listTableView();
    ASSERT_GE(table->numberOfRows(), 4);
    // Two rows stand whole in the page; the third is chosen without scrolling to it.
    table->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionReplace);
    table->setContentOffset(0, 0);
    step(2);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/status-magic-rows.png").c_str(), 480, 320);
    KUView* panel = table->superview();
    KUView* description = list->view()->viewWithObjectID("descriptionPanel");
    ASSERT_NE(description, nullptr);
    KFRect list0 = panel->convertRectToView(KFMakeRect(0, 0, panel->size().width, panel->size().height), mWindow);
    KFRect below = description->convertRectToView(KFMakeRect(0, 0, 1, 1), mWindow);
    // Window pixels, two to a point: from the list panel's top to the description line's.
    auto band = [&] {
        std::vector<Rgba> pixels;
        for (int y = int(list0.origin.y * 2); y < int(below.origin.y * 2); y++)
            for (int x = int(list0.origin.x * 2); x < int((list0.origin.x + list0.size.width) * 2); x++)
                pixels.push_back(readPixel(x, y));
        return pixels;
    };
    std::vector<Rgba> shown = band();
    KUTableCell* third = table->cellAtCoordinate(KUMakeTableCoordinate(2, 0), true);
    ASSERT_NE(third, nullptr);
    third->setHidden(true);
    drawFrame();
    EXPECT_TRUE(band() == shown) << "a part of the third row shows";
    third->setHidden(false);
}

// The member list opened over the menu's page covers the page whole (a sheet of a colour nothing
// draws, slipped in just under the list, shows nowhere) and stays off the title bar and the
// footer around it: those read exactly as before it opened, with no header or Back button on them.
TEST_F(FieldUseTest, TheMemberListOfAFieldSpellCoversThePageAndLeavesTheBarsAlone) {
    SpellListViewController* list = openSpellList();
    ASSERT_NE(list, nullptr);
    list->nextCombatant();
    step(30);
    // Window pixels (2 to a point): the mode bar and title line above the page, the footer below.
    const struct {
        const char* name;
        int y;
        int height;
    } bands[] = {{"title bar", 0, 56}, {"footer", 284, 36}};
    // The play time at the title line's right end counts on while the list opens.
    auto ticking = [](int x, int y) { return y >= 28 && y < 56 && x >= 350; };
    std::vector<std::vector<Rgba>> before;
    for (const auto& band : bands) {
        before.emplace_back();
        for (int y = band.y; y < band.y + band.height; y++)
            for (int x = 0; x < 480; x++)
                before.back().push_back(readPixel(x, y));
    }
    castRow(list, 0);
    auto* selector = dynamic_cast<CombatantSelectorViewController*>(menu()->topChildViewController());
    ASSERT_NE(selector, nullptr);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/status-member-list-over-menu.png").c_str(), 480, 320);
    for (size_t i = 0; i < 2; i++) {
        int changed = 0;
        for (int y = bands[i].y; y < bands[i].y + bands[i].height; y++)
            for (int x = 0; x < 480; x++)
                changed += !ticking(x, y) && readPixel(x, y) != before[i][size_t((y - bands[i].y) * 480 + x)];
        EXPECT_EQ(changed, 0) << bands[i].name;
    }
    KUView* selectorView = selector->view();
    ASSERT_NE(selectorView->superview(), nullptr);
    KUView* sheet = new KUView(0, 0, selectorView->superview()->size().width, selectorView->superview()->size().height);
    sheet->setBackgroundColor(1, 0, 1, 1);
    selectorView->superview()->insertSubviewBelow(sheet, selectorView);
    sheet->release();
    step(1);
    EXPECT_EQ(countPixelsNear(0, 0, 480, 320, Rgba{255, 0, 255, 255}, 8), 0);
    sheet->removeFromSuperview();
}

// The player on the keyboard alone: SDL key events through the key bindings, each press given
// time for the pages and the alert (half a second) to come and go.
class KeyboardMenuTest : public FieldUseTest {
protected:
    void type(std::initializer_list<SDL_Keycode> keys) {
        for (SDL_Keycode key : keys) {
            keytest::typeKey(key);
            step(40);
        }
    }
    std::string focusedID() {
        auto* focused = dynamic_cast<KUView*>(firstResponder());
        return focused ? text(focused->name()) : "<none>";
    }
    KUAlertView* alert() { return mWindow->alertView(); }

    keytest::KeyboardInHand mKeyboard;
};

// Each page's title while it shows, and none once the player is back on the main list.
TEST_F(KeyboardMenuTest, TheTitleFollowsThePageShown) {
    ASSERT_NE(openMenu(), nullptr);
    makeFirstResponder(menu());
    const struct {
        std::initializer_list<SDL_Keycode> keys;
        const char* title;
    } steps[] = {
        {{SDLK_RETURN}, "Inventory"},
        {{SDLK_ESCAPE}, ""},
        {{SDLK_RIGHT, SDLK_RETURN}, "Magic"},
        {{SDLK_ESCAPE}, ""},
        {{SDLK_RIGHT, SDLK_RETURN}, "Equipment"},
        {{SDLK_ESCAPE}, ""},
        {{SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN}, "Quest Log"},
        {{SDLK_ESCAPE}, ""},
        {{SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN}, "Bestiary"},
        {{SDLK_ESCAPE}, ""},
        {{SDLK_RIGHT, SDLK_RETURN}, "Options"},
        {{SDLK_ESCAPE}, ""},
        // Down to the party, Return on Harlo: his statistics.
        {{SDLK_DOWN, SDLK_RETURN}, "Status"},
        {{SDLK_ESCAPE}, ""},
    };
    for (const auto& row : steps) {
        type(row.keys);
        bool onPage = row.title[0] != 0;
        EXPECT_EQ(labelText("screenLabel"), row.title) << "then on " << focusedID();
        EXPECT_EQ(menu()->childViewControllers()->count(), onPage ? 1u : 0u) << row.title;
        EXPECT_EQ(menuView("pageView")->alpha(), onPage ? 1.0f : 0.0f) << row.title << ": the page shows, or the party";
    }
}

// Escape on the log's choice of the quest log and the bestiary leaves the focus on "Log",
// whichever page was open last.
TEST_F(KeyboardMenuTest, CancellingTheLogChoiceFocusesLog) {
    ASSERT_NE(openMenu(), nullptr);
    makeFirstResponder(menu());
    type({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_ESCAPE});
    ASSERT_EQ(focusedID(), "equipmentButton");
    type({SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN});
    ASSERT_NE(alert(), nullptr);
    type({SDLK_ESCAPE});
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
    EXPECT_EQ(focusedID(), "logButton");
    // From there Return asks again, and the choice opens the quest log.
    type({SDLK_RETURN});
    ASSERT_NE(alert(), nullptr);
    type({SDLK_RETURN});
    EXPECT_NE(dynamic_cast<QuestLogViewController*>(menu()->topChildViewController()), nullptr);
}

// Mend's "Which party member?" list on the keys: it opens on the first row (Harlo, the worse
// hurt), lit with the menus' selected-row plate; Down and Up move the row and the plate, Return
// casts on the row then selected, Escape leaves without a cast.
TEST_F(KeyboardMenuTest, TheMemberListOfAFieldSpellIsChosenOnTheKeys) {
    member(0)->setHitPoints(10);
    member(1)->setHitPoints(12);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "cast");
        if (!menu()) {
            ASSERT_NE(openMenu(), nullptr);
            makeFirstResponder(menu());
            // Magic, Mira's spells, Mend.
            type({SDLK_RIGHT, SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN});
        } else {
            type({SDLK_RETURN});
        }
        auto* selector = dynamic_cast<CombatantSelectorViewController*>(menu()->topChildViewController());
        ASSERT_NE(selector, nullptr);
        KUTableView* table = selector->combatantTableView();
        std::vector<s32> rows;
        for (SDL_Keycode key : {SDLK_UNKNOWN, SDLK_DOWN, SDLK_DOWN, SDLK_UP, SDLK_DOWN}) {
            if (key != SDLK_UNKNOWN)
                type({key});
            s32 row = table->numberOfSelectedCoordinates() == 1 ? table->selectedCoordinateAtIndex(0).row : -1;
            rows.push_back(row);
            if (const char* folder = getenv("KVX_FRAME_DIR"))
                writeDrawableToPNG((std::string(folder) + "/status-member-list-" + std::to_string(rows.size()) + ".png").c_str(),
                                   480, 320);
            for (s32 each = 0; each < 2; each++) {
                KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(each, 0), true);
                ASSERT_NE(cell, nullptr);
                KFPoint corner = transformPoint(KFMakePoint(0, 0), cell->transformToRoot());
                // Window pixels (2 to a point) inside the row, below the name and left of the points.
                int lit = countPixelsNear(int(corner.x) + 6, int(corner.y) + 30, 200, 40, Rgba{72, 96, 180, 255}, 2);
                EXPECT_EQ(lit > 6000, each == row) << "row " << each << " with row " << row << " selected";
            }
        }
        EXPECT_EQ(rows, (std::vector<s32>{0, 1, 1, 0, 1}));
        if (cancel) {
            type({SDLK_ESCAPE});
            EXPECT_EQ(member(1)->magicPoints(), 10) << "nothing cast";
            EXPECT_EQ(member(1)->hitPoints(), 12);
            EXPECT_EQ(textboxCount(), 0u);
        } else {
            type({SDLK_RETURN});
            EXPECT_EQ(member(1)->magicPoints(), 8);
            EXPECT_GT(member(1)->hitPoints(), 12) << "Mira, the row selected, is healed";
            EXPECT_EQ(member(0)->hitPoints(), 10);
            ASSERT_NE(textbox(), nullptr);
        }
        EXPECT_NE(dynamic_cast<SpellListViewController*>(menu()->topChildViewController()), nullptr)
            << "back on the spell list";
    }
}

// The item and magic pages fit the menu's shorter page: walked down to its last row on the keys,
// the item list shows that row whole above the footer, and the row's description stands in
// sight below the list; the magic page's description line and Back button are in sight too.
TEST_F(KeyboardMenuTest, TheLastItemRowAndItsDescriptionShowAboveTheFooter) {
    for (const char* key : {"antidote", "ether", "hiPotion", "healingMist", "emberTonic", "pirateSoda", "talisman"})
        Party::sharedParty()->inventory()->addItem(item(key));
    InventoryViewController* page = openInventory();
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    KUTableView* table = page->listTableView();
    ASSERT_NE(table, nullptr);
    s32 last = table->numberOfRows() - 1;
    for (s32 i = 0; i < last + 2; i++)
        type({SDLK_DOWN});
    ASSERT_EQ(table->numberOfSelectedCoordinates(), 1u);
    ASSERT_EQ(table->selectedCoordinateAtIndex(0).row, last);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/status-items-last-row.png").c_str(), 480, 320);
    auto inWindow = [this](KUView* view) {
        return view->convertRectToView(KFMakeRect(0, 0, view->size().width, view->size().height), mWindow);
    };
    KFRect room = inWindow(menu()->pageView());
    auto standsInRoom = [&room](KFRect r) {
        return r.origin.y >= room.origin.y && r.origin.y + r.size.height <= room.origin.y + room.size.height;
    };
    KFRect row = inWindow(table->cellAtCoordinate(KUMakeTableCoordinate(last, 0), true));
    // The list's visible part: its frame (its own rectangle starts at the scrolled rows).
    KFRect shown = table->superview()->convertRectToView(table->frame(), mWindow);
    EXPECT_TRUE(standsInRoom(shown));
    EXPECT_TRUE(row.origin.y >= shown.origin.y && row.origin.y + row.size.height <= shown.origin.y + shown.size.height)
        << "the last row is shown whole";
    auto* description = dynamic_cast<KULabel*>(page->view()->viewWithObjectID("descriptionLabel"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(standsInRoom(inWindow(description)));
    EXPECT_TRUE(standsInRoom(inWindow(page->view()->viewWithObjectID("dismissButton"))));
    auto* cell = dynamic_cast<ItemCell*>(table->cellAtCoordinate(KUMakeTableCoordinate(last, 0), true));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->item(), nullptr);
    EXPECT_EQ(text(description->text()), text(cell->item()->itemDescription()));
    EXPECT_NE(text(description->text()), "");

    type({SDLK_ESCAPE, SDLK_RIGHT, SDLK_RETURN});
    auto* spells = dynamic_cast<SpellListViewController*>(menu()->topChildViewController());
    ASSERT_NE(spells, nullptr);
    EXPECT_TRUE(standsInRoom(inWindow(spells->view()->viewWithObjectID("descriptionLabel"))));
    EXPECT_TRUE(standsInRoom(inWindow(spells->view()->viewWithObjectID("dismissButton"))));
    KUTableView* spellRows = spells->listTableView();
    ASSERT_NE(spellRows, nullptr);
    EXPECT_TRUE(standsInRoom(spellRows->superview()->convertRectToView(spellRows->frame(), mWindow)));
}

// The same party in the lantern cavern.
class CavernMenuTest : public FieldUseTest {
protected:
    const char* saveFixture() const override { return "game/status/cavern.json"; }
};

TEST_F(CavernMenuTest, ExitFromTheSpellListClosesTheMenuAndLeavesTheCavern) {
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    ASSERT_EQ(text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "LanternCavern.ktilemap");
    member(1)->spells()->addObject(spell("exit"));
    SpellListViewController* list = openSpellList();
    ASSERT_NE(list, nullptr);
    list->nextCombatant();
    castRow(list, 1);
    EXPECT_EQ(menu(), nullptr);
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    step(30);
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    EXPECT_EQ(text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "WorldMap.ktilemap");
}

// The feather carries the party only from where the warp may be cast: in the cavern it says
// why it does nothing, as the menus' other refusals do, and stays in the bag.
TEST_F(CavernMenuTest, TheWarpFeatherUsedInTheCavernSaysWhyItCannotAndIsKept) {
    Party::sharedParty()->inventory()->addItem(item("warpFeather"));
    InventoryViewController* page = openInventory();
    ASSERT_NE(page, nullptr);
    SoundCounter sounds({"sfxMenuInvalid"});
    page->itemChosen(page->itemTable(), item("warpFeather"));
    step(30);
    if (auto* selector = dynamic_cast<CombatantSelectorViewController*>(page->topChildViewController()))
        chooseMember(selector, member(0));
    EXPECT_EQ(sounds.played(), 1u);
    TextboxOverlayViewController* box = textbox();
    ASSERT_NE(box, nullptr) << "a refusal the player reads";
    EXPECT_EQ(text(box->currentText()), "Can't warp from here!");
    EXPECT_EQ(Party::sharedParty()->inventory()->countOfItem(item("warpFeather")), 1);
    EXPECT_EQ(menu()->topChildViewController(), page) << "the bag stays open";
}

// The same party on the world map, the one map the warp may be cast from.
class WorldMenuTest : public FieldUseTest {
protected:
    const char* saveFixture() const override { return "game/status/world.json"; }
};

TEST_F(WorldMenuTest, WarpFromTheSpellListOpensTheWarpListInPlaceOfTheMenu) {
    member(1)->spells()->addObject(spell("warp"));
    SpellListViewController* list = openSpellList();
    ASSERT_NE(list, nullptr);
    list->nextCombatant();
    castRow(list, 1);
    EXPECT_EQ(menu(), nullptr);
    KUViewController* top = mSecondScreen->controller->topChildViewController();
    EXPECT_NE(dynamic_cast<WarpOverlayViewController*>(top), nullptr);
    EXPECT_EQ(member(1)->magicPoints(), 10 - spell("warp")->magicCost());
}

// "Save and Quit".

// The player on a controller, as the lists take "down" and "positive" from one.
class QuitListTest : public StatusMenuTest {
protected:
    void SetUp() override {
        StatusMenuTest::SetUp();
        mPad.reset(new menutest::ScopedController());
    }
    void TearDown() override {
        SaveManager::sharedManager()->setAutosave(nullptr);
        StatusMenuTest::TearDown();
        mPad.reset();
    }
    ListOverlayViewController* topList() { return dynamic_cast<ListOverlayViewController*>(menu()->topChildViewController()); }
    // The automatic save holds the party's gold, and the game has ended (its variables gone).
    static void expectSavedWithGoldAndEnded(s32 gold) {
        KFData* written = SaveManager::sharedManager()->autosave();
        ASSERT_NE(written, nullptr);
        Owned<KFDictionary> save(dictionaryWithPropertyListData(written));
        ASSERT_NE(save.get(), nullptr);
        auto* party = dynamic_cast<KFDictionary*>(save->objectForKey("party"));
        ASSERT_NE(party, nullptr);
        EXPECT_EQ(party->intForKey("gold"), gold);
        EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("playTime")), nullptr)
            << "the game's variables are gone";
    }
    // The automatic save's bytes as the file holds them.
    static std::string bytesOfAutosave() {
        Owned<KFData> data(KFData::dataWithContentsOfFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1))));
        return data.get() ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<none>";
    }
    static std::vector<std::string> entries(ListOverlayViewController* list) {
        std::vector<std::string> shown{text(list->listTitle())};
        for (u32 i = 0; i < list->entries().count(); i++)
            shown.push_back(text(list->entries().objectAtIndex(i)->description()));
        return shown;
    }
    // A frame of the game as the application steps it: the tasks (a save's report), then the
    // window and the second screen.
    void frame() {
        KFTask::updateTasks(overlaytest::kStep);
        step();
    }
    // Frames until the quick save has landed or failed (the menu may go with the game), within
    // a bound no disk reaches; false when it did not end.
    bool waitForQuickSave() {
        auto start = std::chrono::steady_clock::now();
        while (menu() && menu()->isQuickSaveInFlight()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                return false;
            frame();
        }
        step(2);
        return true;
    }
    // As the player picks the entry: the focus on the list, "down" to the row, "positive".
    void pick(ListOverlayViewController* list, u32 entry) {
        makeFirstResponder(list);
        for (u32 i = 0; i < entry; i++)
            press("down");
        press("positive");
        step(30);
    }

    std::unique_ptr<menutest::ScopedController> mPad;
};

TEST_F(QuitListTest, QuitWithoutSaveThenCancelClosesBothListsAndKeepsTheMenu) {
    ASSERT_NE(openMenu(), nullptr);
    SoundCounter sounds({"sfxMenuSelect"});
    pressButton("quitButton");
    step(30);
    EXPECT_EQ(sounds.played(), 1u);
    ListOverlayViewController* quit = topList();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit, menu()->quitList());
    EXPECT_EQ(entries(quit), (std::vector<std::string>{"Save and Quit", "Quick save", "Quit without save"}));
    pick(quit, 1);
    ListOverlayViewController* confirm = topList();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm, menu()->confirmList());
    EXPECT_EQ(menu()->quitList(), nullptr);
    EXPECT_EQ(menu()->childViewControllers()->count(), 1u) << "the first list has gone";
    EXPECT_EQ(entries(confirm), (std::vector<std::string>{"Progress will be lost!", "Quit without save", "Cancel"}));
    pick(confirm, 1);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
    EXPECT_EQ(menu()->confirmList(), nullptr);
    step(10);
    EXPECT_NE(mGame->mapActors()->map(), nullptr) << "still playing";
}

// Both lists stand whole between the gold and time line and the footer: their panels, their
// rows and their Back buttons cover neither and are covered by neither.
TEST_F(QuitListTest, BothListsStandWholeBetweenTheGoldLineAndTheFooter) {
    ASSERT_NE(openMenu(), nullptr);
    pressButton("quitButton");
    step(30);
    auto inWindow = [this](KUView* view) {
        return view->convertRectToView(KFMakeRect(0, 0, view->size().width, view->size().height), mWindow);
    };
    KFRect info = inWindow(menu()->view()->viewWithObjectID("infoView"));
    KFRect footer = inWindow(menu()->view()->viewWithObjectID("footerView"));
    for (const char* shown : {"quit", "confirm"}) {
        SCOPED_TRACE(shown);
        ListOverlayViewController* list = topList();
        ASSERT_NE(list, nullptr);
        if (const char* folder = getenv("KVX_FRAME_DIR"))
            writeDrawableToPNG((std::string(folder) + "/status-" + shown + "-list.png").c_str(), 480, 320);
        for (const char* id : {"listPanel", "listView", "dismissButton"}) {
            SCOPED_TRACE(id);
            KFRect r = inWindow(list->view()->viewWithObjectID(id));
            EXPECT_GE(r.origin.y, info.origin.y + info.size.height);
            EXPECT_LE(r.origin.y + r.size.height, footer.origin.y);
        }
        // Every entry's row is shown whole inside the list.
        KFRect rows = inWindow(list->listView());
        EXPECT_GE(rows.size.height, 24.0f * float(list->entries().count()));
        if (list == menu()->quitList())
            pick(list, 1);
    }
}

TEST_F(QuitListTest, QuickSaveWritesTheGameAsItStandsAndEndsTheGame) {
    SaveManager::sharedManager()->setAutosave(nullptr);
    ASSERT_NE(openMenu(), nullptr);
    Party::sharedParty()->setGold(1234);
    pressButton("quitButton");
    step(30);
    ASSERT_NE(topList(), nullptr);
    pick(topList(), 0);
    ASSERT_TRUE(waitForQuickSave());
    expectSavedWithGoldAndEnded(1234);
}

// A quick save the store refuses does not end the game: the player stays where they were, the
// list says the game was not saved and offers to try again or to quit without it, and the older
// automatic save stays whole. Once the store takes it, "Retry" saves and ends the game.
TEST_F(QuitListTest, AQuickSaveTheStoreRefusesKeepsTheGameAndOffersRetryOrQuitWithoutSave) {
    Owned<KFData> old(new KFData("{}", 2));
    SaveManager::sharedManager()->setAutosave(old.get());
    ASSERT_NE(openMenu(), nullptr);
    Party::sharedParty()->setGold(1234);
    RefusedWrites refusing("save-1.plist");
    pressButton("quitButton");
    step(30);
    pick(topList(), 0);
    ASSERT_TRUE(waitForQuickSave());
    EXPECT_GT(refusing.refused(), 0u) << "the save was tried";
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        if (attempt > 0)
            ASSERT_TRUE(waitForQuickSave());
        step(10);
        EXPECT_NE(mGame->mapActors()->map(), nullptr) << "still playing";
        EXPECT_NE(GameVariables::sharedGameVariables()->variableForKey(KFString("playTime")), nullptr);
        ASSERT_NE(menu(), nullptr);
        ListOverlayViewController* failed = topList();
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed, menu()->quitList());
        EXPECT_EQ(entries(failed), (std::vector<std::string>{"Not saved!", "Retry", "Quit without save"}));
        EXPECT_EQ(menu()->childViewControllers()->count(), 1u) << "the first list has gone";
        EXPECT_EQ(bytesOfAutosave(), "{}") << "the older save is whole";
        if (attempt == 0)
            pick(failed, 0);
    }
    // "Quit without save" asks first, as it does from the first list.
    pick(topList(), 1);
    ASSERT_NE(topList(), nullptr);
    EXPECT_EQ(topList(), menu()->confirmList());
    pick(topList(), 1);
    EXPECT_NE(mGame->mapActors()->map(), nullptr);
    // The store takes writes again: "Retry" saves the game as it stands and ends it.
    refusing.end();
    pressButton("quitButton");
    step(30);
    pick(topList(), 0);
    ASSERT_TRUE(waitForQuickSave());
    expectSavedWithGoldAndEnded(1234);
}

// A slow disk freezes nothing: while the store holds the quick save's write, frames keep coming
// with the game and the menu where they were; once the write lands the game ends saved, and once
// it is refused the player is told and stays, the older save whole.
TEST_F(QuitListTest, AQuickSaveOnASlowDiskKeepsTheGameDrawingUntilItLandsOrFails) {
    for (bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "lands" : "refused");
        Owned<KFData> old(new KFData("{}", 2));
        SaveManager::sharedManager()->setAutosave(old.get());
        ASSERT_NE(openMenu(), nullptr);
        Party::sharedParty()->setGold(1234);
        WriteHoldingStore* store = new WriteHoldingStore("save-1.plist");
        store->retain();
        RefusedWrites holding(store);
        pressButton("quitButton");
        step(30);
        pick(topList(), 0);
        ASSERT_TRUE(store->waitForWrite()) << "the save was started";
        for (int i = 0; i < 30; i++)
            frame();
        EXPECT_EQ(store->outlasted(), 0u) << "no frame waited for the disk";
        EXPECT_NE(mGame->mapActors()->map(), nullptr) << "still playing while the save is in flight";
        ASSERT_NE(menu(), nullptr);
        EXPECT_TRUE(menu()->isQuickSaveInFlight());
        EXPECT_EQ(bytesOfAutosave(), "{}");
        store->letGo(lands);
        ASSERT_TRUE(waitForQuickSave());
        if (lands) {
            expectSavedWithGoldAndEnded(1234);
        } else {
            ASSERT_NE(menu(), nullptr);
            ASSERT_NE(topList(), nullptr);
            EXPECT_EQ(entries(topList()), (std::vector<std::string>{"Not saved!", "Retry", "Quit without save"}));
            EXPECT_NE(mGame->mapActors()->map(), nullptr);
            EXPECT_EQ(bytesOfAutosave(), "{}") << "the older save is whole";
            menu()->close();
            step(30);
        }
        holding.end();
        store->release();
        if (HasFailure())
            break;
    }
}

TEST_F(QuitListTest, QuitWithoutSaveRemovesTheAutomaticSave) {
    Owned<KFData> old(new KFData("{}", 2));
    SaveManager::sharedManager()->setAutosave(old.get());
    ASSERT_NE(openMenu(), nullptr);
    pressButton("quitButton");
    step(30);
    pick(topList(), 1);
    pick(topList(), 0);
    step(2);
    EXPECT_FALSE(SaveManager::sharedManager()->hasAutosave());
}

} // namespace

namespace {

// The menu as the player sees it over the village: the mode bar across the top, the two
// members' sprites in their slots, the footer at the bottom (the window shows 240 × 160 at
// scale 2).
TEST_F(StatusMenuTest, TheMenuIsDrawnOverTheVillage) {
    ASSERT_NE(openMenu(), nullptr);
    step(30);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/status-menu.png").c_str(), 480, 320);
    // The mode bar's colour between two buttons, and the footer's.
    const Rgba bar = {25, 25, 76, 255};
    EXPECT_EQ(readPixel(0, 14), bar) << "left of the first mode button";
    EXPECT_EQ(readPixel(478, 300), bar) << "the footer's right edge";
    // Each member's walking sprite draws something that is not the menu's background.
    const Rgba background = {5, 5, 25, 255};
    for (int slot = 0; slot < 4; slot++) {
        SCOPED_TRACE(slot);
        int left = (slot % 2) * 240 + 4, top = 88 + (slot / 2) * 112;
        int drawn = 0;
        for (int y = top; y < top + 76; y += 2)
            for (int x = left; x < left + 64; x += 2)
                drawn += readPixel(x, y) != background;
        if (slot < 2)
            EXPECT_GT(drawn, 20);
        else
            EXPECT_EQ(drawn, 0);
    }
}

// The largest purse the party can hold reads on one line, "G" and all, as it does in the shop: the
// label lays the text out at its own width in one line's height, and nothing of the gold is drawn
// between the gold line and the party panel, where a wrapped "G" would fall.
TEST_F(StatusMenuTest, TheLargestPurseReadsOnOneLine) {
    ASSERT_NE(openMenu(), nullptr);
    Party::sharedParty()->setGold(2147483647);
    menu()->refreshStatus();
    step(30);
    if (const char* folder = getenv("KVX_FRAME_DIR"))
        writeDrawableToPNG((std::string(folder) + "/status-menu-largest-purse.png").c_str(), 480, 320);
    auto* label = dynamic_cast<KULabel*>(menuView("moneyView-label"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(labelText("moneyView-label"), "2147483647G");
    KFSize oneLine = label->sizeThatFits(KFMakeSize(10000, 10000));
    KFSize atItsWidth = label->sizeThatFits(KFMakeSize(label->size().width, 10000));
    EXPECT_EQ(atItsWidth.height, oneLine.height) << "laid out in one line";
    EXPECT_LE(oneLine.width, label->size().width);
    // The menu's background under the label's line, across the gold's width (scale 2).
    KFRect frame = label->convertRectToView(KFMakeRect(0, 0, label->size().width, label->size().height), mWindow);
    const Rgba background = {5, 5, 25, 255};
    int drawn = 0;
    for (int y = int((frame.origin.y + frame.size.height) * 2); y < 56; y++)
        for (int x = int(frame.origin.x * 2); x < int((frame.origin.x + frame.size.width) * 2); x++)
            drawn += readPixel(x, y) != background;
    EXPECT_EQ(drawn, 0) << "nothing drawn below the gold's line";
    int onTheLine = 0;
    for (int y = int(frame.origin.y * 2); y < int((frame.origin.y + frame.size.height) * 2); y++)
        for (int x = int(frame.origin.x * 2); x < int((frame.origin.x + frame.size.width) * 2); x++)
            onTheLine += readPixel(x, y) != background;
    EXPECT_GT(onTheLine, 100) << "the gold drawn on its line";
}

// The inventory in the page view, between the mode bar and the footer ("Potion x2" in its list),
// and the quit list over it ("Quick save" where the inventory's list is empty).
TEST_F(StatusMenuTest, TheInventoryAndTheQuitListAreDrawnInThePageView) {
    ASSERT_NE(openMenu(), nullptr);
    auto brightIn = [this](int left, int top, int right, int bottom) {
        int bright = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                Rgba pixel = readPixel(x, y);
                bright += pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
            }
        return bright;
    };
    const char* folder = getenv("KVX_FRAME_DIR");
    pressButton("itemsButton");
    step(30);
    if (folder)
        writeDrawableToPNG((std::string(folder) + "/status-inventory.png").c_str(), 480, 320);
    EXPECT_GT(brightIn(16, 114, 84, 130), 20) << "the potion's row";
    EXPECT_EQ(brightIn(100, 126, 180, 140), 0) << "nothing right of it";
    pressButton("quitButton");
    step(30);
    if (folder)
        writeDrawableToPNG((std::string(folder) + "/status-quit-list.png").c_str(), 480, 320);
    auto* quit = dynamic_cast<ListOverlayViewController*>(menu()->topChildViewController());
    ASSERT_NE(quit, nullptr);
    KUTableCell* first = quit->listView()->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true);
    ASSERT_NE(first, nullptr);
    KFRect entry = first->convertRectToView(KFMakeRect(0, 0, first->size().width, first->size().height), mWindow);
    EXPECT_GE(entry.origin.y, 28.0f) << "below the gold line";
    EXPECT_GT(brightIn(100, int(entry.origin.y * 2), 180, int((entry.origin.y + entry.size.height) * 2)), 20)
        << "the list's first entry";
    EXPECT_EQ(readPixel(0, 14), (Rgba{25, 25, 76, 255})) << "the mode bar stays";
}

// The item and magic pages are drawn for the whole picture but are laid here in the menu's
// shorter page view. In a window of any shape the menu stands in the middle of the content and
// the pages fill its page view with their panels at the design's places from its top left (the
// rows in sight below the mode bar), the design folded to the page's height: the item list is
// shorter by what the page lacks, so that nothing of the design lies below the page; a page
// clips to the page view all the same.
TEST_F(StatusMenuTest, TheItemAndMagicPagesKeepTheirRowsInThePageViewInAWindowOfAnyShape) {
    const struct {
        const char* button;
        const char* panel;
        KFRect design;
    } pages[] = {{"itemsButton", "listPanel", KFMakeRect(4, 4, 136, 124 - (160 - 114))},
                 {"magicButton", "memberPanel", KFMakeRect(4, 4, 232, 28)}};
    for (const menutest::WindowShape& shape : menutest::kWindowShapes) {
        SCOPED_TRACE(menutest::shapeName(shape));
        menutest::shapeMainScreen(shape);
        step();
        ASSERT_NE(openMenu(), nullptr);
        KUView* pageView = menu()->pageView();
        // The menu's own views move by half the growth, as every full screen's do.
        float dx = (shape.contentWidth - 240) / 2, dy = (shape.contentHeight - 160) / 2;
        EXPECT_TRUE(menutest::rectAt(menutest::rectIn(menu()->view(), "pageView", menu()->view()), dx, 28 + dy, 240,
                                     114));
        for (const auto& page : pages) {
            SCOPED_TRACE(page.button);
            pressButton(page.button);
            step(30);
            KUView* root = menu()->topChildViewController()->view();
            EXPECT_EQ(root->superview(), pageView);
            EXPECT_TRUE(menutest::rectAt(root->frame(), 0, 0, 240, 114));
            EXPECT_TRUE(root->clipsToBounds());
            EXPECT_TRUE(menutest::rectAt(menutest::rectIn(root, page.panel, pageView), page.design.origin.x,
                                         page.design.origin.y, page.design.size.width, page.design.size.height));
        }
        menu()->close();
        step(30);
        menu()->close();
        step(30);
        ASSERT_EQ(menu(), nullptr);
    }
}

} // namespace

namespace {

// Chapter 1 starts with two members, the second a healer who can wear her weapon, so heal all
// has a caster from the first step of the game.
// Made under the program's one context, as every other test here.
class StatusMenuContentTest : public GLTest {};

TEST_F(StatusMenuContentTest, ChapterOneStartsWithASecondMemberWhoHeals) {
    Owned<GameVariables> variables(new GameVariables(KFString((std::string(KVX_SOURCE_DIR) + "/resources/game/DefaultSaves.plist").c_str())));
    variables->setStory(KFString("Harlo1"));
    KFDictionary* save = variables->defaultSaveForStory();
    ASSERT_NE(save, nullptr);
    Owned<Party> party(new Party());
    party->restoreState(dynamic_cast<KFDictionary*>(save->objectForKey("party")));
    ASSERT_EQ(party->activeCombatants().count(), 2u);
    auto* second = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(1));
    ASSERT_NE(second->weapon(), nullptr);
    EXPECT_TRUE(second->canEquip(second->weapon()));
    EXPECT_TRUE(second->hasNextLevel());
    Spell* mend = SpellLibrary::sharedLibrary()->spellForKey(KFString("ninja_heal"));
    EXPECT_EQ(party->bestCasterForSpell(mend), second);
}

} // namespace

namespace {

// Each list page of the menu opened under a finger has nothing framed; the player then takes the
// keyboard. The first confirm frames the list's first item, past the header's buttons above it
// (the organize button would sort at the next confirm), and does nothing else: no sort, no row
// chosen, no page or list opened, the page still up.
TEST_F(KeyboardMenuTest, TheFirstConfirmOnAListOpenedByAFingerFramesItsFirstItemAndDoesNothingElse) {
    ASSERT_NE(openMenu(), nullptr);
    Inventory* inventory = Party::sharedParty()->inventory();
    for (const char* key : {"talisman", "stick"})
        ASSERT_TRUE(inventory->addItem(ItemLibrary::sharedLibrary()->itemForKey(KFString(key))));
    const struct {
        const char* name;
        std::function<void(StatusOverlayViewController*)> open;
    } pages[] = {
        {"items", [this](StatusOverlayViewController*) { pressButton("itemsButton"); }},
        {"equipment's pieces",
         [this](StatusOverlayViewController* menu) {
             pressButton("equipmentButton");
             step(30);
             auto* equipment = dynamic_cast<EquipmentViewController*>(menu->topChildViewController());
             ASSERT_NE(equipment, nullptr);
             ASSERT_NE(equipment->openPlace(0), nullptr);
         }},
        {"quest log", [](StatusOverlayViewController* menu) { menu->openQuestLog(); }},
    };
    auto itemOrder = [inventory] {
        std::string order;
        for (u32 i = 0; i < inventory->items().count(); i++)
            order += text(inventory->items().objectAtIndex(i)->description()) + ";";
        return order;
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        setKeysDriveInterface(false);
        makeFirstResponder(menu());
        page.open(menu());
        step(40);
        KUViewController* shown = menu()->topChildViewController();
        ASSERT_NE(shown, nullptr);
        auto* list = dynamic_cast<KUTableView*>(firstResponder());
        ASSERT_NE(list, nullptr) << "the page's list takes the keys";
        ASSERT_EQ(list->numberOfSelectedCoordinates(), 0u) << "opened for a finger";
        std::string before = itemOrder();
        u32 children = shown->childViewControllers()->count();
        keytest::typeKey(SDLK_RETURN);
        step(40);
        EXPECT_EQ(firstResponder(), list) << "the list keeps the keys";
        ASSERT_EQ(list->numberOfSelectedCoordinates(), 1u) << "one row framed";
        s32 framed = list->selectedCoordinateAtIndex(0).row;
        KUTableCell* cell = list->cellAtCoordinate(list->selectedCoordinateAtIndex(0), true);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->isListHeader()) << "an item framed, not the header";
        for (s32 row = 0; row < framed; row++)
            EXPECT_TRUE(list->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true)->isListHeader()) << row;
        EXPECT_EQ(itemOrder(), before) << "nothing sorted";
        EXPECT_EQ(menu()->topChildViewController(), shown) << "the page still up";
        EXPECT_EQ(shown->childViewControllers()->count(), children) << "nothing opened";
        EXPECT_EQ(mWindow->alertView(), nullptr);
        menu()->close();
        step(30);
    }
}

} // namespace
