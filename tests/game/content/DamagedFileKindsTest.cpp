// Every kind of file the game reads, taken from what its resource folder holds: a copy of a real
// file of that kind, cut short or replaced by a property list of another kind, is loaded the way
// the game loads it, and the player is told which file it was (the line on standard error that
// goes with the damaged-file alert, or the report to the file system's listeners that the
// application turns into that alert), instead of a black box, an undrawn hero or a font without
// letters. A kind the folder gains without a row here fails the sweep until it gets one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemListener.h"
#include "game/flow/MapTransitions.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "ui/KUViewController.h"

// Named: the test programs are built as unity sources, where another file's helpers share the
// anonymous namespace.
namespace damagedkinds {

std::string resourceFolder() {
    return std::string(KVX_SOURCE_DIR) + "/resources";
}

// Every file under the folder, by its path.
void listFiles(const std::string& folder, std::vector<std::string>* files) {
    *files = filesUnder(folder);
}

std::string extensionOf(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string stemOf(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// How the game reads a kind: the copy's file name (a new name, so that no cache holds it) and the
// folder it lies in, with the files it needs beside it.
struct Kind {
    const char* extension;
    // The real file copied, or null for the first of its kind.
    const char* sample;
    std::function<void(const std::string& copyName, const std::string& folder, const std::string& original)> load;
};

const char* const kCopyPrefix = "Damaged";

// An image font's page: copied whole beside its glyph table.
void copyPageBeside(const std::string& original, const std::string& folder, const std::string& pageName) {
    std::string page = original.substr(0, original.rfind('.')) + ".png";
    writeWholeFile(folder + "/" + pageName, readWholeFile(page));
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {"png", "Harlo.png",
         [](const std::string& copy, const std::string&, const std::string&) {
             KGTexture* texture = new KGTexture();
             texture->loadImageNamed(KFString(copy.c_str()));
             texture->release();
         }},
        {"ksprite", "Harlo.ksprite",
         [](const std::string& copy, const std::string&, const std::string&) {
             (new Sprite(KFString(stemOf(copy).c_str())))->release();
         }},
        // "<name>-<size>.kfi" and its page "<name>-<size>.png".
        {"kfi", "pixChicago-8.kfi",
         [](const std::string& copy, const std::string& folder, const std::string& original) {
             copyPageBeside(original, folder, stemOf(copy) + ".png");
             std::string stem = stemOf(copy);
             KGFont::fontNamed(KFString(stem.substr(0, stem.rfind('-')).c_str()), 8)->canDraw();
         }},
        // "<name>_<size>.xml" and its page "<name>_<size>.png".
        {"xml", "Pixel_16.xml",
         [](const std::string& copy, const std::string& folder, const std::string& original) {
             copyPageBeside(original, folder, stemOf(copy) + ".png");
             std::string stem = stemOf(copy);
             KGFont::fontNamed(KFString(stem.substr(0, stem.rfind('_')).c_str()), 16)->canDraw();
         }},
        {"ttf", "Noto Sans.ttf",
         [](const std::string& copy, const std::string&, const std::string&) {
             KGFont::fontNamed(KFString(stemOf(copy).c_str()), 12)->canDraw();
         }},
        {"kinterface", "Shop.kinterface",
         [](const std::string& copy, const std::string&, const std::string&) {
             KUViewController* screen = new KUViewController(KFString(copy.c_str()));
             KolvexApplication::screenLoads(screen);
             screen->release();
         }},
        // Maps open as the game opens them: a map that cannot is named and not opened.
        {"ktilemap", "DerwentVillage.ktilemap",
         [](const std::string& copy, const std::string&, const std::string&) {
             Map* map = new Map(KFString(copy.c_str()));
             MapTransitions::reportUnloadedMap(map, KFString(copy.c_str()));
             map->release();
         }},
        {"tmx", nullptr,
         [](const std::string& copy, const std::string&, const std::string&) {
             Map* map = new Map(KFString(copy.c_str()));
             MapTransitions::reportUnloadedMap(map, KFString(copy.c_str()));
             map->release();
         }},
    };
    return table;
}

// Kinds the sweep does not reach yet: each has a reader of its own, and the damaged-files run of
// the whole game covers the ones the road needs (the game data, the scripts, the key bindings).
const std::set<std::string> kNotSwept = {"plist", "lua", "ogg", "shader", "kbundle", "ini", "txt"};

// The damages: cut to a tenth of its length, and the bytes of a property list of another kind.
struct Damage {
    const char* name;
    std::function<std::string(const std::string& bytes)> apply;
};

// Hears what the file system's listeners hear (the application among them, which names the file
// to the player): the paths of the failures reported.
class ReportedPaths : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32, bool, KFDictionary*) override {
        paths += std::string(path.isNull() ? "" : path.cString()) + "\n";
    }
    std::string paths;
};

