/*
 * Turns a saved game into the few texts and the mark shown for its slot. The save data is read
 * into a dictionary, from which the leading member gives the title and the points line, the map
 * gives the subtitle, and the story gives the icon and the cleared mark. The helpers pass over
 * missing entries, so an incomplete save still gets a full description.
 */
#include "game/flow/SaveSlotMetadata.h"

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"

namespace {

// The member a loaded game would lead with, whichever form the save keeps its party in.
KFDictionary* leadingMember(const KFDictionary* save) {
    return Party::savedLeadingMember(dictionaryValueForKey(save, "party"));
}

// The level is added only when the member has one: a member named Mira at level 12 gives "Mira -
// Lv 12", without a level just "Mira". No member or no name gives the default title, while the
// slot's other texts still come from the save.
KFString titleOf(const KFDictionary* member) {
    KFObject* name = member ? member->objectForKey("name") : nullptr;
    if (!name) {
        return KFString("Vaelmoor");
    }
    KFString title = name->description();
    KFObject* level = member->objectForKey("level");
    if (level) {
        title = KFString::stringWithFormat("%s - Lv %d", title.cString(), level->intValue());
    }
    return title;
}

// One "<label>%d/%d" part, empty unless both values are present.
KFString pairOf(const KFDictionary* member, const char* format, const char* currentKey,
                const char* maximumKey) {
    // The format must take exactly two integers, current first. Values 35 and 50 with "HP:%d/%d"
    // give "HP:35/50"; a missing maximum drops the whole part, not just one number.
    KFObject* current = member ? member->objectForKey(currentKey) : nullptr;
    KFObject* maximum = member ? member->objectForKey(maximumKey) : nullptr;
    if (!current || !maximum) {
        return KFString("");
    }
    return KFString::stringWithFormat(format, current->intValue(), maximum->intValue());
}

KFString descriptionOf(const KFDictionary* member) {
    KFString hp = pairOf(member, "HP:%d/%d", "hitPoints", "maximumHitPoints");
    // The space that parts the two pairs belongs to this format, so it goes away together with the
    // magic points when they are missing.
    KFString mp = pairOf(member, " MP:%d/%d", "magicPoints", "maximumMagicPoints");
    return KFString::stringWithFormat("%s%s", hp.cString(), mp.cString());
}

// Needs a save that is not null; saveSlotMetadataOfSave returns the defaults before it gets here
// without one.
KFString subtitleOf(const KFDictionary* save) {
    KFObject* map = save->objectForKey("map");
    return map ? mapDisplayName(map->description()) : KFString("");
}

// The story and its cleared mark come from the save's own game variables, so that a slot
// described again at the menu keeps its chapter; a save without them falls back on the
// shared game variables of the moment.
void storyOf(const KFDictionary* save, KFString* story, bool* cleared) {
    KFDictionary* variables = dictionaryValueForKey(save, "gameVariables");
    if (variables) {
        // Once the save has its own variables, the shared ones are not asked for anything: a
        // missing or non-text story becomes empty, and a missing "storyCompleted" means not
        // cleared.
        KFObject* key = variables->objectForKey("story");
        *story = key && key->objectType() == KFObjectTypeString ? key->description() : KFString("");
        KFObject* completed = variables->objectForKey("storyCompleted");
        *cleared = completed && completed->boolValue();
        return;
    }
    GameVariables* shared = GameVariables::sharedGameVariables();
    *story = shared->story();
    KFObject* completed = shared->variableForKey(KFString("storyCompleted"));
    *cleared = completed && completed->boolValue();
}

// The caller owns the returned dictionary and must release it.
KFDictionary* metadataWith(const KFString& title, const KFString& subtitle, const KFString& description,
                           const KFString& icon, bool cleared) {
    KFDictionary* metadata = new KFDictionary(4);
    metadata->setStringForKey(title, KFString("title"));
    metadata->setStringForKey(subtitle, KFString("subtitle"));
    metadata->setStringForKey(description, KFString("description"));
    metadata->setStringForKey(icon, KFString("iconName"));
    metadata->setBoolForKey(cleared, KFString("cleared"));
    return metadata;
}

} // namespace

// Only the four keys in the table have an image of their own. Another key, such as "Harlo2", or an
// empty story gets the empty slot's image.
KFString saveSlotIconForStory(const KFString& story) {
    static const char* const icons[][2] = {{"Harlo1", "HarloSaveSlot.png"},
                                           {"Pelkins1", "PelkinsSaveSlot.png"},
                                           {"Tobric1", "TobricSaveSlot.png"},
                                           {"Blockmere1", "BlockmereSaveSlot.png"}};
    for (const auto& entry : icons) {
        if (story.isEqualToCString(entry[0])) {
            return KFString(entry[1]);
        }
    }
    return KFString("EmptySaveSlot.png");
}

// The dictionary read from the data is held only for this call. Null data skips the reading and
// goes on as a null save, which gives the defaults.
KFDictionary* saveSlotMetadata(KFData* saveData) {
    auto save = KFRef<KFDictionary>::adopt(saveData ? dictionaryWithPropertyListData(saveData) : nullptr);
    return saveSlotMetadataOfSave(save);
}

KFDictionary* saveSlotMetadataOfSave(KFDictionary* save) {
    if (!save) {
        return metadataWith(KFString("Vaelmoor"), KFString(""), KFString(""), KFString("EmptySaveSlot.png"),
                            false);
    }
    KFDictionary* member = leadingMember(save);
    KFString story;
    bool cleared = false;
    storyOf(save, &story, &cleared);
    return metadataWith(titleOf(member), subtitleOf(save), descriptionOf(member), saveSlotIconForStory(story),
                        cleared);
}
