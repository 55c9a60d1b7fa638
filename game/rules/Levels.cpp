#include "game/rules/Levels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/rules/Combatant.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/DataTable.h"

namespace {

const u32 kNoSuchLevel = 0x7fffffff;
KFDictionary* gLevelsCache = nullptr;
KFString* gLevelsFile = nullptr;

KFString levelsFilePath() {
    if (gLevelsFile && gLevelsFile->length() > 0) {
        return *gLevelsFile;
    }
    return KFEnvironment::sharedEnvironment()->pathForResource("Levels.plist");
}

// Names the keys of a class that no level is asked by ("level-07", "name"): a designer's typo
// would otherwise leave a level unreachable without a word.
void tellUnreadKeys(const DataTable& file, const KFString& classKey, const KFDictionary* table);

void fillLevelsCache() {
    KFString path = levelsFilePath();
    // A file refused already is not judged again at every question, until it changes.
    if (path.length() == 0 || KFFileSystem::sharedFileSystem()->hasFailedUnchanged(path)) {
        return;
    }
    // Another kind of table in its place would give every member a table of nothing (no level
    // ever reached, no level shown): it is refused and named, as one that does not read is.
    DataTable file(path, DataTable::KindLevels);
    KFDictionary* root = file.root();
    if (!root || file.refuseIfOfAnotherKind(0)) {
        return;
    }
    KFArray keys = root->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFDictionary* table = dynamic_cast<KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        KFString* classKey = dynamic_cast<KFString*>(keys.objectAtIndex(i));
        if (!table || !classKey) {
            file.leaveOut(keys.objectAtIndex(i)->description(),
                          classKey ? "a class is a dictionary of \"level-<n>\" records" : "a class's key is a text");
            continue;
        }
        // A class without records yet is a class all the same: its members never level up.
        tellUnreadKeys(file, *classKey, table);
        gLevelsCache->setObjectForKey(KFRef<Levels>::adopt(new Levels(table)), classKey);
    }
    if (keys.count() > 0 && gLevelsCache->count() == 0) {
        file.refuse();
    }
}

// The number of a "level-<n>" key as levelRecord asks for it, or 0 ("level-07" is no level).
s32 levelNumber(const KFObject* key) {
    const KFString* text = dynamic_cast<const KFString*>(key);
    if (!text || !text->hasPrefix("level-")) {
        return 0;
    }
    long number = std::strtol(text->cString() + 6, nullptr, 10);
    KFString canonical = KFString::stringWithFormat("level-%ld", number);
    return number >= 1 && number <= 0x7fffffff && text->isEqual(&canonical) ? (s32)number : 0;
}

void tellUnreadKeys(const DataTable& file, const KFString& classKey, const KFDictionary* table) {
    KFArray keys = table->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFString where = KFString::stringWithFormat("%s.%s", classKey.cString(), keys.objectAtIndex(i)->description().cString());
        if (levelNumber(keys.objectAtIndex(i)) == 0) {
            file.tell(where, "is never read: a level is written \"level-<n>\" without leading zeros (level-7)");
        } else if (!dynamic_cast<KFDictionary*>(table->objectForKey(keys.objectAtIndex(i)))) {
            file.leaveOut(where, "a level is a dictionary of values");
        }
    }
}

} // namespace

Levels::Levels(KFDictionary* table) : mTable(table) {}

Levels* Levels::levelsForKey(const KFString& classKey) {
    if (!gLevelsCache) {
        gLevelsCache = new KFDictionary();
    }
    if (gLevelsCache->count() == 0) {
        fillLevelsCache();
    }
    return dynamic_cast<Levels*>(gLevelsCache->objectForKey(classKey));
}

void Levels::setLevelsFile(const KFString& path) {
    if (!gLevelsFile) {
        gLevelsFile = new KFString();
    }
    *gLevelsFile = path;
    if (gLevelsCache) {
        gLevelsCache->removeAllObjects();
    }
}

LevelRecord Levels::levelRecord(s32 level) const {
    LevelRecord record;
    // A level past what a saved member holds is never reached: a member grown past it would
    // make a save the game refuses to load.
    if (level > Combatant::kMaximumLevel) {
        return record;
    }
    const KFDictionary* entry =
        dynamic_cast<const KFDictionary*>(mTable->objectForKey(KFString::stringWithFormat("level-%d", level)));
    if (!entry) {
        return record;
    }
    if (KFObject* needed = entry->objectForKey("experienceNeeded")) {
        // Experience is a signed 32-bit number: a level beyond its reach (or a negative figure
        // read unsigned) can never be reached, which is what 0x7fffffff says.
        u64 value = needed->unsignedLongLongValue();
        record.experienceNeeded = value > kNoSuchLevel ? kNoSuchLevel : (u32)value;
    }
    record.strengthBoost = intValueForKey(entry, "strengthBoost", 0);
    record.agilityBoost = intValueForKey(entry, "agilityBoost", 0);
    record.intelligenceBoost = intValueForKey(entry, "intelligenceBoost", 0);
    record.vitalityBoost = intValueForKey(entry, "vitalityBoost", 0);
    record.luckBoost = intValueForKey(entry, "luckBoost", 0);
    record.hitPointsBoost = intValueForKey(entry, "hitPointsBoost", 0);
    record.magicPointsBoost = intValueForKey(entry, "magicPointsBoost", 0);
    KFArray* keys = arrayValueForKey(entry, "spellsLearned");
    for (u32 i = 0; keys && i < keys->count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i));
        if (Spell* spell = key ? SpellLibrary::sharedLibrary()->spellForKey(*key) : nullptr) {
            record.spellsLearned.addObject(spell);
        }
    }
    return record;
}

std::vector<s32> Levels::levelsUpTo(s32 level) const {
    std::vector<s32> found;
    KFArray keys = mTable->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        // Only the key levelRecord would ask for counts ("level-07" is not level 7).
        s32 number = levelNumber(keys.objectAtIndex(i));
        if (number >= 1 && number <= level && number <= Combatant::kMaximumLevel) {
            found.push_back(number);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

Levels::~Levels() {}
