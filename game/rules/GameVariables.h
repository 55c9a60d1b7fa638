#pragma once
// GameVariables: the one store of game-wide state that outlives maps and scripts: the story
// key of the chapter being played (maps and scripts pick their chapter's variants by it), the
// variables that scripts set and read and the bestiary keeps its counters in, all saved with
// the game, and the starting data of every chapter from "DefaultSaves.plist".
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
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
    virtual KFRef<KFArray> availableStories() const;
    // The starting save of the current story, or null.
    virtual KFDictionary* defaultSaveForStory() const;

    // Stores the value (retained) under the key and answers true. A number that is not finite,
    // alone or anywhere inside a list or dictionary, is refused (false, nothing stored): the
    // save's text form could not bring it back. So is a value that would take what scripts keep
    // past their share (kHeldValuesCap values, kHeldBytesCap bytes) when it grows what the key
    // held: a value already held can always be rewritten smaller or the same. A null value
    // removes the key.
    virtual bool setVariableForKey(KFObject* value, const KFString& key);
    // The same for the game's own records (isOwnRecordKey: the bestiary, play time, counts of
    // crafts and captures, the capturing switch), which never count toward the scripts' share:
    // a record the game keeps is the player's progress, and what the game's content makes of
    // them is bounded and left room in the save beside the shares. A value that is not finite,
    // or a key that is not one of the game's records, is refused.
    virtual bool setOwnVariableForKey(KFObject* value, const KFString& key);
    // Whether the key names one of the game's own records (the story key's entry of a save
    // among them): restored from a save, they are held outside the scripts' share.
    static bool isOwnRecordKey(const KFObject* key);
    // What the scripts' values hold, each measured when it was stored: values (a variable one,
    // and one for each item of a list or entry of a dictionary inside it, the designer's unit) and
    // bytes (of keys and strings and 32 for every object, or what the save prints when more).
    // Scripts store into them and the save holds them, so both are bounded by their share.
    static constexpr u64 kHeldValuesCap = SavedShares::kVariablesValues;
    static constexpr u64 kHeldBytesCap = SavedShares::kVariablesBytes;
    u64 heldValues() const;
    u64 heldBytes() const;
    // What a value holds: the bytes of keys and strings and 32 for every object, the save's own
    // measure (by which saving and loading are charged), and the measure of the stores scripts
    // fill that never reach the save.
    static u64 measuredBytes(const KFObject* value);
    // The same, with the objects counted (each once, as the bytes count them).
    static u64 measuredBytes(const KFObject* value, u64* objects);
    // What a value counts in values: one, and one for each item of a list and each entry of a
    // dictionary inside it.
    static u64 countedValues(const KFObject* value);
    // Whether a script may store the value under the key (whyRefused says nothing).
    bool canHold(KFObject* value, const KFString& key) const;
    // Why a script may not store the value under the key, in the words a script's error gives,
    // naming the share that ran out and its limit; empty when it may.
    KFString whyRefused(KFObject* value, const KFString& key) const;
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
    KFRef<KFDictionary> mDefaultSaves;
    KFString mStory;
    KFDictionary mVariables;
    // Key to what its variable counted toward the scripts' share when stored (none for the
    // game's own records).
    KFDictionary mHeldSizes;
    u64 mHeldValues;
    u64 mHeldBytes;

    // What a key's variable counts toward the share now (zero for none or a record of the game).
    struct Held {
        u64 values;
        u64 bytes;
    };
    Held heldForKey(const KFObject* key) const;
    // Why a script's value of these counts may not replace the key's, or nothing.
    KFString refusalFor(const Held& counted, const KFObject* key) const;
    // Stores as setVariableForKey does, counted in the scripts' share or not.
    bool storeVariable(KFObject* value, const KFString& key, bool withinShare);
    void holdVariable(KFObject* value, KFObject* key, const Held& counted);
    // One entry of a restored state, held as a variable (the variables are the context).
    static void restoreEntry(KFObject* key, KFObject* value, void* variables);
};

// Every "$name" of the text becomes the display name of the first active member of the
// shared party (the empty string without one). Text boxes run it on every page.
KFString expandNameVariable(const KFString& text);
