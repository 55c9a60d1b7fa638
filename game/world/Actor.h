#pragma once
// Actor: a character on a map (the player, the companions, townsfolk, monsters shown on the
// map, chests and doors). A movable object shown by a sprite whose animation follows the
// movement ("walk" or "run"), the facing (4, 8 or 16 compass directions, as the sprite has
// animations for) and the terrain (a see-through variant in forest and swamp). A solid actor
// stands in the map's per-tile object lists, so others cannot walk into it, and it respects
// the tiles' wall edges and the map border, where a player leaves through the map's exits.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"
#include "game/world/MovableObject.h"

class ActorDelegate;
class Combatant;
class Sprite;

class Actor : public MovableObject {
public:
    static constexpr u32 runningFlag = 0x10;
    static constexpr u32 forestFlag = 0x8000;

    // "Harlo" reads "Harlo.ksprite" from the resources when it exists, else "Harlo.plist";
    // a name with an extension is used as it is.
    explicit Actor(const KFString& spriteName);
    // The sprite file that name reads, by the rule above.
    static KFString spriteFileName(const KFString& name);
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    void didStartMoving() override;
    void didStopMoving() override;
    void didReachNode(bool afterNode, KFDictionary* properties) override;
    float moveInDirection(float dx, float dy, float dz, float dt) override;
    void willReachNode() override;
    bool occupiesTiles() override;
    void reserveLocation(const KFVector3& location) override;
    void setPosition(float x, float y, float z) override;
    // The sprite's place among the others: its foot's height, then its depth bias.
    s32 depthOrder() const;
    KFVector3 position() override;
    void setMap(Map* map) override;
    void setDirection(float x, float y, float z) override;
    bool canMoveTo(float x, float y, float z, bool explicitDirection) override;
    void update(float dt) override;
    KFString description() const override;
    KFString className() const override;

    void setActorID(const KFString& actorID);
    KFString actorID() const;
    // Neither is retained.
    void setDelegate(ActorDelegate* delegate);
    ActorDelegate* delegate() const { return mDelegate; }
    void setCombatant(Combatant* combatant);
    Combatant* combatant() const;
    Sprite* sprite() const;
    KFString spriteName() const { return mSpriteName; }
    void setAnimation(const KFString& name, int loopCount);
    KFString animation() const;
    void setAnimationLocked(bool locked);
    void setDirectionLocked(bool locked);
    bool isDirectionLocked() const { return mDirectionLocked; }
    // Sliding over ice holds the animation on one frame.
    void setSliding(bool sliding);
    bool isSliding() const;
    void setHidden(bool hidden);
    void setSolid(bool solid);
    bool isSolid() const { return mSolid; }
    void setRunning(bool running);
    // With set, adds the bits (no bits clears them all); without, removes them. Replays the
    // animation when the flags change, or always with force.
    void setMovementFlags(u32 flags, bool set, bool force);
    u32 movementFlags() const { return mMovementFlags; }
    KFString animationPrefix() const { return mAnimationPrefix; }
    u32 directionIndex() const { return mDirectionIndex; }
    u32 directionCount() const { return mDirectionCount; }
    // Not retained: the exit belongs to the map.
    void setPendingExit(KFDictionary* exit);
    KFDictionary* pendingExit() const;
    // Whether the sprite's origin lies inside the first screen's window.
    bool isOnScreen() const;

    ~Actor() override;

private:
    void updateAnimation(s32 loopCount);
    KFString forestAnimationName(const KFString& name);
    void deriveForestAnimation(const KFString& plainName, const KFString& forestName);
    bool hasTileData() const;
    void addToTile(const KFVector3& location);
    void removeFromTile(const KFVector3& location);

    KFVector3 mReservedLocation;
    KFString mActorID;
    KFString mSpriteName;
    u32 mMovementFlags;
    KFString mAnimationPrefix;
    u32 mDirectionIndex;
    KFRef<Sprite> mSprite;
    Combatant* mCombatant;
    KFDictionary* mPendingExit;
    bool mSolid;
    bool mDirectionLocked;
    bool mSliding;
    ActorDelegate* mDelegate;
    u32 mDirectionCount;
};
