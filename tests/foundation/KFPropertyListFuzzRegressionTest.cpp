// Inputs that once broke a reader under the fuzzers (kept in fixtures/.../regressions/<target>/)
// go through the same checks as the fuzz targets: a tree that reads must write again, and
// what is written must read back.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFDataInputStream.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFXMLPropertyList.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// Returns names relative to the fixture folder, the form fixtureData takes. A folder that cannot
// be opened gives an empty list, and the order is whatever readdir yields.
std::vector<std::string> regressionInputs(const std::string& target) {
    std::vector<std::string> names;
    std::string folder = fixturePath("regressions/" + target);
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            // Leaves out "." and ".." along with hidden files.
            if (entry->d_name[0] != '.') {
                names.push_back("regressions/" + target + "/" + entry->d_name);
            }
        }
        closedir(directory);
    }
    return names;
}

// Pairs a fuzz target's folder with the reader and writer its inputs go through. Both functions
// return a reference that the caller owns.
struct Form {
    const char* target;
    KFObject* (*read)(const KFData*);
    KFData* (*write)(const KFObject*);
};

// Fits the stream reader to the signature in Form. The stream wants a non-const pointer, hence the
// cast.
KFObject* readIndex(const KFData* data) {
    KFDataInputStream stream(const_cast<KFData*>(data));
    return binaryPropertyListWithStream(&stream, true);
}

const Form kForms[] = {
    {"fuzzXMLPropertyList", xmlPropertyListWithData, xmlDataWithPropertyList},
    {"fuzzBinaryPropertyList", binaryPropertyListWithData, binaryDataWithPropertyList},
    {"fuzzJSONPropertyList", jsonPropertyListWithData, jsonDataWithPropertyList},
    {"fuzzBundleIndex", readIndex, binaryDataWithPropertyList},
};

} // namespace

TEST(KFPropertyListFuzzRegression, EveryKeptInputReadsAndRoundTrips) {
    u32 inputs = 0;
    for (const Form& form : kForms) {
        for (const std::string& name : regressionInputs(form.target)) {
            inputs++;
            Ref<KFData> data(fixtureData(name));
            Ref<KFObject> tree(form.read(data.get()));
            // Refusing an input is a valid outcome, because kept inputs may be malformed. Reaching
            // this line without a crash is then the whole check.
            if (!tree) {
                continue;
            }
            Ref<KFData> written(form.write(tree.get()));
            ASSERT_TRUE(written) << name;
            Ref<KFObject> again(form.read(written.get()));
            EXPECT_TRUE(again) << name;
        }
    }
    // Without this, a missing or empty fixture folder would let the test pass with nothing
    // checked.
    EXPECT_GT(inputs, 0u);
}
