#pragma once
// GameVariables: the one store of game-wide state that outlives maps and scripts: the story
// key of the chapter being played (maps and scripts pick their chapter's variants by it), the
// variables that scripts set and read and the bestiary keeps its counters in, all saved with
// the game, and the starting data of every chapter from "DefaultSaves.plist".
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "game/rules/SavedShares.h"

class GameVariables : public KFObject {
public:
    // Story "Harlo1", no variables, the default saves of the resource "DefaultSaves.plist".
    GameVariables();
    // The same with the default saves read from the given file (none when it is missing).
    explicit GameVariables(const KFString& defaultSavesPath);
    GameVariables(const GameVariables&) = delete;
    GameVariables& operator=(const GameVariables&) = delete;

    // Made on first use, with the default saves the resources hold then.
    static GameVariables* sharedGameVariables();
    // The shared variables if they were made, else null (nothing is made).
    static GameVariables* existingGameVariables();
    // Puts other variables in place of the shared ones (retained; the old ones released); null
    // makes them again on the next use, reading the default saves anew.
    static void setSharedGameVariables(GameVariables* variables);

    virtual void setStory(const KFString& story);
    virtual KFString story() const;

    // A new list of the stories offered on the title screen ("availableStories_debug" while the
    // setting "cheatMenuEnabled" is on); empty without the file or the list.
    virtual KFArray availableStories() const;
    // The starting save of the current story, or null.
    virtual KFDictionary* defaultSaveForStory() const;

    // Stores the value (retained) under the key and answers true. A number that is not finite,
    // alone or anywhere inside a list or dictionary, is refused (false, nothing stored): the
    // save's text form could not bring it back. So is a value that would take what the
    // variables hold past kHeldBytesCap. A null value removes the key.
    virtual bool setVariableForKey(KFObject* value, const KFString& key);
    // The same for the game's own records (the bestiary, play time, counts of crafts and
    // captures, the capturing switch), held whatever the scripts' values left of the share: a
    // record the game keeps is the player's progress, and what the game's content makes of them
    // is bounded and left room in the save beside the shares. A value that is not finite is
    // still refused.
    virtual bool setOwnVariableForKey(KFObject* value, const KFString& key);
    // What the variables hold, each measured when it was stored: the bytes of keys and
    // strings and, for every object, the weight of a saved value (SavedShares::kValueBytes).
    // Scripts store into them and the save holds them, so it is bounded by their share.
    static constexpr u64 kHeldBytesCap = SavedShares::kVariablesBytes;
    u64 heldBytes() const;
    // What a value holds: the bytes of keys and strings and 32 for every object, the save's own
    // measure (by which saving and loading are charged), and the measure of the stores scripts
    // fill that never reach the save.
    static u64 measuredBytes(const KFObject* value);
    // The same, with the objects counted (each once, as the bytes count them).
    static u64 measuredBytes(const KFObject* value, u64* objects);
    // What a value counts toward a share of the save: its bytes, each object at the weight of a
    // saved value (for the other stores whose contents go into the save).
    static u64 savedBytes(const KFObject* value);
    // Whether storing the value under the key stays within kHeldBytesCap.
    bool canHold(KFObject* value, const KFString& key) const;
    virtual void removeVariableForKey(const KFString& key);
    virtual void removeAllVariables();
    // The value, or null.
    virtual KFObject* variableForKey(const KFString& key) const;
    virtual KFObject* valueForKey(const KFObject* key) const;

    // Every entry becomes a variable; a string "story" also becomes the story key.
    void restoreState(KFDictionary* state) override;
    // Every variable, then "story", which wins over a variable of that name.
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~GameVariables() override;

private:
    KFDictionary* mDefaultSaves;
    KFString mStory;
    KFDictionary mVariables;
    // Key to the bytes recorded when its variable was stored.
    KFDictionary mHeldSizes;
    u64 mHeldBytes;

    u64 heldBytesForKey(const KFObject* key) const;
    // Stores as setVariableForKey does, held to the share or not.
    bool storeVariable(KFObject* value, const KFString& key, bool withinShare);
    void holdVariable(KFObject* value, KFObject* key, u64 bytes);
    // One entry of a restored state, held as a variable (the variables are the context).
    static void restoreEntry(KFObject* key, KFObject* value, void* variables);
};

// Every "$name" of the text becomes the display name of the first active member of the
// shared party (the empty string without one). Text boxes run it on every page.
KFString expandNameVariable(const KFString& text);
