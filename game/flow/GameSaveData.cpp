/*
 * Reads and writes the dictionary of one saved game. On the way out, update refreshes the
 * entrance, quests, place, party, variables and version in the dictionary, and serialised turns it
 * into JSON. On the way in, the readers go through valueOfType, so a value of the wrong type is
 * treated like a missing one, while damagedPart names the first part that cannot be loaded. After
 * a death, respawnPoint chooses the map and entrance from the save, and applyDeathPenalty changes
 * the live party and variables, not the save.
 */
#include "game/flow/GameSaveData.h"

#include <cmath>

#include "app/platform/UbiquitousKeyValueStore.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/flow/MapTransitionsHost.h"
#include "game/flow/QuestLog.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"

// Each of these parts has its own cap, and only their sum must fit. Raising one cap alone can
// therefore fail the build here, instead of producing a save that is too large while playing.
static_assert(GameVariables::kHeldBytesCap + QuestLog::kHeldBytesCap + GameSaveData::kRespawnMessageBytesCap +
                      GameSaveData::kOtherPartsBytes <=
                  GameSaveData::kSavedBytesCap,
              "the parts scripts fill must fit one save together");
// Ties the two limits together: changing either one alone stops the build.
static_assert(GameSaveData::kSavedBytesCap == UbiquitousKeyValueStore::MaximumFileSize,
              "a save is one entry of the store");

