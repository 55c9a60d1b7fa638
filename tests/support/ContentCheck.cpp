/*
 * Walks the game's data lists, maps, interfaces, sprites, enemies and scripts and collects a line
 * of text for each name that leads to nothing usable. checkAll starts the walks, and most names
 * they meet go through checkName, which picks the test by kind and may walk on into the map,
 * interface or script that was named. Findings gather in mProblems. mChecked holds the names that
 * resolved and the files already entered, which keeps files that name each other from being walked
 * in circles. The shared lists stay loaded in mLists until the destructor. Scripts are compiled
 * and searched as text but not run.
 */
#include "support/ContentCheck.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <memory>

#include "app/audio/AudioEngine.h"
#include "app/audio/mixer/Wav.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/world/Sprite.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGFont.h"
#include "graphics/KGImageDecoder.h"
#include "support/FileTestSupport.h"
#include "ui/KUView.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// A null value and a description without characters both come out as an empty string, so callers
// need one test for "nothing there".
std::string text(const KFObject* value) {
    if (!value)
        return std::string();
    KFString description = value->description();
    return description.cString() ? description.cString() : "";
}

// A null container, a container of another type, a missing key and a value of another type all
// answer null. That lets calls nest without tests between them, as in
// dictionaryAt(dictionaryAt(save, "party"), "inventory"). The result is not retained here, so a
// caller must be done with it before it releases the container.
KFDictionary* dictionaryAt(KFObject* container, const char* key) {
    if (!container || container->objectType() != KFObjectTypeDictionary)
        return nullptr;
    KFObject* value = static_cast<KFDictionary*>(container)->objectForKey(key);
    return value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
}

KFArray* arrayAt(KFObject* container, const char* key) {
    if (!container || container->objectType() != KFObjectTypeDictionary)
        return nullptr;
    KFObject* value = static_cast<KFDictionary*>(container)->objectForKey(key);
    return value && value->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(value) : nullptr;
}

// The type is tested before the value is read because text would describe an object of another
// type too. A number under the key therefore counts as no string and gives an empty one.
std::string stringAt(KFObject* container, const char* key) {
    if (!container || container->objectType() != KFObjectTypeDictionary)
        return std::string();
    KFObject* value = static_cast<KFDictionary*>(container)->objectForKey(key);
    return value && value->objectType() == KFObjectTypeString ? text(value) : std::string();
}

