/*
 * Turns the words of data files into numbers, and map and story keys into text for the player,
 * through constant tables. The word tables share one path: a public reader hands its table to
 * flagsFromNames, which splits the value into names and ORs what lookUpName finds. The type checks
 * use the same lookUpName, so both sides agree on which names are known. The map and chapter
 * functions use lookUpText instead, which heeds case and gives the key back when it finds nothing.
 * The tables do not change once built, and no other state is kept.
 */
#include "game/rules/RuleTables.h"

namespace {

// Keys must be lower case, because lookUpName lowers the text before it searches. Several words
// may share a bit: "poison|regen" and "Poisoned|Regeneration" both give 1 | 2 = 3. StatusDefend
// has no word here, so a text cannot set it, while a stored number can.
const RuleNameTable& statusTable() {
    static const RuleNameTable table = {
        {"normal", 0},
        {"poisoned", StatusPoisoned}, {"poison", StatusPoisoned},
        {"regeneration", StatusRegeneration}, {"regen", StatusRegeneration},
        {"mute", StatusMute}, {"silence", StatusMute},
        {"blind", StatusBlind},
        {"asleep", StatusAsleep}, {"sleep", StatusAsleep},
        {"petrified", StatusPetrified}, {"stone", StatusPetrified},
        {"floating", StatusFloating}, {"float", StatusFloating},
        {"defenseup", StatusDefenseUp}, {"defensedown", StatusDefenseDown},
        {"attackup", StatusAttackUp}, {"attackdown", StatusAttackDown},
        {"magicdefenseup", StatusMagicDefenseUp}, {"magicdefensedown", StatusMagicDefenseDown},
        {"magicattackup", StatusMagicAttackUp}, {"magicattackdown", StatusMagicAttackDown},
        {"agilityup", StatusAgilityUp}, {"agilitydown", StatusAgilityDown},
        {"death", StatusDeath},
    };
    return table;
}

const RuleNameTable& affinityTable() {
    static const RuleNameTable table = {
        {"none", 0},
        {"statuseffects", AffinityStatusEffects}, {"status", AffinityStatusEffects},
        {"death", AffinityDeath},
        {"fire", AffinityFire},
        {"ice", AffinityIce},
        {"lightning", AffinityLightning}, {"lit", AffinityLightning},
        {"earth", AffinityEarth},
    };
    return table;
}

// These are plain numbers rather than separate bits, so names joined by "|" cannot be told apart
// afterwards: "weapon|armor" gives 2 | 3 = 3, the same as "armor" alone.
const RuleNameTable& itemTypeTable() {
    static const RuleNameTable table = {
        {"consumable", 0}, {"weapon", 2}, {"armor", 3}, {"shield", 4}, {"helmet", 5},
    };
    return table;
}

// Here the values are separate bits and do combine: "heal|field|white" gives 1 | 256 | 0x10000 =
// 0x10101.
const RuleNameTable& spellTypeTable() {
    static const RuleNameTable table = {
        {"healing", 1}, {"heal", 1}, {"takestatus", 1},
        {"attacking", 2}, {"attack", 2}, {"givestatus", 2},
        {"magichealing", 4}, {"magicheal", 4}, {"magic", 4},
        {"special", 16},
        {"field", 256},
        {"battle", 512},
        {"targetdead", 4096},
        {"white", 0x10000},
        {"black", 0x20000},
        {"technique", 0x40000},
    };
    return table;
}

struct StatusDisplayName {
    u32 bit;
    const char* name;
};

// The order matters: statusNamesFromFlags walks the array as it stands, so a new entry belongs at
// the place of its bit, counted from the lowest.
const StatusDisplayName kStatusDisplayNames[] = {
    {StatusPoisoned, "Poison"}, {StatusRegeneration, "Regen"}, {StatusMute, "Mute"},
    {StatusBlind, "Blind"}, {StatusAsleep, "Asleep"}, {StatusPetrified, "Stone"},
    {StatusFloating, "Float"}, {StatusDefend, "Defend"}, {StatusDefenseUp, "Def Up"},
    {StatusDefenseDown, "Def Down"}, {StatusAttackUp, "Atk Up"}, {StatusAttackDown, "Atk Down"},
    {StatusMagicDefenseUp, "M.Def Up"}, {StatusMagicDefenseDown, "M.Def Down"},
    {StatusMagicAttackUp, "M.Atk Up"}, {StatusMagicAttackDown, "M.Atk Down"},
    {StatusAgilityUp, "Agi Up"}, {StatusAgilityDown, "Agi Down"}, {StatusDeath, "Death"},
};

typedef std::unordered_map<std::string, std::string> RuleTextTable;

// Keys are bare file names with their extension. Each value is also a key of mapDisplayTable,
// which lets mapDisplayName get from an old file name to a shown name in two look-ups; a new row
// needs its partner there.
const RuleTextTable& oldMapFileTable() {
    static const RuleTextTable table = {
        {"Cabin01.plist", "WoodsmansCabin"}, {"Cabin01Intro.plist", "WoodsmansCabinIntro"},
        {"Castle01.plist", "CastleMarrow"}, {"Castle01b.plist", "CastleMarrow2"},
        {"Castle01Intro.plist", "CastleMarrowIntro"}, {"Dungeon01.plist", "LanternCavern"},
        {"Dungeon02.plist", "PassageCave"}, {"Dungeon03.plist", "MarshDungeon"},
        {"Dungeon03b.plist", "MarshDungeon2"}, {"Dungeon04.plist", "Volcano"},
        {"Dungeon04b.plist", "Volcano2"}, {"Dungeon04c.plist", "Volcano3"},
        {"Dungeon04d.plist", "Volcano4"}, {"Dungeon05.plist", "Mines"},
        {"Dungeon05b.plist", "Mines2"}, {"Dungeon05c.plist", "Mines3"},
        {"Dungeon05d.plist", "Mines4"}, {"Dungeon06.plist", "PalaceOfDespair"},
        {"Dungeon06b.plist", "PalaceOfDespair2"}, {"Dungeon06c.plist", "PalaceOfDespair3"},
        {"Dungeon06d.plist", "PalaceOfDespair4"},
        {"Dungeon06LeftTower.plist", "PalaceOfDespairLeftTower"},
        {"Dungeon06RightTower.plist", "PalaceOfDespairRightTower"},
        {"Town01.plist", "DerwentVillage"}, {"Town02.plist", "Lakehaven"},
        {"Town03.plist", "Marrow"}, {"Town04.plist", "Bluefin"}, {"Town05.plist", "CrescentCove"},
    };
    return table;
}

// Serves only while mapDisplayTable is being built. An initializer_list refers to an array it does
// not own, so a group must not be kept beyond the function that declares it.
struct MapDisplayGroup {
    const char* displayName;
    std::initializer_list<const char*> keys;
};

const RuleTextTable& mapDisplayTable() {
    // The lambda runs once, on the first call, and turns the groups inside out into one entry per
    // key, so "Volcano3" finds "Pirate's Volcano" directly. Were a key listed in two groups, the
    // later group's name would win.
    static const RuleTextTable table = [] {
        const MapDisplayGroup groups[] = {
            {"Woodsman's Cabin", {"WoodsmansCabin", "WoodsmansCabinIntro"}},
            {"Castle Marrow", {"CastleMarrow", "CastleMarrow2", "CastleMarrowIntro"}},
            {"Western Cave", {"LanternCavern"}},
            {"Traveller's Tunnel", {"PassageCave"}},
            {"Sunken Castle", {"MarshDungeon", "MarshDungeon2"}},
            {"Pirate's Volcano", {"Volcano", "Volcano2", "Volcano3", "Volcano4"}},
            {"Collapsed Mine", {"Mines", "Mines2", "Mines3", "Mines4"}},
            {"Dark Lord's Palace",
             {"PalaceOfDespair", "PalaceOfDespair2", "PalaceOfDespair3", "PalaceOfDespair4",
              "PalaceOfDespairLeftTower", "PalaceOfDespairRightTower"}},
            {"Derwent Village", {"DerwentVillage"}},
            {"Lakehaven", {"Lakehaven"}},
            {"Marrow", {"Marrow"}},
            {"Bluefin", {"Bluefin"}},
            {"Crescent Cove", {"CrescentCove"}},
            {"The World", {"WorldMap"}},
            {"Royal Sewers", {"Sewer", "Sewer2", "Sewer3", "Sewer4"}},
            {"Ice Cavern", {"IceCave", "IceCave2", "IceCave3", "IceCave4"}},
            {"Bandit's Cavern",
             {"BanditCamp", "BanditCamp2", "RopeBridgeHermitShack", "RopeBridgeMaze",
              "RopeBridgeMaze1", "RopeBridgeMaze2", "RopeBridgeMaze3"}},
            {"Desert Mountain", {"DesertMountain", "DesertMountain2", "DesertMountain3", "DesertMountain4"}},
            {"Jobport", {"Jobport", "Jobport2"}},
            {"Northern Blockade", {"NorthernBlockade1"}},
            {"Oasis", {"Oasis", "Oasis2", "Oasis3"}},
            {"Sandheim", {"Sandheim", "Sandheim2", "SandheimNight", "SandheimNight2"}},
            {"Sandheim Castle", {"SandheimCastle"}},
            {"Sandheim Dungeon", {"SandheimDungeon"}},
            {"Mine Town", {"Blockmere", "Blockmere2"}},
            {"The Mines", {"BlockmereCave", "BlockmereCave2", "BlockmereCave3", "BlockmereCave4"}},
            {"The Underdeep", {"BlockmereUnderdeep", "BlockmereUnderdeep2", "BlockmereUnderdeep3"}},
        };
        RuleTextTable built;
        for (const MapDisplayGroup& group : groups) {
            for (const char* key : group.keys) {
                built[key] = group.displayName;
            }
        }
        return built;
    }();
    return table;
}

const RuleTextTable& chapterTable() {
    static const RuleTextTable table = {
        {"Harlo1", "Ch.1: Harlo's Story\nVaelmoor"},
        {"Pelkins1", "Ch.2: Pelkin's Story\nThe Quiet Crown"},
        {"Tobric1", "Ch.3: Tobric's Story\nSaltwind Raid"},
        {"Blockmere1", "Intermission B\nA Blockmere Adventure!"},
    };
    return table;
}

// A null C string becomes an empty one, because building a std::string from null is undefined.
std::string bytesOf(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string();
}

// Blanks after a name are passed over ("poison | blind" still names poison), blanks before one
// are not (" blind" names nothing), as data files have always been read.
bool lookUpName(const KFString& name, const RuleNameTable& table, u32* flags) {
    std::string text = bytesOf(name.lowercaseString());
    // For a text that is empty or all blanks, find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the whole text is erased. Only spaces are trimmed; a trailing tab stays and spoils the
    // match.
    text.erase(text.find_last_not_of(' ') + 1);
    auto found = table.find(text);
    *flags = found == table.end() ? 0 : found->second;
    // Being found is reported apart from the flags, because "normal", "none" and "consumable" are
    // known names whose value is 0, the same number a miss leaves in flags.
    return found != table.end();
}

u32 flagsOfName(const KFString& name, const RuleNameTable& table) {
    u32 flags = 0;
    lookUpName(name, table, &flags);
    return flags;
}

// The key is matched byte for byte, with no lowering or trimming as in lookUpName. A miss returns
// the key itself, so callers always have something to show.
KFString lookUpText(const KFString& key, const RuleTextTable& table) {
    auto found = table.find(bytesOf(key));
    return found == table.end() ? key : KFString(found->second.c_str());
}

} // namespace

