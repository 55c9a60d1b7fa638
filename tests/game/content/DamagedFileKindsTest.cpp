// Every kind of file the game reads, taken from what its resource folder holds: a copy of a real
// file of that kind, cut short or replaced by a property list of another kind, is loaded the way
// the game loads it, and the player is told which file it was (the line on standard error that
// goes with the damaged-file alert, or the report to the file system's listeners that the
// application turns into that alert), instead of a black box, an undrawn hero or a font without
// letters. A kind the folder gains without a row here fails the sweep until it gets one. Every
// row then plays on in a game started from the title: the alert answered, the game continued
// from its save, an arrow moves the hero, and a save written then holds all the one before held.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <lua.hpp>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/input/PlatformInputBridge.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFLineFile.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameWorldScripts.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "render/KCShader.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/HandTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"
#include "ui/KUInputActions.h"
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
    // Whose bytes make "another file's bytes" for this kind: a property list of another kind
    // unless told (a table's other kind is a picture, a text's a binary file).
    const char* otherKind = "ItemLibrary.plist";
    // The copy keeps the shipped name (the engine knows its shaders by name).
    bool keepsName = false;
    // For a text: whether bytes cut short still read as a whole file of the kind (every line
    // ended, a script that compiles); nothing can tell such a cut from a shorter file.
    std::function<bool(const std::string& bytes)> cutReadsWhole = nullptr;
    // Why the game does without a file of the kind that is gone (what stands in), or null when
    // it needs it.
    const char* standsInWhenGone = nullptr;
};

bool endsWithALine(const std::string& bytes) {
    return !bytes.empty() && bytes.back() == '\n';
}

bool compilesAsLua(const std::string& bytes) {
    lua_State* state = luaL_newstate();
    bool compiles = luaL_loadbuffer(state, bytes.data(), bytes.size(), "cut") == 0;
    lua_close(state);
    return compiles;
}

// The resource's path as the game finds it.
KFString found(const std::string& name) {
    return KFEnvironment::sharedEnvironment()->pathForResource(KFString(name.c_str()));
}

const char* const kCopyPrefix = "Damaged";

// An image font's page: copied whole beside its glyph table.
void copyPageBeside(const std::string& original, const std::string& folder, const std::string& pageName) {
    std::string page = original.substr(0, original.rfind('.')) + ".png";
    writeWholeFile(folder + "/" + pageName, readWholeFile(page));
}

// The shipped key table read as a player's first start reads it: no table stored in the
// settings, the input's tables read anew.
void readShippedKeyTable() {
    KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
    resetInputState();
    loadActionKeyMappings();
}

