#pragma once
// BattleField: what a battle and its commands ask of the field where the enemies stand: an
// enemy's attack and damage, an effect over an enemy, a step of what plays there, and an empty
// field when the battle ends. The battle screen lives with the other screens above the rules;
// it gives each battle it shows a field of its own, which the battle keeps, and the rules name
// only this. A battle that no screen has shown has none, and nothing is played.
#include "foundation/KFObject.h"

class Combatant;
class KFString;

class BattleField : public KFObject {
public:
    BattleField() = default;
    BattleField(const BattleField&) = delete;
    BattleField& operator=(const BattleField&) = delete;

    // A combatant that is not one of the battle's enemies plays nothing.
    virtual void playAttack(Combatant* enemy) = 0;
    virtual void playDamage(Combatant* enemy) = 0;
    // The named effect over the target enemy, coming from the source.
    virtual void playEffect(const KFString& effectName, Combatant* source, Combatant* target) = 0;
    // The battle steps its field before its commands, every step.
    virtual void update(float dt) = 0;
    // Empties the field: the battle is over.
    virtual void removeEnemyViews() = 0;

    ~BattleField() override = default;
};
