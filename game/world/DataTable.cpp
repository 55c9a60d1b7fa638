/*
 * Loads a property list, checks that its root is a dictionary and counts telltale keys to judge
 * which kind of table it is. The constructor settles whether the file is there and readable; a
 * reader then passes the number of records it recognised itself to refuseIfOfAnotherKind before it
 * relies on root(). Both checks end in refuse, which drops the root and reports the file. Lines
 * for the designer pass through firstTelling, whose set of printed lines is shared by all tables
 * and guarded by one mutex.
 */
#include "game/world/DataTable.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"

namespace {

// The keys that only one kind's records use: a key two kinds share ("name", "type", "status")
// tells nothing. A level table's records are its classes, known by their "level-<n>" keys; a
// tile set's table is one record, its root.
const char* const kItemKeys[] = {"attackPower",
                                 "defense",
                                 "magicDefense",
                                 "criticalRate",
                                 "strength",
                                 "vitality",
                                 "agility",
                                 "intelligence",
                                 "luck",
                                 "strongVersus",
                                 "weakVersus",
                                 "castSpellWhenUsed",
                                 "buyPrice",
                                 "sellPrice",
                                 "equippableBy",
                                 "attackSoundEffectNames",
                                 "defendSoundEffectNames",
                                 "recipes",
                                 "projectile",
                                 nullptr};
const char* const kSpellKeys[] = {
    "battleText",        "animation",        "power",       "magicCost",
    "affinity",          "attackMultiplier", "attackAll",   "counterAttackMultiplier",
    "counterAttackRate", "stealRate",        "captureRate", nullptr};
const char* const kRecipeKeys[] = {"recipeItemKeys", "count", nullptr};
const char* const kTileSetKeys[] = {"verticalScrollSpeed", "horizontalScrollSpeed", "tileProperties",
                                    nullptr};

// Null for KindLevels, which is recognised by a key prefix instead, and for a number that is no
// kind.
const char* const* keysOfKind(u32 kind) {
    switch (kind) {
    case DataTable::KindItems:
        return kItemKeys;
    case DataTable::KindSpells:
        return kSpellKeys;
    case DataTable::KindRecipes:
        return kRecipeKeys;
    case DataTable::KindTileSet:
        return kTileSetKeys;
    default:
        return nullptr;
    }
}

// One telltale key is enough. For KindLevels the record is a class, so its own keys are searched
// for the "level-" prefix.
bool holdsKeyOfKind(const KFDictionary* record, u32 kind) {
    if (kind == DataTable::KindLevels) {
        KFArray keys = record->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            if (keys.objectAtIndex(i)->description().hasPrefix("level-")) {
                return true;
            }
        }
        return false;
    }
    // The list pointer is tested before it is followed because keysOfKind may give null; the null
    // entry that closes each list ends the loop, so a new key must go before it.
    for (const char* const* key = keysOfKind(kind); key && *key; key++) {
        if (record->objectForKey(*key)) {
            return true;
        }
    }
    return false;
}

// Built on first use, so a table read during the start-up of other globals still finds a
// constructed mutex.
std::mutex& toldLock() {
    static std::mutex lock;
    return lock;
}

// Reached only with toldLock held; a new caller must take the lock first as well.
std::set<std::string>& toldLines() {
    static std::set<std::string> told;
    return told;
}

// Whether the line is new this run; tables are read on workers too (a map read ahead).
bool firstTelling(const std::string& line) {
    // The test and the insertion happen under one lock, so two workers that meet the same fault at
    // once cannot both print it.
    std::lock_guard<std::mutex> guard(toldLock());
    return toldLines().insert(line).second;
}

} // namespace

DataTable::DataTable(const KFString& path, u32 kind)
    : mPath(path), mKind(kind), mPresent(false), mRefused(false), mRoot(nullptr) {
    bool isDirectory = false;
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    mPresent = path.length() > 0 &&
               (fileSystem->fileExists(path, &isDirectory) || KFFileSystem::isResourceFile(path));
    if (!mPresent) {
        // A tile set may have no table of its own; the items, spells, recipes and levels are
        // the game's to have: one of those gone is named as a damaged one is.
        if (mKind != KindTileSet) {
            KFFileSystem::reportMissingResource(path);
        }
        // A missing file leaves the table neither present nor refused, with a null root.
        return;
    }
    // A folder at the path gives a null root without being parsed, so it counts as present and is
    // refused like a file that holds no dictionary.
    mRoot.resetAdopting(isDirectory ? nullptr : dictionaryWithPropertyListFile(path, true));
    if (!mRoot) {
        refuse();
    }
}