// The strings of a value that is one string or an array of them.
std::vector<std::string> strings(KFObject* value) {
    // Arrays are opened recursively and flattened in order, while values that are neither string
    // nor array add nothing: ["a", ["b", "c"], 5] gives a, b, c. Null gives an empty result, so a
    // missing optional field needs no test by the caller.
    std::vector<std::string> found;
    if (!value)
        return found;
    if (value->objectType() == KFObjectTypeString)
        found.push_back(text(value));
    if (value->objectType() == KFObjectTypeArray) {
        KFArray* list = static_cast<KFArray*>(value);
        for (u32 i = 0; i < list->count(); i++) {
            std::vector<std::string> inner = strings(list->objectAtIndex(i));
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

// The keys are copied out as plain strings, so a walk over them does not lean on the dictionary's
// own storage. A null dictionary gives no keys, and the loops over missing sections simply do not
// run.
std::vector<std::string> keysOf(KFDictionary* dictionary) {
    std::vector<std::string> keys;
    if (!dictionary)
        return keys;
    KFArray all = dictionary->allKeys();
    for (u32 i = 0; i < all.count(); i++)
        keys.push_back(text(all.objectAtIndex(i)));
    return keys;
}

bool endsWith(const std::string& value, const char* suffix) {
    size_t length = std::strlen(suffix);
    // The length is compared first because the sizes are unsigned: for a value shorter than the
    // suffix the subtraction would wrap round to a huge position.
    return value.size() >= length && value.compare(value.size() - length, length, suffix) == 0;
}

std::string withExtension(const std::string& name, const char* extension) {
    // Only the part after the last dot is replaced, so "a.b.png" with ".plist" becomes
    // "a.b.plist". A name without a dot gets the extension appended, and an empty extension strips
    // the old one.
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// The caller owns the list and has to release it; dataList instead hands that duty to the
// destructor through mLists. Null means that the name has no path or that the file does not load
// as a dictionary.
KFDictionary* loadList(const std::string& name) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(name.c_str()));
    return path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
}

// The script functions that take names, and the kind of each argument by position.
struct NameTakingFunction {
    const char* name;
    // Arguments past the end of this list are not checked, so it need only reach the last one that
    // carries a name.
    std::vector<ContentCheck::Kind> arguments;
};

// None holds the place of an argument that is not checked: spawnDoor skips two, then expects an
// item and a door sprite. A Map entry has to stand before the Entrance that belongs to it, because
// checkScriptText remembers the map from an earlier argument of the same call.
const NameTakingFunction kNameTakingFunctions[] = {
    {"import", {ContentCheck::Script}},
    {"openMap", {ContentCheck::Map, ContentCheck::Entrance}},
    {"setBackgroundMusic", {ContentCheck::Music}},
    {"playSoundEffect", {ContentCheck::Sound}},
    {"spawnActor", {ContentCheck::ActorSprite}},
    {"spawnTreasure", {ContentCheck::None, ContentCheck::None, ContentCheck::Item}},
    {"spawnDoor", {ContentCheck::None, ContentCheck::None, ContentCheck::Item, ContentCheck::DoorSprite}},
    {"giveItem", {ContentCheck::Item}},
    {"takeItem", {ContentCheck::Item}},
    {"hasItem", {ContentCheck::Item}},
    {"itemName", {ContentCheck::Item}},
    {"learnCraftingRecipe", {ContentCheck::Recipe}},
    {"forgetCraftingRecipe", {ContentCheck::Recipe}},
    {"knowsCraftingRecipe", {ContentCheck::Recipe}},
    {"reportAchievement", {ContentCheck::Achievement}},
    {"showBattle", {ContentCheck::Enemy, ContentCheck::BattleBackground}},
    {"addCombatant", {ContentCheck::Member}},
};

// One argument of a call as written: a lone string literal, a table of string literals, or
// something else (empty `literals`, `literal` false).
struct Argument {
    // True only when the argument held at least one string literal and nothing that made it an
    // expression. An empty table therefore stays false.
    bool literal = false;
    std::vector<std::string> literals;
};

// Reads a Lua string literal at `at` ('...' or "..."); false when there is none.
bool readString(const std::string& code, size_t* at, std::string* value) {
    // Both outputs are written only on success, so after a false answer the caller still stands on
    // the same character and can treat it as ordinary code. The position must lie inside the text
    // on entry.
    char quote = code[*at];
    if (quote != '"' && quote != '\'')
        return false;
    std::string read;
    size_t i = *at + 1;
    for (; i < code.size() && code[i] != quote; i++) {
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the string: 'a\'b' reads as a'b.
        if (code[i] == '\\' && i + 1 < code.size())
            i++;
        read += code[i];
    }
    // The text ended before the closing quote, so this is no complete literal.
    if (i >= code.size())
        return false;
    *value = read;
    *at = i + 1;
    return true;
}

void skipSpace(const std::string& code, size_t* at) {
    // The cast matters because isspace is undefined for negative values, which bytes above 127
    // become where char is signed.
    while (*at < code.size() && std::isspace(static_cast<unsigned char>(code[*at])))
        (*at)++;
}

// The arguments of the call whose "(" stands at `open`, up to the matching ")".
std::vector<Argument> callArguments(const std::string& code, size_t open) {
    // The scan goes character by character and counts open brackets, so only commas at depth 0
    // part arguments. For (3, {"a", "b"}, "c") it gives three: the 3 is no literal, the table
    // holds a and b, and the last holds c. If the text ends before the closing bracket, the
    // argument being read is not added.
    std::vector<Argument> arguments;
    Argument current;
    bool onlyLiterals = true;
    int depth = 0;
    size_t i = open + 1;
    auto finish = [&]() {
        // An expression such as "door" .. number has a literal in it but does not name anything by
        // itself, so its pieces are dropped here and not checked as names.
        current.literal = onlyLiterals && !current.literals.empty();
        if (!current.literal)
            current.literals.clear();
        arguments.push_back(current);
        current = Argument();
        onlyLiterals = true;
    };
    while (i < code.size()) {
        char c = code[i];
        std::string value;
        // Strings are read before brackets and commas are looked at, so those inside a string do
        // not count: "a, b)" stays one literal. readString has already moved the position past the
        // closing quote, which is why the loop continues without stepping again.
        if (readString(code, &i, &value)) {
            current.literals.push_back(value);
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            depth++;
        if (c == ')' || c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the call itself. It ends the last argument,
            // so a call with empty brackets still yields one argument, which is not a literal.
            if (depth == 0) {
                finish();
                break;
            }
            depth--;
        } else if (c == ',' && depth == 0) {
            finish();
        } else if (!std::isspace(static_cast<unsigned char>(c)) && !(c == '{' || c == ',') && depth <= 1) {
            // Anything but strings, braces and commas makes the argument an expression.
            onlyLiterals = c == '{' ? onlyLiterals : false;
        }
        i++;
    }
    return arguments;
}

bool isNameCharacter(char c) {
    // Letters, digits and the underscore can continue a Lua name; checkScriptText uses this to
    // tell openMap from the tail of a longer name such as reopenMap.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

const char* contentKindName(ContentCheck::Kind kind) {
    // Indexed by the numeric value of the kind, so the words must stand in the order of the enum.
    // A new kind needs its word at the same position, or later kinds are reported under the wrong
    // one.
    static const char* const names[] = {"name",   "image",        "map",         "entrance", "sprite",
                                        "actor sprite", "door sprite", "interface", "script", "music",
                                        "sound",  "font",         "item",        "spell",    "recipe",
                                        "enemy",  "battle background", "achievement", "party member",
                                        "data file"};
    return names[kind];
}

ContentCheck::ContentCheck(const std::string& folder) : mFolder(folder) {}

ContentCheck::~ContentCheck() {
    for (auto& entry : mLists) {
        // A list that failed to load is kept as a null entry, so there may be nothing to release.
        if (entry.second)
            entry.second->release();
    }
}

std::string ContentCheck::report() const {
    std::string joined;
    for (const std::string& line : mProblems)
        joined += line + "\n";
    return joined;
}

void ContentCheck::problem(const std::string& from, Kind kind, const std::string& name, const std::string& why) {
    // The reason is worded to read on after the name, so it starts with a verb: from "Town.lua
    // giveItem", kind Item and name "Potion" comes the line Town.lua giveItem: item "Potion" is
    // not in "ItemLibrary.plist".
    mProblems.push_back(from + ": " + contentKindName(kind) + " \"" + name + "\" " + why);
}

bool ContentCheck::resolves(const std::string& name) const {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString path = environment->pathForResource(KFString(name.c_str()));
    // Having a path is not enough; a file must also exist at it.
    return !path.isNull() && environment->fileExists(path, nullptr);
}

// The files of the folder and of its two parts, by the names the game asks for them by.
std::vector<std::string> ContentCheck::folderFiles(const char* extension) const {
    // The entries are bare names without their folder. A name present in more than one of the
    // three folders appears more than once, and the walks for maps, interfaces and scripts return
    // at once on the second visit.
    std::vector<std::string> found;
    for (const std::string& folder : {mFolder, mFolder + "/" + KFEnvironment::kGamePart,
                                      mFolder + "/" + KFEnvironment::kEnginePart}) {
        for (const std::string& entry : folderEntries(folder)) {
            if (endsWith(entry, extension))
                found.push_back(entry);
        }
    }
    return found;
}

KFDictionary* ContentCheck::dataList(const char* file) {
    // The test is whether an entry exists, not whether it holds a list, so a file that failed once
    // is neither loaded nor reported again.
    auto known = mLists.find(file);
    if (known != mLists.end())
        return known->second;
    KFDictionary* list = loadList(file);
    // Stored before the null test so that a failure is remembered too. From here on mLists owns
    // the list, and callers must not release what they get.
    mLists[file] = list;
    if (!list)
        problem("the game", DataFile, file, "does not load");
    return list;
}

bool ContentCheck::hasKey(const char* list, const std::string& key) {
    // If the list itself did not load, the answer is false for every key, so each name looked up
    // in it is reported in addition to the list.
    KFDictionary* dictionary = dataList(list);
    return dictionary && dictionary->objectForKey(KFString(key.c_str()));
}

// Walks.

void ContentCheck::checkAll() {
    checkDataLists();
    checkAudioAliases();
    for (const std::string& file : folderFiles(".ktilemap"))
        checkMap(file);
    for (const std::string& file : folderFiles(".kinterface"))
        checkInterface(file);
    for (const InterfaceNeeds& needs : interfaceTable())
        checkInterfaceNeeds(needs);
    // The plain Sprite kind asks for a loading description and texture but for no particular
    // animation, since the file alone does not tell what the sprite is used for.
    for (const std::string& file : folderFiles(".ksprite"))
        checkName(Sprite, withExtension(file, ""), file);
    for (const std::string& file : folderFiles(".lua"))
        checkScriptFile(file);
    for (const std::string& file : folderFiles(".plist")) {
        // Cuts "Enemy" (5 characters) and ".plist" (6) off the name, 11 in all: "EnemyBat.plist"
        // has 14, so 3 characters from position 5 give "Bat".
        if (file.compare(0, 5, "Enemy") == 0)
            checkName(Enemy, file.substr(5, file.size() - 11), file);
    }
}

void ContentCheck::checkDataLists() {
    // Loading each list up front reports a missing one even if nothing later looks a name up in
    // it. The calls below then get the stored lists.
    for (const char* file : {"ItemLibrary.plist", "SpellLibrary.plist", "CraftingLibrary.plist", "Levels.plist",
                             "DefaultSaves.plist", "AttractMode.plist", "Bestiary.plist", "ScorePlatform.plist"})
        dataList(file);
    checkItems(dataList("ItemLibrary.plist"));
    checkSpells(dataList("SpellLibrary.plist"));
    checkCraftingRecipes(dataList("CraftingLibrary.plist"));
    checkLevels(dataList("Levels.plist"));
    // The stories offered, each with its starting save beside the lists.
    KFDictionary* saves = dataList("DefaultSaves.plist");
    // A key of this list holds either a save dictionary or the names of stories, one string or an
    // array of them. Each story named that way must itself be a key of the same list with a
    // dictionary under it.
    for (const std::string& key : keysOf(saves)) {
        if (KFDictionary* save = dictionaryAt(saves, key.c_str())) {
            checkSave(save, "DefaultSaves.plist " + key, "");
            continue;
        }
        for (const std::string& story : strings(saves->objectForKey(KFString(key.c_str())))) {
            if (!dictionaryAt(saves, story.c_str()))
                problem("DefaultSaves.plist " + key, DataFile, story, "is no story of \"DefaultSaves.plist\"");
        }
    }
    // The entrance is given here and takes the place of any the list itself holds.
    checkSave(dataList("AttractMode.plist"), "AttractMode.plist", "demo1");
    KFDictionary* stories = dictionaryAt(dataList("Bestiary.plist"), "stories");
    for (const std::string& story : keysOf(stories)) {
        for (const std::string& enemy : strings(stories->objectForKey(KFString(story.c_str()))))
            checkName(Enemy, enemy, "Bestiary.plist " + story);
    }
    checkAchievements(dataList("ScorePlatform.plist"));
    checkCredits();
}

void ContentCheck::checkItems(KFDictionary* items) {
    for (const std::string& key : keysOf(items)) {
        KFDictionary* item = dictionaryAt(items, key.c_str());
        std::string from = "ItemLibrary.plist " + key;
        std::string spell = stringAt(item, "castSpellWhenUsed");
        if (!spell.empty())
            checkName(Spell, spell, from);
        // stringAt accepts a null item, but objectForKey is called on the item directly, so an
        // entry that is no dictionary needs this test. strings then turns the null into an empty
        // walk.
        for (const std::string& recipe : strings(item ? item->objectForKey("recipes") : nullptr))
            checkName(Recipe, recipe, from);
        for (const char* sounds : {"attackSoundEffectNames", "defendSoundEffectNames"}) {
            for (const std::string& sound : strings(item ? item->objectForKey(sounds) : nullptr))
                checkName(Sound, sound, from);
        }
    }
}

void ContentCheck::checkSpells(KFDictionary* spells) {
    for (const std::string& key : keysOf(spells)) {
        // The animation is named without an extension: "fire" is looked for as the image
        // "fire.png".
        std::string animation = stringAt(dictionaryAt(spells, key.c_str()), "animation");
        if (!animation.empty())
            checkName(Image, animation + ".png", "SpellLibrary.plist " + key);
    }
}

void ContentCheck::checkCraftingRecipes(KFDictionary* recipes) {
    for (const std::string& product : keysOf(recipes)) {
        std::string from = "CraftingLibrary.plist " + product;
        // The key of a recipe is the item it makes, so it has to be in the item list just like the
        // ingredients.
        checkName(Item, product, from);
        for (const std::string& ingredient : strings(arrayAt(dictionaryAt(recipes, product.c_str()), "recipeItemKeys")))
            checkName(Item, ingredient, from);
    }
}

void ContentCheck::checkLevels(KFDictionary* levels) {
    for (const std::string& kind : keysOf(levels)) {
        KFDictionary* table = dictionaryAt(levels, kind.c_str());
        for (const std::string& level : keysOf(table)) {
            // The list is nested by class, then by level, with the spells under "spellsLearned" of
            // that level. A level without that key teaches nothing and is no problem.
            KFObject* learned = dictionaryAt(table, level.c_str()) ? dictionaryAt(table, level.c_str())->objectForKey("spellsLearned") : nullptr;
            for (const std::string& spell : strings(learned))
                checkName(Spell, spell, "Levels.plist " + kind + " " + level);
        }
    }
}

// A save dictionary: its map and entrance, its members with their sprites, gear and spells,
// its bag and its known recipes.
void ContentCheck::checkSave(KFDictionary* save, const std::string& from, const std::string& entrance) {
    if (!save) {
        problem(from, DataFile, "save", "is not a dictionary");
        return;
    }
    std::string map = stringAt(save, "map");
    checkName(Map, map, from);
    std::string saved = stringAt(save, "entrance");
    // An entrance given by the caller wins over the one in the save. With neither, the check is
    // left out, because checkName would report the empty name. The map goes along as context,
    // since an entrance means something only within its map.
    if (!entrance.empty() || !saved.empty())
        checkName(Entrance, entrance.empty() ? saved : entrance, from, map);
    KFDictionary* party = dictionaryAt(save, "party");
    KFDictionary* members = dictionaryAt(party, "allCombatants");
    // The active members are listed by name only; their data stands under the same names in
    // "allCombatants", so a name absent there has nothing behind it.
    for (const std::string& active : strings(arrayAt(party, "activeCombatants"))) {
        if (!members || !members->objectForKey(KFString(active.c_str())))
            problem(from, Member, active, "is active but not among the party's combatants");
    }
    for (const std::string& member : keysOf(members))
        checkCombatant(dictionaryAt(members, member.c_str()), from + " " + member);
    KFArray* bag = arrayAt(dictionaryAt(party, "inventory"), "items");
    // The null test sits in the loop condition, so a party without a bag is skipped. An entry
    // without an "item" string gives an empty name, which checkName reports.
    for (u32 i = 0; bag && i < bag->count(); i++)
        checkName(Item, stringAt(bag->objectAtIndex(i), "item"), from + " inventory");
    for (const std::string& recipe : strings(arrayAt(party, "knownCraftingRecipes")))
        checkName(Recipe, recipe, from);
}

void ContentCheck::checkCombatant(KFDictionary* combatant, const std::string& from) {
    // The actor, the class and the equipment slots are optional. Each is tested for being empty
    // before it is checked, because checkName counts an empty name as a problem.
    std::string actor = stringAt(combatant, "actor");
    if (!actor.empty())
        checkName(ActorSprite, actor, from);
    std::string kind = stringAt(combatant, "class");
    if (!kind.empty() && !hasKey("Levels.plist", kind))
        problem(from, DataFile, kind, "has no level table in \"Levels.plist\"");
    for (const char* slot : {"weapon", "armor", "helmet", "shield", "accessory"}) {
        std::string item = stringAt(combatant, slot);
        if (!item.empty())
            checkName(Item, item, from);
    }
    for (const std::string& spell : strings(arrayAt(combatant, "spells")))
        checkName(Spell, spell, from);
}

void ContentCheck::checkAchievements(KFDictionary* platform) {
    KFDictionary* achievements = dictionaryAt(platform, "achievements");
    for (const std::string& key : keysOf(achievements)) {
        // Unlike a spell's animation, the icon is stored with its extension and is passed on
        // unchanged.
        std::string icon = stringAt(dictionaryAt(achievements, key.c_str()), "icon");
        if (!icon.empty())
            checkName(Image, icon, "ScorePlatform.plist " + key);
    }
}

void ContentCheck::checkCredits() {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("credits.txt");
    KFData* data = path.isNull() ? nullptr : KFData::dataWithContentsOfFile(path);
    if (!data) {
        problem("the game", DataFile, "credits.txt", "does not load");
        return;
    }
    // The bytes are copied with their length, so the data can be released before the lines are
    // read.
    std::string credits(static_cast<const char*>(data->bytes()), data->length());
    data->release();
    size_t start = 0;
    while (start < credits.size()) {
        // The last line may lack a line break: the search then finds nothing, the rest of the text
        // is taken, and the start is set to the end so that the loop stops.
        size_t end = credits.find('\n', start);
        std::string line = credits.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The marker is five characters with its space, and the rest of the line is the image:
        // "@img logo.png" asks for "logo.png".
        if (line.compare(0, 5, "@img ") == 0)
            checkName(Image, line.substr(5), "credits.txt");
        start = end == std::string::npos ? credits.size() : end + 1;
    }
}

// One name.

void ContentCheck::checkName(Kind kind, const std::string& name, const std::string& from, const std::string& context) {
    if (name.empty()) {
        problem(from, kind, name, "is empty");
        return;
    }
    // The context is part of the key because an entrance that exists on one map says nothing about
    // the same name on another. The number of the kind keeps an item and a spell of the same name
    // apart.
    std::string key = std::to_string(int(kind)) + ":" + context + ":" + name;
    // A name that failed is reported for every file naming it; one that resolved, once.
    if (mChecked.count(key))
        return;
    size_t before = mProblems.size();
    switch (kind) {
    case None:
        break;
    case Image:
        checkImage(name, from);
        break;
    case Map:
        // A missing map is reported here under the file that names it. If it exists, checkMap
        // reports what is wrong inside it under the map's own name.
        if (!resolves(name))
            problem(from, kind, name, "is not a file of the resource folders");
        else
            checkMap(name);
        break;
    case Entrance:
        checkEntrance(name, context, from);
        break;
    case Sprite:
    case ActorSprite:
    case DoorSprite:
        checkSprite(name, from, kind);
        break;
    case Interface:
        checkInterface(name);
        break;
    case Script:
        if (!resolves(name))
            problem(from, kind, name, "is not a file of the resource folders");
        else
            checkScriptFile(name);
        break;
    case Music:
        checkMusic(name, from);
        break;
    case Sound:
        checkSound(name, from);
        break;
    case Font:
        // A font checked by name alone is tried at size 8. Interface files state sizes of their
        // own, so checkViewTree calls checkFont directly.
        checkFont(name, 8.0f, from);
        break;
    case Item:
        if (!hasKey("ItemLibrary.plist", name))
            problem(from, kind, name, "is not in \"ItemLibrary.plist\"");
        break;
    case Spell:
        if (!hasKey("SpellLibrary.plist", name))
            problem(from, kind, name, "is not in \"SpellLibrary.plist\"");
        break;
    case Recipe:
        if (!hasKey("CraftingLibrary.plist", name))
            problem(from, kind, name, "is not in \"CraftingLibrary.plist\"");
        break;
    case Enemy:
        checkEnemy(name, from);
        break;
    case BattleBackground:
        // "automatic" stands for no image of its own and passes. Other names are put into a file
        // name: "forest" needs "BattleBackground_forest.png".
        if (name != "automatic")
            checkImage("BattleBackground_" + name + ".png", from);
        break;
    case Achievement:
        if (!dictionaryAt(dictionaryAt(dataList("ScorePlatform.plist"), "achievements"), name.c_str()))
            problem(from, kind, name, "is not in \"ScorePlatform.plist\"");
        break;
    case Member: {
        bool found = false;
        KFDictionary* saves = dataList("DefaultSaves.plist");
        for (const std::string& story : keysOf(saves))
            found = found || dictionaryAt(dictionaryAt(dictionaryAt(saves, story.c_str()), "party"), "allCombatants")
                                 ->objectForKey(KFString(name.c_str()));
        if (!found)
            problem(from, kind, name, "is no combatant of a starting party");
        break;
    }
    case DataFile:
        if (!resolves(name))
            problem(from, kind, name, "is not a file of the resource folders");
        break;
    }
    // The name is remembered only if the whole check added no problem, including those found in
    // files it walked into. A map with a fault inside is thus not remembered by name, but checkMap
    // keeps its own key and does not walk it twice.
    if (mProblems.size() == before)
        mChecked.insert(key);
}

bool ContentCheck::imageLoads(const std::string& name) const {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(name.c_str()));
    if (path.isNull())
        return false;
    // Zeroed first, so the pixels pointer is null if the loader leaves it alone, and freeing null
    // does nothing.
    KGImageDecoder::Image image = {};
    u32 format = KGImageDecoder::loadImageFile(path, &image);
    // The image is decoded in full, and a format without pixels or with an empty width or height
    // counts as a failure.
    bool loaded = format != 0 && image.pixels && image.imageWidth > 0 && image.imageHeight > 0;
    std::free(image.pixels);
    return loaded;
}

void ContentCheck::checkImage(const std::string& name, const std::string& from) {
    if (!imageLoads(name))
        problem(from, Image, name, resolves(name) ? "does not decode" : "is not a file of the resource folders");
}

// A sprite's description loads and its texture decodes; an actor's walks south, a door's and
// a chest's open and close.
void ContentCheck::checkSprite(const std::string& name, const std::string& from, Kind kind) {
    // The name may come with or without its extension; maps, saves and scripts all end up here.
    std::string file = endsWith(name, ".ksprite") ? name : name + ".ksprite";
    KFDictionary* description = loadList(file);
    if (!description) {
        problem(from, kind, name, "has no sprite file that loads");
        return;
    }
    std::string texture = stringAt(dictionaryAt(description, "sprite"), "textureName");
    description->release();
    // Returns before a sprite is built, so the animations below are asked of a sprite whose
    // description and texture are known to load.
    if (texture.empty() || !imageLoads(texture)) {
        problem(from, kind, name, "names the texture \"" + texture + "\", which does not decode");
        return;
    }
    ::Sprite* sprite = new ::Sprite(KFString(withExtension(file, "").c_str()));
    // A null slot asks for nothing. An actor needs one animation, a door two, and a plain sprite
    // none, as both slots then stay null.
    const char* needed[2] = {kind == ActorSprite ? "walkSouth" : nullptr, nullptr};
    if (kind == DoorSprite) {
        needed[0] = "closed";
        needed[1] = "open";
    }
    for (const char* animation : needed) {
        if (animation && !sprite->hasAnimationNamed(animation))
            problem(from, kind, name, std::string("has no animation \"") + animation + "\"");
    }
    sprite->release();
}

// Music plays ".mp3" names as ".ogg" streams; sounds are ".wav" files; both go through the
// alias table first.
void ContentCheck::checkMusic(const std::string& name, const std::string& from) {
    KFObject* alias = AudioEngine::sharedEngine()->aliases()->objectForKey(KFString(name.c_str()));
    // Without a string in the alias table the name stands for its own file. The problem line later
    // shows both the name that was asked for and the file it led to.
    std::string file = alias && alias->objectType() == KFObjectTypeString ? text(alias) : name;
    if (endsWith(file, ".mp3"))
        file = withExtension(file, ".ogg");
    checkAudioFile(file, name, from, Music);
}

void ContentCheck::checkSound(const std::string& name, const std::string& from) {
    KFObject* alias = AudioEngine::sharedEngine()->aliases()->objectForKey(KFString(name.c_str()));
    std::string file = alias && alias->objectType() == KFObjectTypeString ? text(alias) : name;
    // The extension is replaced whatever it was, so "sfxCast" and "sfxCast.mp3" both lead to
    // "sfxCast.wav".
    checkAudioFile(withExtension(file, ".wav"), name, from, Sound);
}

void ContentCheck::checkAudioFile(const std::string& file, const std::string& name, const std::string& from,
                                  Kind kind) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(file.c_str()));
    KFData* data = path.isNull() ? nullptr : KFData::dataWithContentsOfFile(path);
    if (!data) {
        problem(from, kind, name, "plays \"" + file + "\", which is not a file of the resource folders");
        return;
    }
    kmix::Wav* decoded = new kmix::Wav();
    // A file that decodes but holds no frames would be silent, so it counts as not decoding. The
    // decoder is released before the bytes it was loaded from.
    bool loads = decoded->loadMem(static_cast<const u8*>(data->bytes()), data->length()) ==
                     kmix::AudioSource::LOAD_OK &&
                 decoded->frameCount() > 0;
    decoded->release();
    data->release();
    if (!loads)
        problem(from, kind, name, "plays \"" + file + "\", which does not decode");
}

void ContentCheck::checkAudioAliases() {
    KFDictionary* aliases = AudioEngine::sharedEngine()->aliases();
    if (aliases->count() == 0)
        problem("the game", Sound, "alias table", "is empty");
    for (const std::string& name : keysOf(aliases)) {
        std::string file = stringAt(aliases, name.c_str());
        // The table mixes music and sounds, and the extension of the target tells them apart. The
        // alias is passed on, not the file, because checkMusic and checkSound do the lookup
        // themselves.
        if (endsWith(file, ".mp3"))
            checkName(Music, name, "the audio alias table");
        else
            checkName(Sound, name, "the audio alias table");
    }
}

// An image font "<name>-<size>.kfi" or glyph table "<name>_<size>.xml" with its page image, or
// a vector font file; the fallback family stands in for nothing else.
void ContentCheck::checkFont(const std::string& name, float size, const std::string& from) {
    char sized[32];
    // "%g" drops trailing zeros, so size 8 is written "8" and size 10.5 is written "10.5". For a
    // font "Menu" at size 8 the first file tried is "Menu-8.kfi".
    std::snprintf(sized, sizeof sized, "%g", double(size));
    bool found = false;
    for (const std::string& file : {name + "-" + sized + ".kfi", name + "_" + sized + ".xml", name + ".ttc",
                                    name + ".ttf", name + ".otf"})
        found = found || resolves(file);
    // The search for a file comes before fontNamed, so a name without a font file is reported even
    // if fontNamed would hand back some font.
    if (!found) {
        problem(from, Font, name + " " + sized, "has no font file");
        return;
    }
    if (!KGFont::fontNamed(KFString(name.c_str()), size))
        problem(from, Font, name + " " + sized, "does not load");
}

void ContentCheck::checkEnemy(const std::string& name, const std::string& from) {
    std::string file = "Enemy" + name + ".plist";
    KFDictionary* description = loadList(file);
    if (!description) {
        problem(from, Enemy, name, "has no \"" + file + "\" that loads");
        return;
    }
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(file.c_str()));
    // The file is read a second time as a combatant, so portrait and music are the ones the game's
    // own class answers. Commands and drops are read from the plain list below.
    Combatant* enemy = new Combatant(path);
    KFString portraitName = enemy->portrait();
    std::string portrait = portraitName.cString() ? portraitName.cString() : "";
    // The portrait replaces the enemy's own name in the image: "Bat" without a portrait shows
    // "EnemyBat.png", and with the portrait "Wolf" it shows "EnemyWolf.png".
    std::string shown = "Enemy" + (portrait.empty() ? name : portrait) + ".png";
    KFString musicName = enemy->battleMusic();
    std::string music = musicName.cString() ? musicName.cString() : "";
    enemy->release();
    checkName(Image, shown, file);
    checkName(Music, music, file);
    KFArray* commands = arrayAt(description, "battleCommands");
    for (u32 i = 0; commands && i < commands->count(); i++) {
        std::string spell = stringAt(commands->objectAtIndex(i), "spell");
        if (!spell.empty())
            checkName(Spell, spell, file);
    }
    // Drops are item keys, alone or with their rates.
    KFArray* items = arrayAt(description, "items");
    for (u32 i = 0; items && i < items->count(); i++) {
        KFObject* drop = items->objectAtIndex(i);
        // A drop is either the item's key itself or a dictionary with the key under "item". One
        // with neither gives an empty name and is reported.
        checkName(Item, drop->objectType() == KFObjectTypeString ? text(drop) : stringAt(drop, "item"), file);
    }
    description->release();
}