// A data table read from the copy and put in the place of the game's own.
template <class Library> void readAsShared(const std::string& copy) {
    Library* library = new Library(found(copy));
    Library::setSharedLibrary(library);
    library->release();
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
         },
         "ItemLibrary.plist", false, nullptr, "the fallback family draws the text of a family without files"},
        // "<name>_<size>.xml" and its page "<name>_<size>.png".
        {"xml", "Pixel_16.xml",
         [](const std::string& copy, const std::string& folder, const std::string& original) {
             copyPageBeside(original, folder, stemOf(copy) + ".png");
             std::string stem = stemOf(copy);
             KGFont::fontNamed(KFString(stem.substr(0, stem.rfind('_')).c_str()), 16)->canDraw();
         },
         "ItemLibrary.plist", false, nullptr, "the fallback family draws the text of a family without files"},
        {"ttf", "Noto Sans.ttf",
         [](const std::string& copy, const std::string&, const std::string&) {
             KGFont::fontNamed(KFString(stemOf(copy).c_str()), 12)->canDraw();
         },
         "ItemLibrary.plist", false, nullptr, "the fallback family draws the text of a family without files"},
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
        // The data tables, read as the game reads them and put where it keeps them: the items
        // and spells a continued save names are looked up there.
        {"plist", "ItemLibrary.plist",
         [](const std::string& copy, const std::string&, const std::string&) { readAsShared<ItemLibrary>(copy); },
         "Harlo.png"},
        {"plist", "SpellLibrary.plist",
         [](const std::string& copy, const std::string&, const std::string&) { readAsShared<SpellLibrary>(copy); },
         "Harlo.png"},
        // The shipped key table, known by its name, read at a first start: the keys the rows
        // press afterwards are the ones it gave.
        {"plist", "KUResponderDefaultActionKeyMappings.plist",
         [](const std::string&, const std::string&, const std::string&) { readShippedKeyTable(); }, "Harlo.png",
         true},
        // Scripts, run as a map's script is.
        {"lua", "Common.lua",
         [](const std::string& copy, const std::string&, const std::string&) {
             GameWorldScripts::registerShared();
             ScriptHandler::loadScript(KFString(copy.c_str()));
             ScriptHandler::closeLuaState();
         },
         "ItemLibrary.plist", false, compilesAsLua, "\"Common.lua\" runs for a map without a script of its own"},
        // Music and sounds, decoded as a sound is.
        {"ogg", "Village.ogg",
         [](const std::string& copy, const std::string&, const std::string&) {
             AudioEngine::sharedEngine()->loadSound(KFString(copy.c_str()));
             AudioEngine::sharedEngine()->unloadSound(KFString(copy.c_str()));
         }},
        // A shader is known by its name: the copy stands in front of the shipped one.
        {"shader", "kvx_0011_f.shader",
         [](const std::string& copy, const std::string&, const std::string&) {
             KCShader* shader = KCShader::loadShader(KFString(copy.substr(0, 8).c_str()), 0x11);
             if (shader) {
                 shader->release();
             }
         },
         "Harlo.png", true, nullptr, "the engine builds its own source of a shader it ships"},
        {"kbundle", "bundleMain.kbundle",
         [](const std::string& copy, const std::string&, const std::string&) {
             BundleFileSystem* bundle = BundleFileSystem::fileSystemWithPath(found(copy), nullptr);
             if (bundle) {
                 bundle->release();
             }
         },
         "ItemLibrary.plist", false, nullptr, "the resource folders serve the files without it"},
        {"ini", "GameController.ini",
         [](const std::string& copy, const std::string&, const std::string&) {
             addGameControllerMappingsFromFile(found(copy));
         },
         "Harlo.png", false, endsWithALine, "a controller table that is gone adds no mappings"},
        // The credits, read as their screen reads them.
        {"txt", "credits.txt",
         [](const std::string& copy, const std::string&, const std::string&) {
             KFString* text = KFLineFile::textOfFile(found(copy));
             if (text) {
                 text->release();
             }
         },
         "Harlo.png", false, endsWithALine},
    };
    return table;
}

