#pragma once
// RuleTables: the game's fixed vocabularies. Data files name status effects, affinities,
// item types and spell types in words; these readers turn the words into the bit sets the
// rule objects hold. The map tables translate old map file names into map keys and map
// keys into the names the player sees; the chapter table titles the stories. Each table is
// built on first use and kept until the program ends.
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

typedef std::unordered_map<std::string, u32> RuleNameTable;

// Status bits of combatants, items and spells.
enum StatusFlag : u32 {
    StatusPoisoned = 1,
    StatusRegeneration = 2,
    StatusMute = 4,
    StatusBlind = 8,
    StatusAsleep = 16,
    StatusPetrified = 32,
    StatusFloating = 64,
    StatusDefend = 128,
    StatusDefenseUp = 0x100,
    StatusDefenseDown = 0x200,
    StatusAttackUp = 0x400,
    StatusAttackDown = 0x800,
    StatusMagicDefenseUp = 0x1000,
    StatusMagicDefenseDown = 0x2000,
    StatusMagicAttackUp = 0x4000,
    StatusMagicAttackDown = 0x8000,
    StatusAgilityUp = 0x10000,
    StatusAgilityDown = 0x20000,
    StatusDeath = 0x100000,
};

// Affinity bits: elements and the two kinds of resistance.
enum AffinityFlag : u32 {
    AffinityStatusEffects = 1,
    AffinityDeath = 2,
    AffinityFire = 16,
    AffinityIce = 32,
    AffinityLightning = 64,
    AffinityEarth = 128,
};

// A value of a data file read as bits through a table: a null value gives 0; a string is
// split at every "|" and each piece lower-cased and looked up (leading blanks kept, so
// " fire" finds nothing; trailing blanks passed over; unknown names give 0), the results ORed; a list is read one name per element; any other value gives its own
// integer value, the form saved records write.
u32 flagsFromNames(const KFObject* value, const RuleNameTable& table);
u32 statusFlagsFromName(const KFObject* value);
u32 affinityFromName(const KFObject* value);
s32 itemTypeFromName(const KFObject* value);
u32 spellTypeFromName(const KFObject* value);
// Whether a text type names at least one type of items ("consumable", whose bits are none) or
// of spells; a value that is no text is a stored number and passes.
bool namesAnItemType(const KFObject* value);
bool namesASpellType(const KFObject* value);
// The names of a type (a text of names separated by "|", or a list) that name no type of items,
// or of spells, each as written (" weapon" with its blank): they count as none. Null when
// there are none.
KFRef<KFArray> unknownItemTypeNames(const KFObject* value);
KFRef<KFArray> unknownSpellTypeNames(const KFObject* value);

// The display names of the status bits set, in bit order, in a new list.
KFRef<KFArray> statusNamesFromFlags(u32 flags);

// The map key that replaced an old map file name, or the name itself.
KFString mapFileForKey(const KFString& name);
// The player's name for a map key or old map file name; without one, the key with its
// extension removed.
KFString mapDisplayName(const KFString& name);
// The two-line title of a story, or the key itself.
KFString chapterTitleForStory(const KFString& key);