void ContentCheck::checkEntrance(const std::string& entrance, const std::string& map, const std::string& from) {
    TileMap* tiles = new TileMap(KFString(map.c_str()));
    KFDictionary* entrances = tiles->entrances();
    int x = -1;
    int y = -1;
    bool named = entrances && entrances->objectForKey(KFString(entrance.c_str()));
    // An entrance need not be listed: "location_3_12" names a tile directly and is good on a map
    // at least 4 wide and 13 high. The signs are tested before the casts, because a negative
    // number would turn into a huge unsigned one.
    bool located = std::sscanf(entrance.c_str(), "location_%d_%d", &x, &y) == 2 && x >= 0 && y >= 0 &&
                   u32(x) < tiles->width() && u32(y) < tiles->height();
    tiles->release();
    if (!named && !located)
        problem(from, Entrance, entrance, "is not an entrance of \"" + map + "\"");
}

// Maps.

void ContentCheck::checkMap(const std::string& file) {
    std::string key = "map:" + file;
    if (mChecked.count(key))
        return;
    // Marked before the walk, not after it: a script on this map may open another map whose script
    // leads back here, and the second visit must stop at the test above.
    mChecked.insert(key);
    KFDictionary* description = loadList(file);
    TileMap* tiles = new TileMap(KFString(file.c_str()));
    // Both the list and the tile map are needed further down, so if either is unusable both are
    // released and the walk ends.
    if (!description || tiles->width() == 0 || tiles->layerCount() == 0) {
        problem(file, Map, file, "does not load");
        tiles->release();
        if (description)
            description->release();
        return;
    }
    // Tile sets: each image decodes; the tile properties of the set's own list.
    KFRef<KFArray> sets = tiles->tileSets();
    for (u32 i = 0; i < sets->count(); i++) {
        TileSet* set = static_cast<TileSet*>(sets->objectAtIndex(i));
        KFString imageName = set->image();
        KFString setName = set->name();
        std::string image = imageName.cString() ? imageName.cString() : "";
        if (image.empty() || !imageLoads(image)) {
            problem(file, Image, image,
                    std::string("of the tile set \"") + (setName.cString() ? setName.cString() : "") + "\" does not decode");
            // Without a usable image the set's own property list is passed over too, and the walk
            // goes on with the next set.
            continue;
        }
        // The properties of a set stand beside its image under the same name: "town.png" has
        // "town.plist". A set without such a file is no problem, since a null list gives no tiles
        // to walk.
        KFDictionary* setList = loadList(withExtension(image, ".plist"));
        checkTileProperties(dictionaryAt(setList, "tileProperties"), withExtension(image, ".plist"));
        if (setList)
            setList->release();
    }
    KFDictionary* map = dictionaryAt(description, "map");
    std::string music = stringAt(map, "backgroundMusic");
    if (!music.empty())
        checkName(Music, music, file);
    std::string thumbnail = stringAt(map, "mapThumbnail");
    if (!thumbnail.empty())
        checkName(Image, thumbnail, file);
    KFArray* assets = arrayAt(map, "assets");
    for (u32 i = 0; assets && i < assets->count(); i++)
        checkMapObject(static_cast<KFDictionary*>(assets->objectAtIndex(i)), file);
    KFDictionary* exits = dictionaryAt(map, "exits");
    // The script is stored in the map as text. An exit without one gives an empty string, which
    // compiles as an empty chunk and names nothing.
    for (const std::string& exit : keysOf(exits))
        checkScriptText(stringAt(dictionaryAt(exits, exit.c_str()), "script"), file + " exit " + exit);
    checkTileProperties(dictionaryAt(map, "tileProperties"), file);
    KFDictionary* enemies = dictionaryAt(map, "enemies");
    if (enemies)
        checkEnemySets(enemies->objectForKey("enemySets"), file + " enemy regions");
    tiles->release();
    description->release();
}