// The damages a player's disk shows: cut at several lengths, another file's bytes, emptied, a
// folder in its place, unreadable.
struct Damage {
    const char* name;
    bool cut;
    // The damaged bytes from the shipped ones and the other kind's; null for a damage that is
    // no bytes (made by `make` at the copy's path).
    std::function<std::string(const std::string& bytes, const std::string& other)> apply;
    std::function<void(const std::string& path)> make;
    // Made unreadable while it is loaded.
    bool unreadable;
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

// The value under a key of a dictionary, if it is of the type; null otherwise.
template <class T> T* valueOf(const KFObject* container, const char* key, u32 type) {
    const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(container);
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == type ? static_cast<T*>(value) : nullptr;
}

KFDictionary* dictionaryAt(const KFObject* container, const char* key) {
    return valueOf<KFDictionary>(container, key, KFObjectTypeDictionary);
}

KFArray* arrayAt(const KFObject* container, const char* key) {
    return valueOf<KFArray>(container, key, KFObjectTypeArray);
}

std::string textAt(const KFObject* container, const char* key) {
    KFObject* value = valueOf<KFObject>(container, key, KFObjectTypeString);
    return value ? describe(*value) : std::string();
}

// What a save holds that the player made, a line each: items carried and worn, members, each
// member's spells, quest steps and game variables (the play time by its name alone: it grows
// with every save).
std::set<std::string> holdingsOf(const std::string& bytes) {
    std::set<std::string> held;
    KFData data(bytes.data(), u32(bytes.size()));
    KFDictionary* save = dictionaryWithPropertyListData(&data);
    KFDictionary* party = dictionaryAt(save, "party");
    KFArray* items = arrayAt(dictionaryAt(party, "inventory"), "items");
    for (u32 i = 0; items && i < items->count(); i++) {
        held.insert("item " + textAt(items->objectAtIndex(i), "item"));
    }
    KFDictionary* members = dictionaryAt(party, "allCombatants");
    KFArray names = members ? members->allKeys() : KFArray();
    for (u32 i = 0; i < names.count(); i++) {
        std::string name = describe(*names.objectAtIndex(i));
        KFObject* member = members->objectForKey(names.objectAtIndex(i));
        held.insert("member " + name);
        KFArray* spells = arrayAt(member, "spells");
        for (u32 j = 0; spells && j < spells->count(); j++) {
            held.insert("spell of " + name + " " + describe(*spells->objectAtIndex(j)));
        }
        for (const char* slot : {"weapon", "armor", "shield", "helmet"}) {
            std::string worn = textAt(member, slot);
            if (!worn.empty()) {
                held.insert(std::string(slot) + " of " + name + " " + worn);
            }
        }
    }
    KFArray* quests = arrayAt(save, "quests");
    for (u32 i = 0; quests && i < quests->count(); i++) {
        KFArray* steps = arrayAt(quests->objectAtIndex(i), "steps");
        for (u32 j = 0; steps && j < steps->count(); j++) {
            held.insert("quest step " + textAt(quests->objectAtIndex(i), "title") + ": " +
                        describe(*steps->objectAtIndex(j)));
        }
    }
    KFDictionary* variables = dictionaryAt(save, "gameVariables");
    KFArray keys = variables ? variables->allKeys() : KFArray();
    for (u32 i = 0; i < keys.count(); i++) {
        std::string key = describe(*keys.objectAtIndex(i));
        held.insert("variable " + key +
                    (key == "playTime" ? "" : " = " + describe(*variables->objectForKey(keys.objectAtIndex(i)))));
    }
    if (save) {
        save->release();
    }
    return held;
}

class DamagedFileKindsTest : public PlayedGameTest {
protected:
    // A new game started from the title on the keyboard, given things by the game's own script
    // functions, and saved: what every row's save afterwards must still hold.
    void startPlayedGame() {
        startNewGame(mHand);
        ASSERT_FALSE(HasFatalFailure());
        ScriptHandler scripts(nullptr);
        ASSERT_TRUE(scripts.runScript(KFString("giveItem('potion') giveItem('sword') "
                                               "addQuestStep('The lost ring', 'Ask the miller.') "
                                               "setValueForKey(7, 'damagedFileRows')"),
                                      nullptr));
        mBeforeBytes = savedNow();
        mBefore = holdingsOf(mBeforeBytes);
        for (const char* held : {"item potion", "item sword", "member Harlo", "quest step The lost ring: Ask the miller.",
                                 "variable damagedFileRows = 7"}) {
            ASSERT_EQ(mBefore.count(held), 1u) << held << " is not in the save the rows start from";
        }
    }

