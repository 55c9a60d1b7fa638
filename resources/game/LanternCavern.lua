-- LanternCavern.lua: the cave east of Derwent; the ground trembles as the party comes in.
-- Written by hand for Kolvex's demo game.
import("Common.lua")
import("Rumble.lua")
import("Treasure.lua")
import("ChapterScenes.lua")
import("BattleCues.lua")

-- The barred door stands until it is unlocked: its map object needs "cavern.jailDoorLocked".
function onInitialize(map)
  forgetMapObjects()
  if valueForKey("cavern.jailDoorLocked") == nil then
    setValueForKey(true, "cavern.jailDoorLocked")
  end
  return true
end

function onEntrance(map, entrance)
  noteQuestStep("cavern", "entered")
  rumble(1.5, 2, 1)
  enterLanternCavern()
end

-- Unlocked, the door swings away while the screen is shut: the cavern opens again with the
-- party where it stood, before the open doorway.
function tryJailDoor(door, lockItem)
  if not unlockDoor(door, lockItem) then
    return
  end
  setValueForKey(false, "cavern.jailDoorLocked")
  openMap("LanternCavern.ktilemap", "location_9_9")
end

-- The old lever: far off, something heavy shifts.
function pullLever(lever)
  if flipSwitch(lever, "cavern.leverPulled") then
    rumble(1, 1, 2)
    showTextbox("You pull the lever. Far off, something heavy shifts.")
  else
    showTextbox("You push the lever back. The cavern falls still.")
  end
end