// The value's type decides how it is read, and text is tested before the numeric conversion: a
// text "2" is looked up as a name and gives 0, while a number 2 gives 2.
u32 flagsFromNames(const KFObject* value, const RuleNameTable& table) {
    if (!value) {
        return 0;
    }
    if (const KFString* text = dynamic_cast<const KFString*>(value)) {
        u32 flags = 0;
        KFArray pieces = text->componentsSeparatedByString("|");
        for (u32 i = 0; i < pieces.count(); i++) {
            flags |= flagsOfName(pieces.objectAtIndex(i)->description(), table);
        }
        return flags;
    }
    // An element is looked up whole and not split again: a list holding "fire" and "ice" gives 16
    // | 32 = 48, but one holding the single element "fire|ice" gives 0. Elements that are not text
    // are skipped.
    if (const KFArray* list = dynamic_cast<const KFArray*>(value)) {
        u32 flags = 0;
        for (u32 i = 0; i < list->count(); i++) {
            if (const KFString* name = dynamic_cast<const KFString*>(list->objectAtIndex(i))) {
                flags |= flagsOfName(*name, table);
            }
        }
        return flags;
    }
    // Saved records write bits as numbers; the low 32 bits are the set, whatever the sign.
    return (u32)value->longLongValue();
}

u32 statusFlagsFromName(const KFObject* value) {
    return flagsFromNames(value, statusTable());
}