    static std::string autosavePath() { return textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1))); }

    // The game's automatic save, written now and landed: its bytes on the disk.
    static std::string savedNow() {
        game()->saveKeeper()->autosave(nullptr);
        SaveManager::sharedManager()->finishPendingSaves();
        return readWholeFile(autosavePath());
    }

    // Steps until the condition holds, at most the given count: the game's own update without
    // a drawing, which the rows do not look at.
    bool stepsUntil(const std::function<bool()>& holds, int most) {
        for (int i = 0; i < most && !holds(); i++) {
            step(1);
        }
        return holds();
    }

    // An arrow held a moment moves the hero (a wall may stand on one side, not on all four).
    bool keyMovesTheHero() {
        for (SDL_Keycode key : {SDLK_RIGHT, SDLK_LEFT, SDLK_DOWN, SDLK_UP}) {
            KFVector3 from = game()->mapActors()->playerActor()->location();
            keytest::sendKey(SDL_KEYDOWN, key);
            step(20);
            keytest::sendKey(SDL_KEYUP, key);
            step(20);
            KFVector3 to = game()->mapActors()->playerActor()->location();
            if (to.x != from.x || to.y != from.y) {
                return true;
            }
        }
        return false;
    }

    // After a damaged file was read: its alert answered with the cancel key, the game continues
    // from the save on the disk (its map opened again, as Continue opens it), an arrow moves the
    // hero, and a save written then holds everything the one before the damage held (written
    // again, or refused with words and the old one kept).
    void playsOnAndSavesWhole() {
        KUWindow* window = mApplication->mainWindow();
        for (int i = 0; i < 6 && window->alertView(); i++) {
            mHand.press(handtest::Press::Cancel);
            step(30);
        }
        EXPECT_EQ(window->alertView(), nullptr) << "the cancel key left the alert up";
        std::string stored = readWholeFile(autosavePath());
        KFData data(stored.data(), u32(stored.size()));
        KFDictionary* save = dictionaryWithPropertyListData(&data);
        ASSERT_NE(save, nullptr) << "the save on the disk does not read";
        game()->saveKeeper()->loadSaveData(save, nullptr);
        save->release();
        ASSERT_TRUE(stepsUntil(onMap, 240)) << "the saved map did not come back to take the keys";
        EXPECT_TRUE(keyMovesTheHero()) << "no arrow moved the hero";
        std::set<std::string> after = holdingsOf(savedNow());
        std::string lost;
        for (const std::string& held : mBefore) {
            lost += after.count(held) ? "" : held + "; ";
        }
        EXPECT_EQ(lost, "") << "the save afterwards lost what the one before held";
    }

    // The search paths the test found, the tables a row put in the game made again from the
    // shipped files (the item and spell tables, and the keys of a player with no table stored),
    // and the save the rows start from on the disk: each row walks from the same place.
    void putBackTheShippedFiles() {
        ASSERT_TRUE(writeWholeFile(autosavePath(), mBeforeBytes));
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (const std::string& path : mBase) {
            environment->addSearchPath(KFString(path.c_str()));
        }
        ItemLibrary::setSharedLibrary(nullptr);
        SpellLibrary::setSharedLibrary(nullptr);
        readShippedKeyTable();
    }

    handtest::KeyboardHand mHand;
    // The save the rows start from, and what it holds.
    std::string mBeforeBytes;
    std::set<std::string> mBefore;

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

// A load that names the copy: the paths the listeners heard and the lines on standard error.
std::string loadAndHear(const Kind& kind, const std::string& copy, const std::string& folder,
                        const std::string& original) {
    ReportedPaths reported;
    KFFileSystem::sharedFileSystem()->addListener(&reported);
    testing::internal::CaptureStderr();
    kind.load(copy, folder, original);
    std::string said = testing::internal::GetCapturedStderr() + reported.paths;
    KFFileSystem::sharedFileSystem()->removeListener(&reported);
    return said;
}

// The resource folder's files by kind (their extension) and by name.
struct ResourceFiles {
    std::map<std::string, std::vector<std::string>> byKind;
    std::map<std::string, std::string> byName;
};

ResourceFiles resourceFiles() {
    std::vector<std::string> files;
    listFiles(resourceFolder(), &files);
    std::sort(files.begin(), files.end());
    ResourceFiles found;
    for (const std::string& file : files) {
        found.byKind[extensionOf(file)].push_back(file);
        found.byName[nameOf(file)] = file;
    }
    return found;
}