void ContentCheck::checkMapObject(KFDictionary* object, const std::string& from) {
    // checkMap casts the entries without looking at their type, so the type is tested here before
    // anything is read from the object.
    if (!object || object->objectType() != KFObjectTypeDictionary) {
        problem(from, Sprite, "map object", "is not a dictionary");
        return;
    }
    // Map objects are told apart by position, with fractions cut off, as in "Town.ktilemap object
    // at 12,7".
    std::string where = from + " object at " + std::to_string(int(object->floatForKey("x"))) + "," +
                        std::to_string(int(object->floatForKey("y")));
    KFDictionary* behaviour = dictionaryAt(object, "behavior");
    std::string type = stringAt(behaviour, "type");
    // The behaviour decides which animations are needed: doors and chests must open and close, a
    // switch needs none of them, and any other type, or none, is taken for an actor that walks.
    Kind sprite = type == "door" || type == "treasure" ? DoorSprite : type == "switch" ? Sprite : ActorSprite;
    checkName(sprite, stringAt(object, "filename"), where);
    for (const char* key : {"item", "lockItem"}) {
        std::string item = stringAt(behaviour, key);
        if (!item.empty())
            checkName(Item, item, where);
    }
    if (behaviour)
        checkEnemySets(behaviour->objectForKey("enemies"), where);
    KFDictionary* scripts = dictionaryAt(object, "scripts");
    for (const std::string& cue : keysOf(scripts))
        checkScriptText(stringAt(scripts, cue.c_str()), where + " " + cue);
    // A story's own version of the object over the shared one.
    KFDictionary* stories = dictionaryAt(object, "story");
    for (const std::string& story : keysOf(stories)) {
        KFDictionary* variant = dictionaryAt(stories, story.c_str());
        // A story's version need not name a sprite, as the shared one then stands. If it does, the
        // new sprite has to meet the needs of the shared object's type.
        std::string filename = stringAt(variant, "filename");
        if (!filename.empty())
            checkName(sprite, filename, where + " " + story);
        if (KFDictionary* own = dictionaryAt(variant, "behavior"))
            checkEnemySets(own->objectForKey("enemies"), where + " " + story);
        KFDictionary* ownScripts = dictionaryAt(variant, "scripts");
        for (const std::string& cue : keysOf(ownScripts))
            checkScriptText(stringAt(ownScripts, cue.c_str()), where + " " + story + " " + cue);
    }
}