u32 affinityFromName(const KFObject* value) {
    return flagsFromNames(value, affinityTable());
}

s32 itemTypeFromName(const KFObject* value) {
    return (s32)flagsFromNames(value, itemTypeTable());
}

u32 spellTypeFromName(const KFObject* value) {
    return flagsFromNames(value, spellTypeTable());
}

namespace {

// Only a text is examined, so a list or a null passes as well as a number; callers that must
// reject those have to test for them separately.
bool namesAny(const KFObject* value, const RuleNameTable& table) {
    const KFString* text = dynamic_cast<const KFString*>(value);
    if (!text) {
        return true;
    }
    KFArray pieces = text->componentsSeparatedByString("|");
    u32 flags = 0;
    for (u32 i = 0; i < pieces.count(); i++) {
        // The answer rests on the name being found, not on its flags, or "consumable" would fail
        // for its value of 0. One known piece is enough: "sword|weapon" passes on its second
        // piece.
        if (lookUpName(pieces.objectAtIndex(i)->description(), table, &flags)) {
            return true;
        }
    }
    return false;
}

// The list is made with the first name missing: a library's every record is asked, and
// nearly all of them name only known types.
void addNamesMissingFrom(const KFArray& pieces, const RuleNameTable& table, KFRef<KFArray>* missing) {
    u32 flags = 0;
    for (u32 i = 0; i < pieces.count(); i++) {
        KFObject* name = pieces.objectAtIndex(i);
        // The look-up works on a lowered and trimmed copy, while the list receives the element
        // itself. "Weapon " is therefore known and not listed, and " weapon" is listed with its
        // blank. Elements that are not text are not reported.
        if (dynamic_cast<KFString*>(name) && !lookUpName(name->description(), table, &flags)) {
            if (!*missing) {
                *missing = KFRef<KFArray>::adopt(new KFArray());
            }
            (*missing)->addObject(name);
        }
    }
}

// The names of a text or a list of names that the table lacks, each as written; null when
// there are none.
KFRef<KFArray> namesMissingFrom(const KFObject* value, const RuleNameTable& table) {
    KFRef<KFArray> missing;
    if (const KFString* text = dynamic_cast<const KFString*>(value)) {
        addNamesMissingFrom(text->componentsSeparatedByString("|"), table, &missing);
    } else if (const KFArray* list = dynamic_cast<const KFArray*>(value)) {
        addNamesMissingFrom(*list, table, &missing);
    }
    return missing;
}

} // namespace

