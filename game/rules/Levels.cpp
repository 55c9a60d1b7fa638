#include "game/rules/Levels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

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

void fillLevelsCache() {
    KFString path = levelsFilePath();
    KFDictionary* root = path.length() > 0 ? dictionaryWithPropertyListFile(path, true) : nullptr;
    if (!root) {
        return;
    }
    KFArray keys = root->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFDictionary* table = dynamic_cast<KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        if (table && dynamic_cast<KFString*>(keys.objectAtIndex(i))) {
            Levels* levels = new Levels(table);
            gLevelsCache->setObjectForKey(levels, keys.objectAtIndex(i));
            levels->release();
        }
    }
    root->release();
}

} // namespace

Levels::Levels(KFDictionary* table) : mTable(table) {
    mTable->retain();
}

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
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        const char* text = key ? key->cString() : nullptr;
        if (!text || std::strncmp(text, "level-", 6) != 0) {
            continue;
        }
        long number = std::strtol(text + 6, nullptr, 10);
        // Only the key levelRecord would ask for counts ("level-07" is not level 7).
        KFString canonical = KFString::stringWithFormat("level-%ld", number);
        if (number >= 1 && number <= level && number <= Combatant::kMaximumLevel && key->isEqual(&canonical)) {
            found.push_back((s32)number);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

Levels::~Levels() {
    mTable->release();
}