void ContentCheck::checkEnemySets(KFObject* sets, const std::string& from) {
    // The sets are lists within lists, and strings flattens them: [["Bat", "Bat"], ["Wolf"]] gives
    // three names, of which the second "Bat" is already known if the first resolved.
    for (const std::string& enemy : strings(sets))
        checkName(Enemy, enemy, from);
}

void ContentCheck::checkTileProperties(KFDictionary* properties, const std::string& from) {
    // Serves both the properties in a tile set's own list and those in a map; the origin passed in
    // tells which of the two a problem came from.
    for (const std::string& tile : keysOf(properties)) {
        KFDictionary* entry = dictionaryAt(properties, tile.c_str());
        std::string background = stringAt(entry, "battleBackground");
        if (!background.empty())
            checkName(BattleBackground, background, from + " " + tile);
        KFDictionary* scripts = dictionaryAt(entry, "scripts");
        for (const std::string& cue : keysOf(scripts))
            checkScriptText(stringAt(scripts, cue.c_str()), from + " " + tile + " " + cue);
    }
}

// Interface files.

void ContentCheck::checkInterface(const std::string& file) {
    std::string key = "interface:" + file;
    if (mChecked.count(key))
        return;
    mChecked.insert(key);
    KFDictionary* description = loadList(file);
    KFDictionary* root = dictionaryAt(description, "view");
    KUView* view = root ? createViewFromDictionary(root) : nullptr;
    if (!view)
        problem(file, Interface, file, "has no view tree that loads");
    else
        view->release();
    // The description is walked even when no view could be made from it, because that walk can
    // name the class, font or image at fault.
    if (root)
        checkViewTree(root, file);
    if (description)
        description->release();
}