// The real file a kind's row copies: its sample, else the first of its kind.
std::string sampleOf(const Kind& kind, const std::vector<std::string>& ofKind) {
    std::string original = ofKind.empty() ? std::string() : ofKind.front();
    for (const std::string& file : ofKind) {
        if (kind.sample && nameOf(file) == kind.sample) {
            original = file;
        }
    }
    return original;
}

// The copy's name: the original's behind a tag of the row, so that no cache holds it.
std::string copyNameOf(const Kind& kind, const std::string& original, const std::string& tag) {
    if (kind.keepsName) {
        return nameOf(original);
    }
    std::string copy = tag + nameOf(original);
    // A family name is its file's name: spaces and all.
    if (kind.extension != std::string("ttf")) {
        std::replace(copy.begin(), copy.end(), ' ', '_');
    }
    return copy;
}

TEST_F(DamagedFileKindsTest, EveryKindOfFileTheGameReadsNamesADamagedCopyOfItselfOnce) {
    ResourceFiles resources = resourceFiles();
    std::map<std::string, std::vector<std::string>>& byKind = resources.byKind;
    std::map<std::string, std::string>& byName = resources.byName;
    ASSERT_GE(byKind.size(), 10u);
    for (const auto& entry : byKind) {
        bool swept = std::any_of(kinds().begin(), kinds().end(),
                                 [&](const Kind& kind) { return entry.first == kind.extension; });
        EXPECT_TRUE(swept) << "no row for the kind \"" << entry.first << "\"";
    }
    const Damage damages[] = {
        {"cut to a tenth", true,
         [](const std::string& bytes, const std::string&) { return bytes.substr(0, bytes.size() / 10); }, nullptr, false},
        {"half", true, [](const std::string& bytes, const std::string&) { return bytes.substr(0, bytes.size() / 2); },
         nullptr, false},
        {"nine tenths", true,
         [](const std::string& bytes, const std::string&) { return bytes.substr(0, bytes.size() * 9 / 10); }, nullptr,
         false},
        {"a property list of another kind", false, [](const std::string&, const std::string& other) { return other; },
         nullptr, false},
        {"emptied", false, [](const std::string&, const std::string&) { return std::string(); }, nullptr, false},
        {"folder in its place", false, nullptr,
         [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, false},
        {"unreadable", false, [](const std::string& bytes, const std::string&) { return bytes; }, nullptr, true},
    };
    startPlayedGame();
    ASSERT_FALSE(HasFatalFailure());
    for (const Kind& kind : kinds()) {
        const std::vector<std::string>& ofKind = byKind[kind.extension];
        ASSERT_FALSE(ofKind.empty()) << kind.extension;
        std::string original = sampleOf(kind, ofKind);
        ASSERT_EQ(byName.count(kind.otherKind), 1u) << kind.otherKind;
        std::string otherKind = readWholeFile(byName[kind.otherKind]);
        for (const Damage& damage : damages) {
            SCOPED_TRACE(nameOf(original) + " " + damage.name);
            TemporaryFolder folder;
            std::string copy = copyNameOf(kind, original, std::string(kCopyPrefix) + damage.name[0] + damage.name[1]);
            std::string damaged;
            if (damage.apply) {
                damaged = damage.apply(readWholeFile(original), otherKind);
                folder.write(copy, damaged);
            } else {
                damage.make(folder.file(copy));
            }
            searchFirst(folder.path());
            std::string said;
            std::string again;
            {
                std::unique_ptr<UnreadablePath> refused(damage.unreadable ? new UnreadablePath(folder.file(copy)) : nullptr);
                said = loadAndHear(kind, copy, folder.path(), original);
                // Asked for again (the next frame, the next screen): not named again.
                again = loadAndHear(kind, copy, folder.path(), original);
            }
            bool tellable = !(damage.cut && kind.cutReadsWhole && kind.cutReadsWhole(damaged));
            if (tellable) {
                EXPECT_NE(said.find(copy), std::string::npos) << "nothing named the file: " << said;
            }
            EXPECT_EQ(again.find(copy), std::string::npos) << "named again: " << again;
            playsOnAndSavesWhole();
            putBackTheShippedFiles();
        }
    }
}

} // namespace damagedkinds

