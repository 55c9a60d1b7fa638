#pragma once
// Helpers for the world tests: the tile-map fixtures (tests/fixtures/world, made by the script
// beside them) findable by name, owning references, and a drawing context, since tile sets
// measure their images through textures.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "support/FontTestSupport.h"
#include "support/GLTestContext.h"

namespace worldtest {

inline std::string fixtureFolder() {
    return std::string(KVX_FIXTURE_DIR) + "/world";
}

inline KFString fixture(const std::string& name) {
    return KFString((fixtureFolder() + "/" + name).c_str());
}

// Owns one reference and releases it at the end of the scope.
template <class T> class Owned {
public:
    explicit Owned(T* object = nullptr) : mObject(object) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (mObject)
            mObject->release();
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }

private:
    T* mObject;
};

inline std::string text(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string();
}

// Every world test can name the fixtures' images and ".plist" files as resources.
class WorldTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        addSearchPathIfMissing(fixtureFolder());
    }
};

} // namespace worldtest