// Every view's class is known; every image it names decodes and every font it names loads.
void ContentCheck::checkViewTree(KFDictionary* view, const std::string& from) {
    std::string kind = stringAt(view, "class");
    std::string id = stringAt(view, "objectID");
    std::string where = from + (id.empty() ? "" : " " + id);
    if (!viewClassRegistry()->objectForKey(KFString(kind.c_str())))
        problem(where, Interface, kind, "is not a view class");
    std::string font = stringAt(view, "font");
    if (!font.empty()) {
        float size = view->objectForKey("fontSize") ? view->floatForKey("fontSize") : 8.0f;
        // The size belongs to the key because an image font has a file for each size: a family
        // found at 8 may have none at 12.
        std::string key = "font:" + font + std::to_string(size);
        if (!mChecked.count(key)) {
            size_t before = mProblems.size();
            checkFont(font, size, where);
            if (mProblems.size() == before)
                mChecked.insert(key);
        }
    }
    // Images stand as plain values or inside state dictionaries ("Normal", "Selected", ...).
    std::vector<KFDictionary*> holders = {view};
    // Goes one level down and no further. Views below this one are reached through "subviews" at
    // the end.
    for (const std::string& entry : keysOf(view)) {
        if (KFDictionary* inner = dictionaryAt(view, entry.c_str()))
            holders.push_back(inner);
    }
    for (KFDictionary* holder : holders) {
        for (const std::string& entry : keysOf(holder)) {
            std::string value = stringAt(holder, entry.c_str());
            // Images are recognised by the extension of the value, not by its key, so a new image
            // property of some view class is covered without a change here.
            if (endsWith(value, ".png") || endsWith(value, ".jpg"))
                checkName(Image, value, where);
        }
    }
    KFArray* subviews = arrayAt(view, "subviews");
    for (u32 i = 0; subviews && i < subviews->count(); i++) {
        KFObject* entry = subviews->objectAtIndex(i);
        // The file name is passed on, not the longer text made for this view, so a problem names
        // the file and the one view concerned and not the chain of its parents.
        if (entry->objectType() == KFObjectTypeDictionary)
            checkViewTree(static_cast<KFDictionary*>(entry), from);
    }
}

