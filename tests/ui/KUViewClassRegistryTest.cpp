/*
 * Builds view trees from named interface files and from property-list dictionaries, and checks
 * what the views hold afterwards. A round trip goes from a live view through archiveDictionary()
 * to createViewFromDictionary(), which picks a creator by the "class" entry; the resulting trees
 * are compared as text. The class registry is shared state, so warm() registers KUWindow up front
 * and a test that changes the entry has to put it back. Views made by the create functions belong
 * to the caller, which releases them.
 */
#include "ui/KUViewClassRegistry.h"

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "support/UITestSupport.h"
#include "ui/KUWindow.h"

namespace {

class KUViewClassRegistryTest : public UITest {
protected:
    void warm() override {
        // The search path has to be set first, since the Shop view below looks its file up by
        // name.
        useSearchPaths({fixturePath("interfaces")});
        // The loader keeps the file in the property-list cache for the whole run.
        KUView shop("Shop");
        registerViewClass("KUWindow", viewClassCreator<KUWindow>);
    }
};

// Returns a dictionary the caller must release. A null className leaves the "class" key out
// entirely, which is a different case from a name nobody registered.
KFDictionary* viewDictionary(const char* className, const char* objectID) {
    KFDictionary* view = new KFDictionary();
    if (className) {
        view->setStringForKey(className, "class");
    }
    view->setStringForKey(objectID, "objectID");
    return view;
}

// Hands the caller's reference over to the array, so pass only a newly created object; one held by
// somebody else would be released once too often.
void addOwned(KFArray& array, KFObject* object) {
    array.addObject(object);
    object->release();
}

std::string subviewNames(const KUView* view) {
    std::string text;
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        text += (i ? "," : "") + textOf(static_cast<KUView*>(subviews.objectAtIndex(i))->name());
    }
    return text;
}

// Class and objectID of every view, depth first.
std::string treeOf(const KUView* view) {
    std::string text = textOf(view->className()) + ":" + textOf(view->name());
    const KFArray& subviews = view->subviews();
    // A leaf gets no parentheses, so nesting and order both show in the text: a root with two
    // children reads KUView:root(KUView:a,KUWindow:b).
    if (subviews.count() > 0) {
        text += "(";
        for (u32 i = 0; i < subviews.count(); i++) {
            text += (i ? "," : "") + treeOf(static_cast<KUView*>(subviews.objectAtIndex(i)));
        }
        text += ")";
    }
    return text;
}