KFRef<KFArray> unknownItemTypeNames(const KFObject* value) {
    return namesMissingFrom(value, itemTypeTable());
}

KFRef<KFArray> unknownSpellTypeNames(const KFObject* value) {
    return namesMissingFrom(value, spellTypeTable());
}

bool namesAnItemType(const KFObject* value) {
    return namesAny(value, itemTypeTable());
}

bool namesASpellType(const KFObject* value) {
    return namesAny(value, spellTypeTable());
}

// Bits without an entry in the display table add nothing. Flags of 0x21 give "Poison" and "Stone";
// flags of 0 give an empty list, not null.
KFRef<KFArray> statusNamesFromFlags(u32 flags) {
    auto names = KFRef<KFArray>::adopt(new KFArray());
    for (const StatusDisplayName& entry : kStatusDisplayNames) {
        if (flags & entry.bit) {
            names->addObject(KFString(entry.name));
        }
    }
    return names;
}

// Only the bare file name matches: "Town01.plist" gives "DerwentVillage", but with a folder in
// front it comes back unchanged.
KFString mapFileForKey(const KFString& name) {
    return lookUpText(name, oldMapFileTable());
}

// The old file name is translated first, while it still has the extension its table is keyed by;
// only then is an extension cut off for the second look-up. "Town01.plist" becomes
// "DerwentVillage" and then "Derwent Village"; "WorldMap.plist" is in no old table, loses its
// extension and becomes "The World".
KFString mapDisplayName(const KFString& name) {
    std::string path = bytesOf(mapFileForKey(name));
    // Both kinds of separator are made one, so that the search for the last slash below finds
    // either. A path that has no display name is returned with forward slashes.
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot counts as the start of an extension only after the last slash: "maps.v2/Oasis" keeps
    // its full length, where cutting at the dot would leave "maps".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        path.resize(dot);
    }
    return lookUpText(KFString(path.c_str()), mapDisplayTable());
}

KFString chapterTitleForStory(const KFString& key) {
    return lookUpText(key, chapterTable());
}