namespace damagedkinds {

// A map's tile-set table replaced by another data table that still reads would open the map
// with no walls, doors or battle ground: the map is not opened and the table is named once,
// however often the map is asked for. The shipped maps and the tables their tile sets name are
// read from the folder.
TEST_F(DamagedFileKindsTest, AMapWhoseTileSetTableIsAnotherDataTableIsNotOpenedAndTheTableNamedOnce) {
    std::vector<std::string> files;
    listFiles(resourceFolder(), &files);
    std::vector<std::string> others = {"ItemLibrary.plist", "Levels.plist", "SpellLibrary.plist"};
    int maps = 0;
    for (const std::string& file : files) {
        if (extensionOf(file) != "ktilemap") {
            continue;
        }
        TileMap* tiles = Map::tileMapIfLoads(KFString(nameOf(file).c_str()));
        ASSERT_TRUE(tiles) << file;
        KFRef<KFArray> sets = tiles->tileSets();
        std::string table;
        for (u32 i = 0; i < sets->count() && table.empty(); i++) {
            KFString image = static_cast<TileSet*>(sets->objectAtIndex(i))->image();
            std::string candidate = stemOf(image.cString()) + ".plist";
            table = found(candidate).isNull() ? "" : candidate;
        }
        tiles->release();
        ASSERT_FALSE(table.empty()) << file << " names no tile-set table";
        std::string other = others[maps++ % others.size()];
        SCOPED_TRACE(nameOf(file) + " with " + table + " replaced by " + other);
        TemporaryFolder folder;
        std::string path = folder.write(table, readWholeFile(resourceFolder() + "/game/" + other));
        searchFirst(folder.path());
        ReportedPaths reported;
        KFFileSystem::sharedFileSystem()->addListener(&reported);
        testing::internal::CaptureStderr();
        for (int asked = 0; asked < 3; asked++) {
            Map* map = new Map(KFString(nameOf(file).c_str()));
            EXPECT_TRUE(MapTransitions::reportUnloadedMap(map, KFString(nameOf(file).c_str())));
            map->release();
        }
        std::string said = testing::internal::GetCapturedStderr();
        KFFileSystem::sharedFileSystem()->removeListener(&reported);
        // Once to the listeners, and once on the line that goes with the application's alert.
        EXPECT_EQ(reported.paths, path + "\n");
        std::string line = "the game file \"" + table + "\" is damaged";
        size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
    }
    EXPECT_GE(maps, 3);
}

} // namespace damagedkinds

