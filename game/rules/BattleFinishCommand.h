#pragma once
// BattleFinishCommand: settles a battle. After a victory it defeats the enemies still on the
// field, collects their experience, gold and drops, shares the experience among the party,
// announces level-ups and finds and plays the jingle; after a defeat it goes straight to the
// dismissal.
#include "game/rules/BattleCommand.h"

class Battle;
class Combatant;
class Item;
class Party;

class BattleFinishCommand : public BattleCommand {
public:
    // 0 for a victory, anything else for the party's defeat.
    BattleFinishCommand(BattleCommandHandler* handler, s32 partyDefeated);

    // Opens the victory with "SMAAAASH!!" (the automatic victory).
    virtual void setSmash(bool smash);
    virtual bool smash() const;

    s32 partyDefeated() const { return mPartyDefeated; }

    void execute() override;
    KFString className() const override;

    ~BattleFinishCommand() override;

private:
    void defeatRemainingEnemies(Battle* battle);
    // The reward lines and the dismissal, in the order they show.
    void appendRewards(KFArray* lines, Battle* battle);
    // Puts the item in the party's bag and says so, or says that the bag had no room for it.
    void appendFoundItem(KFArray* lines, Party* party, Item* item);
    // True when any member levelled up.
    bool shareExperience(KFArray* lines, s64 experience);
    // The level, the gains and each spell not in known (which gains every spell announced).
    void appendLevelUpLines(KFArray* lines, Combatant* member, const class LevelUpResult& result, KFArray& known);
    void playJingle(bool levelledUp);
    void moveCameraToPlayer();

    s32 mPartyDefeated;
    bool mSmash;
};