namespace {
const double kSaveVersion = 2.1;
const u32 kKeptGold = 1000;
const u32 kHalvedFrom = 2000;

// Takes over the copy, which is new.
void setCopy(KFDictionary* save, KFObject* copy, const char* key) {
    save->setObjectForKey(KFRef<KFObject>::adopt(copy), KFString(key));
}

void setLocation(KFDictionary* save, KFVector3 location, const char* key) {
    setCopy(save, dictionaryWithVector3(location), key);
}

bool isAbsentOrOfType(const KFObject* value, u32 type) {
    return !value || value->objectType() == type;
}

// A saved point is numbers: x and y, and z when it is there. A string, list or dictionary
// would read as 0 and put the party in a corner of the map.
bool isNumericPoint(const KFDictionary* point) {
    KFObject* x = point->objectForKey("x");
    KFObject* y = point->objectForKey("y");
    return x && y && x->objectType() == KFObjectTypeNumber && y->objectType() == KFObjectTypeNumber &&
           isAbsentOrOfType(point->objectForKey("z"), KFObjectTypeNumber);
}

bool isFinite(KFVector3 point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// A tile number that an int holds, however far off the map the saved value lies.
int roundedTile(float value) {
    // Converting a float beyond the integer's range is undefined, so the value is clamped first.
    // The limit lies well within the 2147483647 of a 32-bit int: a saved 5e12 becomes 1000000000.
    const float limit = 1.0e9f;
    return int(std::lround(std::fmax(-limit, std::fmin(limit, value))));
}

// "location_%d_%d" of a location dictionary's x and y, rounded to the nearest tile.
KFString entranceAt(KFVector3 point) {
    // The point (12.4, 7.5) gives "location_12_8", as lround takes halves away from zero.
    return KFString::stringWithFormat("location_%d_%d", roundedTile(point.x), roundedTile(point.y));
}
} // namespace

GameSaveData::GameSaveData(KFDictionary* save) : mSave(save) {}

KFString GameSaveData::className() const {
    return "GameSaveData";
}

KFObject* GameSaveData::valueOfType(const char* key, u32 type) const {
    // The callers cast the result with static_cast, which is valid only because the type asked for
    // here matches the class they cast to. Change both together.
    return valueOfTypeForKey(mSave, key, type);
}

// Writing.

bool GameSaveData::update(s32 mode, const GameSavePlace& place, const char* entrance,
                          const KFString& respawnMessage, const KFArray& quests, const KFDictionary& party,
                          const KFDictionary& gameVariables) {
    // Checked before anything is written, so a refused update leaves the save as it was. Returning
    // to the respawn point needs no present place, because its map and location come from the save
    // itself.
    if (!mSave || (mode != kModeReturnToRespawn && !place.exists)) {
        return false;
    }
    // Without an entrance the old one must go: entranceForLoading would otherwise find it and
    // bring the party in by an entrance of an earlier save.
    if (entrance) {
        mSave->setStringForKey(KFString(entrance), KFString("entrance"));
    } else {
        mSave->removeObjectForKey(KFString("entrance"));
    }
    setCopy(mSave, new KFArray(quests), "quests");
    writePlace(mode, place, respawnMessage);
    setCopy(mSave, party.deepCopy(), "party");
    setCopy(mSave, gameVariables.deepCopy(), "gameVariables");
    // A double, so that the continue screen's check reads 2.1 and not 2.0999999.
    mSave->setDoubleForKey(kSaveVersion, KFString("saveVersion"));
    return true;
}

void GameSaveData::writePlace(s32 mode, const GameSavePlace& place, const KFString& respawnMessage) {
    // Only the file name is saved, without its folder: "maps/Town.ktilemap" is kept as
    // "Town.ktilemap".
    KFString mapKey = place.mapPath.lastComponentSeparatedByString("/");
    switch (mode) {
    case kModeSetRespawn:
        mSave->setStringForKey(mapKey, KFString("respawnMap"));
        setLocation(mSave, place.location, "respawnLocation");
        // An empty message removes the stored one, which belonged to the earlier respawn point and
        // would otherwise be shown for this one.
        if (respawnMessage.length() > 0) {
            mSave->setStringForKey(respawnMessage, KFString("respawnMessage"));
        } else {
            mSave->removeObjectForKey(KFString("respawnMessage"));
        }
        // The respawn point is also where the game stands.
        [[fallthrough]];
    case kModeUpdate:
        mSave->setStringForKey(mapKey, KFString("map"));
        setLocation(mSave, place.location, "location");
        break;
    case kModeReturnToRespawn: {
        KFObject* map = valueOfType("respawnMap", KFObjectTypeString);
        KFObject* location = valueOfType("respawnLocation", KFObjectTypeDictionary);
        // Both or neither: a respawn map taken without its location would be paired with
        // coordinates of another map. Without a complete pair the game keeps the map and location
        // it was last saved with. Copies are stored, so the respawn entries and the current ones
        // do not share an object.
        if (map && location) {
            setCopy(mSave, map->copy(), "map");
            setCopy(mSave, static_cast<KFDictionary*>(location)->deepCopy(), "location");
        }
        break;
    }
    // An unknown mode leaves the saved place alone, while update still writes the party, quests
    // and variables.
    default:
        break;
    }
}

KFData* GameSaveData::serialised(const KFDictionary* save) {
    return save ? dataWithPropertyList(save, KFPropertyListFormatJSON) : nullptr;
}

// Loading.

KFString GameSaveData::mapFileForSavedKey(const KFString& key) {
    // The old name is resolved before anything else: its extension is part of the old name.
    KFString file = mapFileForKey(key);
    // A name that has no extension after the mapping, such as "Town", becomes "Town.ktilemap"; one
    // that has an extension keeps it.
    if (file.pathExtension().length() == 0) {
        file = file.stringByAppendingPathExtension(KFString("ktilemap"));
    }
    return file;
}

bool GameSaveData::hasMap() const {
    return valueOfType("map", KFObjectTypeString) != nullptr;
}

KFString GameSaveData::mapFile() const {
    KFObject* map = valueOfType("map", KFObjectTypeString);
    return map ? mapFileForSavedKey(map->description()) : KFString("");
}

KFVector3 GameSaveData::location() const {
    KFDictionary* location = static_cast<KFDictionary*>(valueOfType("location", KFObjectTypeDictionary));
    KFVector3 point = location ? vector3FromDictionary(location) : KFVector3{};
    // One coordinate that is no number or not finite discards the whole point. The result is then
    // the marker noLocation, which locationOnMap recognises and passes on unchanged.
    return location && isNumericPoint(location) && isFinite(point) ? point : MapTransitionsHost::noLocation();
}

KFVector3 GameSaveData::locationOnMap(KFVector3 location, u32 width, u32 height) {
    // The sizes are unsigned, so a width of 0 minus 1 would wrap round to 4294967295 and the clamp
    // would hold nothing back. The marker must not be clamped either, or it would turn into a real
    // tile.
    if (MapTransitionsHost::isNoLocation(location) || width == 0 || height == 0) {
        return location;
    }
    // The last tile is one less than the size: on a map 20 tiles wide, x = 25 becomes 19 and x =
    // -3 becomes 0.
    location.x = std::fmax(0.0f, std::fmin(float(width - 1), location.x));
    location.y = std::fmax(0.0f, std::fmin(float(height - 1), location.y));
    return location;
}

KFString GameSaveData::entranceForLoading(const char* entrance) const {
    // The caller's entrance comes first, then the saved one. "Intro" is chosen only for a save
    // that has no entrance but has intro lines, and an empty string is the answer when there is
    // nothing to go by.
    if (entrance) {
        return KFString(entrance);
    }
    KFObject* saved = valueOfType("entrance", KFObjectTypeString);
    if (saved) {
        return saved->description();
    }
    KFArray* intro = introText();
    return intro && intro->count() > 0 ? KFString("Intro") : KFString("");
}

KFArray* GameSaveData::quests() const {
    return static_cast<KFArray*>(valueOfType("quests", KFObjectTypeArray));
}

KFDictionary* GameSaveData::party() const {
    return static_cast<KFDictionary*>(valueOfType("party", KFObjectTypeDictionary));
}

bool GameSaveData::hasMapFile() const {
    KFString file = mapFile();
    if (file.length() == 0) {
        return false;
    }
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // An absolute path is used as it stands; any other name is looked up among the resources,
    // where a null path counts as no file.
    KFString path = file.hasPrefix("/") ? file : environment->pathForResource(file);
    return !path.isNull() && environment->fileExists(path, nullptr);
}

bool GameSaveData::hasDamagedParty() const {
    // Reads the raw entry instead of calling party(), which returns null for a wrong type as well.
    // That way a party saved as a string is reported as damaged, while a save without a party is
    // not.
    KFObject* party = mSave ? mSave->objectForKey("party") : nullptr;
    if (!party) {
        return false;
    }
    return party->objectType() != KFObjectTypeDictionary ||
           !Party::isRestorableState(static_cast<KFDictionary*>(party));
}

bool GameSaveData::isDamaged() const {
    // The saved fields are checked first, so the file system is asked only about a save that
    // passes them.
    return isDamagedBesidesItsMapFile() || !hasMapFile();
}

bool GameSaveData::isDamagedBesidesItsMapFile() const {
    return damagedPart().length() > 0;
}

KFString GameSaveData::damagedPart() const {
    if (!mSave) {
        return KFString("save");
    }
    // The checks stop at the first part that fails, and an empty string means that none did. Parts
    // inside a dictionary are named with its key in front, as in "party." followed by the party's
    // own answer.
    if (const char* field = damagedFieldOfForm(mSave, SavedFormGame)) {
        return KFString(field);
    }
    if (!hasMap()) {
        return KFString("map");
    }
    KFDictionary* party = this->party();
    // A missing party or missing variables add no damage at this point; only those present are
    // looked into.
    KFString part = party ? Party::damagedPart(party) : KFString("");
    if (part.length() > 0) {
        return KFString("party.").stringByAppendingString(part);
    }
    KFDictionary* variables = gameVariables();
    const char* variable = variables ? damagedFieldOfForm(variables, SavedFormGameVariables) : nullptr;
    return variable ? KFString::stringWithFormat("gameVariables.%s", variable) : KFString("");
}

KFDictionary* GameSaveData::gameVariables() const {
    return static_cast<KFDictionary*>(valueOfType("gameVariables", KFObjectTypeDictionary));
}

KFArray* GameSaveData::introText() const {
    return static_cast<KFArray*>(valueOfType("introText", KFObjectTypeArray));
}

// Death.

bool GameSaveData::respawnPoint(KFString* mapFile, KFString* entrance) const {
    // The respawn point is tried first, then the place last saved. Each pair is accepted or
    // rejected as a whole, so a map is never joined with the location of the other pair.
    const char* pairs[2][2] = {{"respawnMap", "respawnLocation"}, {"map", "location"}};
    for (const auto& pair : pairs) {
        KFObject* map = valueOfType(pair[0], KFObjectTypeString);
        KFObject* location = valueOfType(pair[1], KFObjectTypeDictionary);
        KFVector3 point = location ? vector3FromDictionary(static_cast<KFDictionary*>(location)) : KFVector3{};
        // Unlike location(), this leaves an infinite z alone, since the entrance is built from x
        // and y only. The two results are written only on success; on false the caller's strings
        // are unchanged.
        if (map && location && isNumericPoint(static_cast<KFDictionary*>(location)) && std::isfinite(point.x) &&
            std::isfinite(point.y)) {
            *mapFile = mapFileForSavedKey(map->description());
            *entrance = entranceAt(point);
            return true;
        }
    }
    return false;
}

KFString GameSaveData::respawnMessage() const {
    KFObject* message = valueOfType("respawnMessage", KFObjectTypeString);
    return message ? message->description() : KFString("");
}

u32 GameSaveData::goldAfterDeath(u32 gold) {
    // Up to 1000 nothing is lost, and above that the party never falls below 1000: 800 stays 800,
    // 1500 becomes 1000 where halving would leave 750, 2000 becomes 1000 and 5001 becomes 2500.
    if (gold <= kKeptGold) {
        return gold;
    }
    return gold < kHalvedFrom ? kKeptGold : gold / 2;
}

void GameSaveData::applyDeathPenalty(Party* party, GameVariables* variables) {
    variables->removeVariableForKey(KFString("shipBattle"));
    variables->removeVariableForKey(KFString("defeatedEnemies"));
    // Call this once for each death: a second call would cut the gold again, from 5001 to 2500 and
    // then to 1250.
    party->setGold(goldAfterDeath(party->gold()));
    // Only the active members are restored here; the loop does not reach combatants outside this
    // list.
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        member->setHitPoints(member->maximumHitPoints());
        member->setMagicPoints(member->maximumMagicPoints());
        member->clearStatus();
    }
}

GameSaveData::~GameSaveData() {}