namespace damagedkinds {

// Damage that comes while the game runs: a file of every kind the folder holds read whole once
// (at start, a screen ago), then damaged on the disk before the game reads its kind again (the
// next map, battle, menu or piece of music). What the game holds may serve on without a read;
// a read of the damaged file names it, and only once.
TEST_F(DamagedFileKindsTest, EveryKindDamagedAfterItWasReadIsNamedOnceWhenReadAgain) {
    ResourceFiles resources = resourceFiles();
    struct LateDamage {
        const char* name;
        bool cut;
        // Damages the file at the path, whose whole bytes and the other kind's are given.
        std::function<std::string(const std::string& path, const std::string& bytes, const std::string& other)> apply;
        bool unreadable;
    };
    auto rewrite = [](const std::string& path, const std::string& bytes) {
        writeWholeFile(path, bytes);
        return bytes;
    };
    const LateDamage damages[] = {
        {"half", true,
         [&](const std::string& path, const std::string& bytes, const std::string&) {
             return rewrite(path, bytes.substr(0, bytes.size() / 2));
         },
         false},
        {"another file's bytes", false,
         [&](const std::string& path, const std::string&, const std::string& other) { return rewrite(path, other); },
         false},
        {"emptied", false,
         [&](const std::string& path, const std::string&, const std::string&) { return rewrite(path, ""); }, false},
        {"folder in its place", false,
         [](const std::string& path, const std::string&, const std::string&) {
             EXPECT_EQ(unlink(path.c_str()), 0);
             EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
             return std::string();
         },
         false},
        {"unreadable", false, [](const std::string&, const std::string& bytes, const std::string&) { return bytes; },
         true},
    };
    startPlayedGame();
    ASSERT_FALSE(HasFatalFailure());
    for (const Kind& kind : kinds()) {
        std::string original = sampleOf(kind, resources.byKind[kind.extension]);
        ASSERT_FALSE(original.empty()) << kind.extension;
        std::string whole = readWholeFile(original);
        std::string other = readWholeFile(resources.byName[kind.otherKind]);
        for (const LateDamage& damage : damages) {
            SCOPED_TRACE(nameOf(original) + " " + damage.name + " after it was read");
            TemporaryFolder folder;
            std::string copy = copyNameOf(kind, original, std::string("Late") + damage.name[0] + damage.name[1]);
            folder.write(copy, whole);
            searchFirst(folder.path());
            EXPECT_EQ(loadAndHear(kind, copy, folder.path(), original).find(copy), std::string::npos)
                << "the whole file was named";
            std::string damaged = damage.apply(folder.file(copy), whole, other);
            u64 reads = KFFileSystem::performedReadCount();
            std::string said;
            std::string again;
            {
                std::unique_ptr<UnreadablePath> refused(damage.unreadable ? new UnreadablePath(folder.file(copy)) : nullptr);
                said = loadAndHear(kind, copy, folder.path(), original);
                again = loadAndHear(kind, copy, folder.path(), original);
            }
            bool read = KFFileSystem::performedReadCount() > reads;
            bool tellable = !(damage.cut && kind.cutReadsWhole && kind.cutReadsWhole(damaged));
            if (read && tellable) {
                EXPECT_NE(said.find(copy), std::string::npos) << "read again and not named: " << said;
            }
            EXPECT_EQ(again.find(copy), std::string::npos) << "named again: " << again;
            playsOnAndSavesWhole();
            putBackTheShippedFiles();
        }
    }
}

} // namespace damagedkinds

