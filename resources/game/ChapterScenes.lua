-- ChapterScenes.lua: what happens as the party comes into the village and the cavern of
-- chapter 1, for "import" by those map scripts. Written by hand for Kolvex's demo game.

-- The village: remembered for the warp spell, a chest by the square, one behind the southern
-- houses with a Warp Feather (the way back here before Harlo learns the spell), and once in a
-- whole game a villager's stroll, which the camera follows until the villager has gone round.
function enterDerwentVillage()
  setValueForKey(true, "visitedDerwentVillage")
  spawnTreasure(12, 15, "potion")
  spawnTreasure(9, 18, "warpFeather")
  if valueForKey("village.strollSeen") then
    return
  end
  local x, y = startLocationForPath("villagerStroll")
  local villager = spawnActor("Villager", x, y)
  if not villager then
    return
  end
  setActorID(villager, "strollingVillager")
  setCameraFollowingActor(villager)
  addActorPath(villager, "villagerStroll", "villagerStrolled")
  -- The map's stroll loops for ever; this walk goes round once.
  setActorPathLoopCount(villager, 0)
end

function villagerStrolled(villager)
  setValueForKey(true, "village.strollSeen")
  local player = playerActor()
  if player then
    setCameraFollowingActor(player)
  end
  showTextbox("Villager: Lights again, out in the cavern to the east...")
end

-- The cavern: a chest by the entry. Its one locked door, the barred door before the shade's
-- chamber, and the Jail Key that opens it (in the chest of the east hall) stand on the map
-- itself: a key in any other lock would leave that door shut for good.
function enterLanternCavern()
  spawnTreasure(4, 12, "hiPotion")
end

-- After the boss: the chapter is complete and the credits roll.
function lanternBossDefeated()
  reportAchievement("chapter1.complete")
  showCredits()
end
