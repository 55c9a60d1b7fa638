#pragma once
// Levels: one character class's level table from "Levels.plist": the experience each level
// needs, the growth it grants and the spells it teaches. Combatants find theirs by class name
// when they gain experience.
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/rules/LevelRecord.h"

class Levels : public KFObject {
public:
    // Holds the class's dictionary of "level-<n>" records.
    explicit Levels(KFDictionary* table);
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;

    // The table of the class key, or null. The tables are read once from the level file into
    // a process-wide cache; a file without entries is read again on the next question. A class
    // or a record that cannot be used is left out and named (DataTable); a file that is no
    // level table (another kind of table in its place) gives none and is named once.
    static Levels* levelsForKey(const KFString& classKey);
    // Reads the tables from another file from the next question on (an empty path: the
    // resource "Levels.plist"); the cache is emptied.
    static void setLevelsFile(const KFString& path);

    // The record of "level-<level>"; a level the table lacks gives the empty record.
    LevelRecord levelRecord(s32 level) const;
    // The levels from 1 to the given one that the table has, rising: a walk over them is as
    // long as the table, however high the level.
    std::vector<s32> levelsUpTo(s32 level) const;

    ~Levels() override;

private:
    KFRef<KFDictionary> mTable;
};