class DamagedFileKindsTest : public GameAppTest {
protected:
    // The folder first, then the paths the test found.
    void searchFirst(const std::string& folder) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        if (mBase.empty()) {
            KFArray paths = environment->searchPaths();
            for (u32 i = 0; i < paths.count(); i++) {
                mBase.push_back(static_cast<KFString*>(paths.objectAtIndex(i))->cString());
            }
        }
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(folder.c_str()));
        for (const std::string& path : mBase) {
            environment->addSearchPath(KFString(path.c_str()));
        }
    }
    std::vector<std::string> mBase;
};

TEST_F(DamagedFileKindsTest, EveryKindOfFileTheGameReadsNamesADamagedCopyOfItself) {
    std::vector<std::string> files;
    listFiles(resourceFolder(), &files);
    std::sort(files.begin(), files.end());
    std::map<std::string, std::vector<std::string>> byKind;
    for (const std::string& file : files) {
        byKind[extensionOf(file)].push_back(file);
    }
    ASSERT_GE(byKind.size(), 10u);
    for (const auto& entry : byKind) {
        bool swept = std::any_of(kinds().begin(), kinds().end(),
                                 [&](const Kind& kind) { return entry.first == kind.extension; });
        EXPECT_TRUE(swept || kNotSwept.count(entry.first)) << "no row for the kind \"" << entry.first << "\"";
    }
    std::string otherKind;
    for (const std::string& file : files) {
        if (nameOf(file) == "ItemLibrary.plist") {
            otherKind = readWholeFile(file);
        }
    }
    ASSERT_FALSE(otherKind.empty());
    const Damage damages[] = {
        {"cut to a tenth", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 10); }},
        {"a property list of another kind", [&](const std::string&) { return otherKind; }},
    };
    for (const Kind& kind : kinds()) {
        const std::vector<std::string>& ofKind = byKind[kind.extension];
        ASSERT_FALSE(ofKind.empty()) << kind.extension;
        std::string original = ofKind.front();
        for (const std::string& file : ofKind) {
            if (kind.sample && nameOf(file) == kind.sample) {
                original = file;
            }
        }
        for (const Damage& damage : damages) {
            SCOPED_TRACE(nameOf(original) + " " + damage.name);
            TemporaryFolder folder;
            std::string copy = std::string(kCopyPrefix) + damage.name[0] + nameOf(original);
            std::replace(copy.begin(), copy.end(), ' ', '_');
            if (kind.extension == std::string("ttf")) {
                // A family name is its file's name: spaces and all.
                copy = std::string(kCopyPrefix) + damage.name[0] + nameOf(original);
            }
            folder.write(copy, damage.apply(readWholeFile(original)));
            searchFirst(folder.path());
            ReportedPaths reported;
            KFFileSystem::sharedFileSystem()->addListener(&reported);
            testing::internal::CaptureStderr();
            kind.load(copy, folder.path(), original);
            std::string said = testing::internal::GetCapturedStderr() + reported.paths;
            KFFileSystem::sharedFileSystem()->removeListener(&reported);
            EXPECT_NE(said.find(copy), std::string::npos) << "nothing named the file: " << said;
        }
    }
}

} // namespace damagedkinds