TEST_F(KUViewClassRegistryTest, ANameWithoutExtensionLoadsItsInterfaceFile) {
    KUView shop("Shop");
    EXPECT_EQ(textOf(shop.className()), "KUView") << "the root's class is not consulted";
    EXPECT_EQ(textOf(shop.name()), "shop");
    EXPECT_EQ(shop.tag(), 7);
    EXPECT_EQ(shop.origin().x, 10.0f);
    EXPECT_EQ(shop.size().width, 240.0f);
    EXPECT_EQ(shop.alpha(), 0.5f);
    // Only direct children are listed, so shopRow, which sits inside shopList, is not expected
    // here.
    EXPECT_EQ(subviewNames(&shop), "shopList,shopFooter") << "subviews without a registered class are skipped";
    KUView* list = shop.viewWithObjectID("shopList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->autoresizingMask(), 18u);
    EXPECT_EQ(list->parent(), &shop);
    EXPECT_EQ(subviewNames(list), "shopRow");
    EXPECT_TRUE(shop.viewWithObjectID("shopFooter")->isHidden());
}

TEST_F(KUViewClassRegistryTest, AMissingOrUnreadableFileLeavesTheStartValues) {
    for (const char* name : {"NoSuchScreen", "", "/no/such/file.kinterface"}) {
        // The braces matter: with parentheses this line would declare a function taking a KFString
        // called name.
        KUView view{KFString(name)};
        EXPECT_EQ(view.subviews().count(), 0u) << name;
        EXPECT_EQ(view.alpha(), 1.0f) << name;
        EXPECT_TRUE(view.name().hasPrefix("view-")) << name;
    }
}

TEST_F(KUViewClassRegistryTest, AnArchivedTreeReloadsWithTheSameClassesAndNames) {
    KUWindow window(4, 5, 60, 70);
    window.setName("window");
    window.setTransform(matrixWithRotation(0.25f, 0, 0, 1));
    window.setBackgroundColor(0.5f, 0.25f, 0, 1);
    KUView* panel = new KUView(1, 2, 30, 20);
    panel->setName("panel");
    panel->setAutoresizingMask(0x2A);
    panel->setContentOffset(3, 4);
    panel->setUserInputEnabled(false);
    window.addSubview(panel);
    panel->release();
    // A registered class below a plain view shows that the class is looked up for nested views
    // too, not just for the root.
    KUWindow* nested = new KUWindow();
    nested->setName("nested");
    panel->addSubview(nested);
    nested->release();

    KFDictionary archive = window.archiveDictionary();
    KUView* copy = createViewFromDictionary(&archive);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(treeOf(copy), "KUWindow:window(KUView:panel(KUWindow:nested))");
    KUView* panelCopy = copy->viewWithObjectID("panel");
    EXPECT_EQ(panelCopy->autoresizingMask(), 0x2Au);
    EXPECT_EQ(panelCopy->contentOffset().y, 4.0f);
    EXPECT_FALSE(panelCopy->isUserInputEnabled());
    EXPECT_TRUE(matrixIsEqual(copy->transform(), window.transform()));
    EXPECT_EQ(copy->backgroundColor().g, 0.25f);
    copy->release();
}

TEST_F(KUViewClassRegistryTest, TheArchiveWritesEveryKeyAndSubviewsOnlyWhenThereAreSome) {
    KUView view;
    KFDictionary state = view.archiveDictionary();
    for (const char* key : {"class", "objectID", "tag", "anchor", "contentOffset", "contentMode", "blendMode", "origin",
                            "size", "transform", "autoresizingMask", "hidden", "alpha", "backgroundColor",
                            "foregroundColor", "isUserInputEnabled"}) {
        EXPECT_NE(state.objectForKey(key), nullptr) << key;
    }
    EXPECT_EQ(state.objectForKey("subviews"), nullptr);
    // The archive survives a trip through every property-list form.
    for (KFPropertyListFormat format : {KFPropertyListFormatXML, KFPropertyListFormatBinary, KFPropertyListFormatJSON}) {
        KFData* data = dataWithPropertyList(&state, format);
        ASSERT_NE(data, nullptr);
        KFDictionary* read = dictionaryWithPropertyListData(data);
        ASSERT_NE(read, nullptr);
        KUView* back = createViewFromDictionary(read);
        ASSERT_NE(back, nullptr) << format;
        // The view was never given a name, so this shows that the generated one travels in the
        // archive; a newly generated name would differ.
        EXPECT_EQ(textOf(back->name()), textOf(view.name()));
        EXPECT_TRUE(back->transform().isIdentity) << format;
        back->release();
        read->release();
        data->release();
    }
}

TEST_F(KUViewClassRegistryTest, SubviewsWithoutARegisteredClassAreSkippedAndTheirSiblingsKept) {
    KFDictionary* root = viewDictionary("KUView", "root");
    KFArray* subviews = new KFArray();
    addOwned(*subviews, viewDictionary("KUView", "a"));
    addOwned(*subviews, viewDictionary(nullptr, "noClass"));
    addOwned(*subviews, viewDictionary("KUNoSuchView", "unregistered"));
    KFDictionary* numbered = viewDictionary(nullptr, "numberedClass");
    // Here the key is present but holds a number, so the entry fails for its type and not for a
    // missing class.
    numbered->setIntForKey(3, "class");
    addOwned(*subviews, numbered);
    addOwned(*subviews, new KFString("not a dictionary"));
    addOwned(*subviews, viewDictionary("KUWindow", "b"));
    root->setObjectForKey(subviews, KFString("subviews"));
    subviews->release();
    KUView* view = createViewFromDictionary(root);
    ASSERT_NE(view, nullptr);
    // Four of the six entries drop out, each for its own reason, and a and b keep their order.
    EXPECT_EQ(treeOf(view), "KUView:root(KUView:a,KUWindow:b)");
    view->release();
    root->release();
}

TEST_F(KUViewClassRegistryTest, ValuesOfTheWrongTypeAreIgnored) {
    KFDictionary* state = viewDictionary("KUView", "odd");
    state->setStringForKey("wide", "size");
    state->setIntForKey(5, "origin");
    state->setStringForKey("0.5", "alpha");
    // Overwrites the "odd" set by viewDictionary(); a number is not taken as a name, so the view
    // keeps a generated one.
    state->setIntForKey(9, "objectID");
    // The child is a valid view description, so an empty subview list can only come from its being
    // stored without an array around it.
    KFDictionary* notAnArray = viewDictionary("KUView", "child");
    state->setObjectForKey(notAnArray, KFString("subviews"));
    notAnArray->release();
    KUView* view = createViewFromDictionary(state);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size().width, 0.0f);
    EXPECT_EQ(view->origin().x, 0.0f);
    EXPECT_EQ(view->alpha(), 0.5f) << "a number written as text still reads as a number";
    EXPECT_TRUE(view->name().hasPrefix("view-"));
    EXPECT_EQ(view->subviews().count(), 0u);
    view->release();
    state->release();
}

TEST_F(KUViewClassRegistryTest, AViewMadeFromOnlyItsClassHasEveryStartValue) {
    KFDictionary* state = new KFDictionary();
    state->setStringForKey("KUView", "class");
    KUView* view = createViewFromDictionary(state);
    KUView plain;
    KFDictionary made = view->stateDictionary();
    KFDictionary fresh = plain.stateDictionary();
    // Each view generates its own name, so the two dictionaries can match only once that entry is
    // gone from both.
    made.removeObjectForKey(KFString("objectID"));
    fresh.removeObjectForKey(KFString("objectID"));
    EXPECT_EQ(describe(made), describe(fresh));
    EXPECT_TRUE(view->name().hasPrefix("view-"));
    view->release();
    state->release();
    EXPECT_EQ(createViewFromDictionary(nullptr), nullptr);
    EXPECT_EQ(createViewOfClass(KFString(), nullptr), nullptr);
}

TEST_F(KUViewClassRegistryTest, RegisteringANameAgainReplacesItsCreator) {
    // The creator builds a class other than the name it is registered under, so className() tells
    // which creator ran: it reports the object's class, not the lookup name.
    registerViewClass("KUWindow", viewClassCreator<KUView>);
    KUView* view = createViewOfClass("KUWindow", nullptr);
    EXPECT_EQ(textOf(view->className()), "KUView");
    view->release();
    // Restores what warm() registered; without this the registry would go on building plain views
    // under the name KUWindow.
    registerViewClass("KUWindow", viewClassCreator<KUWindow>);
    view = createViewOfClass("KUWindow", nullptr);
    EXPECT_EQ(textOf(view->className()), "KUWindow");
    view->release();
}

} // namespace