namespace damagedkinds {

// A file of every kind the game reads that is not there to read: gone, a link to itself, a link
// to nowhere. One the game needs would leave a black box, an undrawn hero, a silent piece or a
// map with nothing on it all game: it is named as a damaged file is, once, however often it is
// asked for again. A link is a file the folders list, so it is named whatever its kind; a kind
// whose file may be absent (something else stands in) stays silent when it is gone. The kinds
// are the sweep's: a new kind is covered here too.
TEST_F(DamagedFileKindsTest, EveryKindOfFileThatIsNotThereToReadIsNamedOnce) {
    struct Unreachable {
        const char* name;
        // The copy's tag: unique per row, so that no row meets another's remembered failure.
        const char* tag;
        // Makes the copy at its path (the copy's name given), or leaves nothing there.
        std::function<void(const std::string& path, const std::string& name)> make;
        bool gone;
    };
    const Unreachable damages[] = {
        {"missing", "Gone", [](const std::string&, const std::string&) {}, true},
        {"a link to itself", "Loop",
         [](const std::string& path, const std::string& name) { ASSERT_EQ(symlink(name.c_str(), path.c_str()), 0); },
         false},
        {"a link to nowhere", "Dangling",
         [](const std::string& path, const std::string& name) {
             ASSERT_EQ(symlink(("nowhere-" + name).c_str(), path.c_str()), 0);
         },
         false},
    };
    ResourceFiles resources = resourceFiles();
    startPlayedGame();
    ASSERT_FALSE(HasFatalFailure());
    for (const Kind& kind : kinds()) {
        std::string original = sampleOf(kind, resources.byKind[kind.extension]);
        ASSERT_FALSE(original.empty()) << kind.extension;
        for (const Unreachable& damage : damages) {
            SCOPED_TRACE(nameOf(original) + " " + damage.name);
            TemporaryFolder folder;
            folder.write("notes.txt", "x");
            std::string copy = copyNameOf(kind, original, std::string("Unreached") + damage.tag);
            damage.make(folder.file(copy), copy);
            // A file known by its name is gone only when no folder holds it: the folder alone
            // is searched while it is asked for.
            bool hidesShipped = damage.gone && kind.keepsName;
            if (hidesShipped) {
                KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
                KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
            } else {
                searchFirst(folder.path());
            }
            std::string said = loadAndHear(kind, copy, folder.path(), original);
            std::string again = loadAndHear(kind, copy, folder.path(), original);
            if (hidesShipped) {
                searchFirst(folder.path());
            }
            if (damage.gone && kind.standsInWhenGone) {
                EXPECT_EQ(said.find(copy), std::string::npos)
                    << "named, though " << kind.standsInWhenGone << ": " << said;
            } else {
                EXPECT_NE(said.find("the game file \"" + copy + "\" is damaged"), std::string::npos)
                    << "nothing named the file: " << said;
            }
            EXPECT_EQ(again.find(copy), std::string::npos) << "named again: " << again;
            playsOnAndSavesWhole();
            putBackTheShippedFiles();
        }
    }
}

} // namespace damagedkinds

namespace damagedkinds {

// The files the game falls back on when another is gone: the script of every map without its
// own, and the family of every font without files. With one of them gone too, no map's people
// would do anything, or no text would be drawn: each is named once, as a damaged file is.
TEST_F(DamagedFileKindsTest, AFileTheGameFallsBackOnIsNamedOnceWhenItIsGone) {
    struct FallBack {
        const char* name;
        // Asks for something that falls back on the file.
        std::function<void()> load;
    };
    // The family first: an alert made while the folder alone is searched takes fonts too.
    const FallBack fallBacks[] = {
        {"Noto Sans.ttf", [] { KGFont::fontNamed(KFString("FamilyWithoutFiles"), 11)->canDraw(); }},
        {"Common.lua",
         [] {
             GameWorldScripts::registerShared();
             ScriptHandler::loadScript(KFString("MapWithoutAScript.lua"));
             ScriptHandler::closeLuaState();
         }},
    };
    startPlayedGame();
    ASSERT_FALSE(HasFatalFailure());
    for (const FallBack& fallBack : fallBacks) {
        SCOPED_TRACE(fallBack.name);
        TemporaryFolder folder;
        folder.write("notes.txt", "x");
        searchFirst(folder.path());
        // The folder alone is searched while it is asked for: the shipped file is not found.
        KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
        Kind asked{"", nullptr, [&](const std::string&, const std::string&, const std::string&) { fallBack.load(); }};
        std::string said = loadAndHear(asked, "", folder.path(), "");
        std::string again = loadAndHear(asked, "", folder.path(), "");
        searchFirst(folder.path());
        EXPECT_NE(said.find(std::string("the game file \"") + fallBack.name + "\" is damaged"), std::string::npos)
            << "nothing named the file: " << said;
        EXPECT_EQ(again.find(fallBack.name), std::string::npos) << "named again: " << again;
        // An alert made while the folder alone was searched lacked its own pictures, each named
        // too: those alerts are answered first.
        for (int i = 0; i < 40 && mApplication->mainWindow()->alertView(); i++) {
            mHand.press(handtest::Press::Cancel);
            step(30);
        }
        playsOnAndSavesWhole();
        putBackTheShippedFiles();
    }
}

} // namespace damagedkinds