void ContentCheck::checkInterfaceNeeds(const InterfaceNeeds& needs) {
    KFDictionary* description = loadList(needs.file);
    KFDictionary* root = dictionaryAt(description, "view");
    KUView* view = root ? createViewFromDictionary(root) : nullptr;
    if (!view) {
        problem(needs.file, Interface, needs.file, "does not load");
    } else {
        // The lookup goes through the finished view tree with the same call that screens use, so
        // it covers views at any depth the call reaches.
        for (const char* objectID : needs.objectIDs) {
            if (!view->viewWithObjectID(KFString(objectID)))
                problem(needs.file, Interface, objectID, "is no objectID of its views");
        }
        view->release();
    }
    // If the file did not load, this is null as well, and each needed state is reported in
    // addition to the file.
    KFDictionary* states = dictionaryAt(dictionaryAt(description, "animator"), "states");
    for (const char* state : needs.states) {
        if (!dictionaryAt(states, state))
            problem(needs.file, Interface, state, "is no state of its animator");
    }
    if (description)
        description->release();
}

// Scripts.

void ContentCheck::checkScriptFile(const std::string& file) {
    std::string key = "script:" + file;
    if (mChecked.count(key))
        return;
    // Marked before the text is read, since two scripts may import each other: the second visit to
    // the first one returns at the test above.
    mChecked.insert(key);
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString(file.c_str()));
    KFData* data = path.isNull() ? nullptr : KFData::dataWithContentsOfFile(path);
    if (!data) {
        problem(file, Script, file, "does not load");
        return;
    }
    std::string code(static_cast<const char*>(data->bytes()), data->length());
    data->release();
    checkScriptText(code, file);
}

void ContentCheck::checkScriptText(const std::string& code, const std::string& from) {
    // The state serves only to compile. The chunk is not called, so neither Lua's libraries nor
    // the game's functions have to be registered in it.
    lua_State* state = luaL_newstate();
    if (luaL_loadbuffer(state, code.data(), code.size(), from.c_str()) != 0) {
        // The message lives in the Lua state, so it has to be copied into the problem before the
        // state is closed.
        const char* message = lua_tostring(state, -1);
        problem(from, Script, from, std::string("does not compile: ") + (message ? message : ""));
    }
    lua_close(state);
    for (const NameTakingFunction& function : kNameTakingFunctions) {
        std::string call = function.name;
        for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            size_t open = at + call.size();
            skipSpace(code, &open);
            // The name must stand alone and be followed by a bracket, with spaces allowed between
            // them. "reopenMap(" fails on the letter before it, "npc:giveItem(" on the colon, and
            // "hasItemKey(" because a letter follows where the bracket should be.
            bool whole = (at == 0 || (!isNameCharacter(code[at - 1]) && code[at - 1] != '.' && code[at - 1] != ':')) &&
                         open < code.size() && code[open] == '(';
            // "function openMap(...)" defines, it does not call.
            bool defines = at >= 9 && code.compare(at - 9, 9, "function ") == 0;
            if (!whole || defines)
                continue;
            std::vector<Argument> arguments = callArguments(code, open);
            // Holds the map named earlier in the same call: openMap("Town.ktilemap", "north")
            // checks "north" against that map. If the map is an expression this stays empty, and
            // the entrance is left unchecked because there is nothing to check it against.
            std::string map;
            for (size_t i = 0; i < arguments.size() && i < function.arguments.size(); i++) {
                Kind kind = function.arguments[i];
                if (!arguments[i].literal || kind == None)
                    continue;
                for (const std::string& name : arguments[i].literals) {
                    // "random" is a word of the call and not the name of an enemy file.
                    if (kind == Enemy && name == "random")
                        continue;
                    if (kind == Entrance) {
                        if (!map.empty())
                            checkName(Entrance, name, from + " " + call, map);
                    } else {
                        checkName(kind, name, from + " " + call);
                    }
                    if (kind == Map)
                        map = name;
                }
            }
        }
    }
}

