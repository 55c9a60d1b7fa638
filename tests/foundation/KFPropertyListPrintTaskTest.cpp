// A tree printed on a worker: the bytes are what the printer gives for the tree as it stood when
// the task started, whatever the caller changes or lets go of afterwards.
#include "foundation/KFPropertyListPrintTask.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/KFPropertyList.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

std::string textOfData(const KFData* data) {
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("<none>");
}

} // namespace

TEST(KFPropertyListPrintTask, PrintsTheTreeAsItStoodWhenTheTaskStarted) {
    const struct {
        const char* shape;
        u32 format;
    } cases[] = {{"JSON", KFPropertyListFormatJSON}, {"XML", KFPropertyListFormatXML}};
    for (const auto& c : cases) {
        KFDictionary* tree = static_cast<KFDictionary*>(
            dict({{"name", str("Harlo")}, {"steps", arr({integer(1), real(2.5), str("inn")})}}));
        Ref<KFData> expected(dataWithPropertyList(tree, c.format));
        ASSERT_NE(expected.get(), nullptr) << c.shape;
        Ref<KFPropertyListPrintTask> task(KFPropertyListPrintTask::startPrinting(tree, c.format));
        // The caller's tree changes and goes while the worker prints its own copy.
        tree->setStringForKey(KFString("Mira"), KFString("name"));
        tree->release();
        KFData* printed = task.get()->waitForPrintedData();
        ASSERT_NE(printed, nullptr) << c.shape;
        EXPECT_EQ(textOfData(printed), textOfData(expected.get())) << c.shape;
        EXPECT_TRUE(task.get()->isFinished());
    }
}

// A root with no printed form gives no bytes, and the task still ends.
TEST(KFPropertyListPrintTask, ATreeWithoutAPrintedFormGivesNoBytes) {
    Ref<KFPropertyListPrintTask> task(KFPropertyListPrintTask::startPrinting(nullptr, KFPropertyListFormatJSON));
    EXPECT_EQ(task.get()->waitForPrintedData(), nullptr);
    EXPECT_TRUE(task.get()->isFinished());
}

// A finished printing keeps its bytes alone: the private copy it printed (an object for each of
// the tree's) is let go on the worker, so a finished task held until its bytes are written holds
// no second image of the tree.
TEST(KFPropertyListPrintTask, AFinishedPrintingKeepsNoCopyOfTheTree) {
    KFArray* values = new KFArray();
    for (int i = 0; i < 200; i++)
        values->addObject(KFString::stringWithFormat("value %d", i));
    Ref<KFDictionary> tree(static_cast<KFDictionary*>(dict({{"values", values}})));
    u32 before = KFObject::liveObjectCount();
    Ref<KFPropertyListPrintTask> task(KFPropertyListPrintTask::startPrinting(tree.get(), KFPropertyListFormatJSON));
    ASSERT_NE(task.get()->waitForPrintedData(), nullptr);
    // The task, its bytes and its worker's own few objects.
    EXPECT_LE(KFObject::liveObjectCount(), before + 16) << "the copy of 202 objects is still alive";
}