KFString DataTable::fileName() const {
    return mPath.lastComponentSeparatedByString("/");
}

bool DataTable::refuseIfOfAnotherKind(u32 ownRecords) {
    if (!mRoot) {
        // Without a root there is nothing to judge: true for a table refused earlier, false for a
        // missing one.
        return mRefused;
    }
    if (isOfKind(mRoot, mKind, ownRecords)) {
        return false;
    }
    // isOfKind has just failed, so some kind does have records here and the name printed is that
    // of a real kind. The root is examined before refuse lets go of it.
    u32 other = kindOfRecords(mRoot);
    std::string line = std::string(fileName().cString()) + " is not read: its records are those of " +
                       nameOfKind(other) + ", not of " + nameOfKind(mKind);
    if (firstTelling(line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    refuse();
    return true;
}

// From here root() is null, and this table no longer keeps alive a pointer that a reader took from
// it earlier.
void DataTable::refuse() {
    mRefused = true;
    mRoot.reset();
    // Named to the listeners, which tell the player once until the file changes.
    KFFileSystem::sharedFileSystem()->reportFailure(mPath, KFFileSystemErrorCorruptFile, false, 0, nullptr,
                                                    false);
}

void DataTable::tell(const KFString& key, const KFString& words) const {
    std::string line = std::string(fileName().cString()) + ": \"" + (key.cString() ? key.cString() : "") +
                       "\" " + (words.cString() ? words.cString() : "");
    // The full path is part of what is remembered but not of what is printed, so two files of the
    // same name in different folders are each told.
    if (firstTelling(mPath.cString() + std::string("\n") + line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void DataTable::leaveOut(const KFString& key, const char* why) const {
    tell(key, KFString::stringWithFormat("is left out: %s", why));
}

u32 DataTable::recordsOfKind(const KFDictionary* root, u32 kind) {
    if (!root) {
        return 0;
    }
    // A tile set's root is itself the one record, so the count is 0 or 1.
    if (kind == KindTileSet) {
        return holdsKeyOfKind(root, kind) ? 1 : 0;
    }
    u32 records = 0;
    KFArray keys = root->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFDictionary* record =
            dynamic_cast<const KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        // An entry that is not a dictionary fails the cast and is not counted: a root with two
        // dictionaries holding "buyPrice" and one plain string has 2 item records.
        records += record && holdsKeyOfKind(record, kind) ? 1 : 0;
    }
    return records;
}

bool DataTable::isOfKind(const KFDictionary* root, u32 kind, u32 ownRecords) {
    // One record of its own kind is enough, however many belong to others. With ownRecords 0, no
    // item keys and five spell records, an item table gives false; an empty root gives true,
    // because kindOfRecords finds no kind.
    return root && (ownRecords + recordsOfKind(root, kind) > 0 || kindOfRecords(root) == KindCount);
}

u32 DataTable::kindOfRecords(const KFDictionary* root) {
    u32 best = KindCount;
    u32 most = 0;
    for (u32 kind = 0; kind < KindCount; kind++) {
        u32 records = recordsOfKind(root, kind);
        // The comparison is strict, so on a tie the kind declared first wins: two item and two
        // spell records give KindItems. A kind with no records cannot replace the starting
        // KindCount.
        if (records > most) {
            best = kind;
            most = records;
        }
    }
    return best;
}

const char* DataTable::nameOfKind(u32 kind) {
    // Indexed by Kind, so the order must follow the enum and a new kind needs its name here.
    static const char* const names[] = {"an item table", "a spell table", "a recipe table", "a level table",
                                        "a tile set's table"};
    return kind < KindCount ? names[kind] : "no table";
}

void DataTable::forgetToldLines() {
    std::lock_guard<std::mutex> guard(toldLock());
    toldLines().clear();
}

KFString DataTable::className() const {
    return "DataTable";
}

DataTable::~DataTable() {}