// The views and animator states each screen reads from its interface file, by the names the
// screens look them up with.
const std::vector<ContentCheck::InterfaceNeeds>& ContentCheck::interfaceTable() {
    // Built once, on the first call. A row gives the file, the objectIDs and the animator states;
    // with both lists empty it still asks that the file loads as a view. An ID that a screen
    // starts to look up is checked only once it is added to its row.
    static const std::vector<InterfaceNeeds> table = {
        {"MainMenu.kinterface", {"continueGameButton", "cloudImageView", "blinder"}, {"16bit", "8bit"}},
        {"ContinueGame.kinterface",
         {"backgroundView", "blinder", "headerView", "startView", "saveMenuView", "storyTableView", "newGameButton",
          "continueGameButton", "backButton"},
         {}},
        {"StoryCell.kinterface", {"nameLabel"}, {}},
        {"Game.kinterface", {"miniMapView", "miniMapDotView"}, {"town", "overworld"}},
        {"SecondaryView.kinterface",
         {"overlayContainerView", "miniMapView", "miniMapImageView", "blinder", "controlParentView"},
         {}},
        {"Control.kinterface",
         {"dpadImageView", "primaryButton", "secondaryButton", "statusButton", "virtualControllerView"},
         {}},
        {"Textbox.kinterface",
         {"container", "textboxBackgroundImageView", "textboxScrollView", "textboxLabel", "headerView", "headerLabel"},
         {"appear", "disappear"}},
        {"Monologue.kinterface", {"monologueLabel"}, {}},
        {"Shop.kinterface",
         {"modeSelectorView", "buyItemsButton", "sellItemsButton", "doneButton", "itemStatsView", "itemStatsLabel",
          "purchaseView", "purchaseLabel", "purchasePriceLabel", "purchaseButton", "purchaseCancelButton",
          "purchaseAmountParentView", "sellView", "sellLabel", "sellPriceLabel", "sellButton", "sellCancelButton",
          "sellAmountParentView", "equipView", "equipButton", "notNowButton"},
         {}},
        {"Inn.kinterface", {"rateLabel", "stayButton", "leaveButton"}, {}},
        {"Priest.kinterface", {"recordButton", "leaveButton"}, {}},
        {"PriestCrossSave.kinterface", {"recordButton", "cloudButton", "leaveButton"}, {}},
        {"Warp.kinterface", {"doneButton"}, {}},
        {"List.kinterface", {"listView", "headerLabel", "dismissButton"}, {}},
        {"ListCell.kinterface", {"nameLabel"}, {}},
        {"Crafting.kinterface", {"contentView", "descriptionLabel", "itemStatsView", "itemStatsLabel"}, {}},
        {"Status.kinterface",
         {"pageView", "statusView", "itemsButton", "magicButton", "equipmentButton", "optionsButton", "quitButton",
          "timeLabel"},
         {"main", "equip", "options", "quests", "bestiary"}},
        {"Inventory.kinterface", {"listTableView", "descriptionLabel", "itemStatsView", "itemStatsLabel", "dismissButton"}, {}},
        {"ItemCell.kinterface", {"nameLabel", "costLabel"}, {}},
        {"ItemHeaderCell.kinterface", {"organizeButton", "unequipButton"}, {}},
        {"SpellList.kinterface",
         {"listTableView", "descriptionLabel", "combatantNameLabel", "combatantStatusLabel", "dismissButton",
          "previousCombatantButton", "nextCombatantButton"},
         {}},
        {"Equipment.kinterface",
         {"combatantNameLabel", "combatantStatusLabel", "dismissButton", "optimizeButton", "previousCombatantButton",
          "nextCombatantButton"},
         {}},
        {"CombatantStatus.kinterface",
         {"combatantNameLabel", "dismissButton", "previousCombatantButton", "nextCombatantButton", "strengthLabel",
          "agilityLabel", "vitalityLabel", "intelligenceLabel", "luckLabel", "attackLabel", "defenseLabel",
          "magicDefenseLabel", "experienceLabel", "nextExperienceLabel"},
         {}},
        {"QuestLog.kinterface", {"questsTableView", "tasksTableView"}, {}},
        {"QuestCell.kinterface", {"questTitleLabel"}, {}},
        {"TaskCell.kinterface", {"taskTitleLabel", "completedImageView"}, {}},
        {"Bestiary.kinterface", {"combatantsTableView", "headerLabel", "dismissButton"}, {}},
        {"BestiaryCell.kinterface", {"nameLabel"}, {}},
        {"BestiaryCombatant.kinterface",
         {"combatantImageView", "backgroundImageView", "nameLabel", "dismissButton", "previousCombatantButton",
          "nextCombatantButton", "experienceLabel", "goldLabel"},
         {}},
        {"Options.kinterface",
         {"dismissButton", "optionsGroupScrollView", "textSpeedSlider", "musicVolumeSlider",
          "soundEffectsVolumeSlider", "retroGraphicsSwitch", "retroMusicSwitch", "visibleMonstersSwitch",
          "virtualControllerSwitch", "keyConfigurationButton", "fullScreenSwitch"},
         {}},
        {"Battle.kinterface",
         {"floatingEnemyViewContainer", "commandView", "attackButton", "defendButton", "magicButton", "itemButton", "runButton",
          "backButton", "statusView"},
         {"playerDamaged"}},
        {"BattleTop.kinterface", {"enemyContainer", "battleView-background"}, {}},
        {"CombatantList.kinterface",
         {"combatantSelectorView", "combatantListView", "combatantTableView", "headerLabel", "dismissButton"},
         {}},
        {"CombatantCell.kinterface", {"nameLabel", "statusLabel"}, {}},
        {"OverscanAdjustment.kinterface", {}, {}},
        {"KolvexSplashScreenView.kinterface", {}, {}},
    };
    return table;
}
