-- MapObjects.lua: a module for "import": the set-up of the things that stand on a map, which
-- the game calls as it spawns them, and what touching them does. Written by hand for Kolvex's
-- demo game.
--
-- The game hands each set-up function the new actor before it is on the map; what the actor
-- holds is kept here, by its handle, until the map opens again. The map objects' inline
-- "onTouch" code passes the actor back ("this").

MapObjects = {}

-- Called by every map's "onInitialize": the handles of the last visit are gone.
function forgetMapObjects()
  MapObjects = {}
end

-- Monsters: each one cries out when touched, then fights the party with the enemies its map
-- object names. A beaten monster is gone for good (the game keeps it in "defeatedEnemies"), and
-- beating the boss ends the chapter.
function setEnemy(actor)
  MapObjects[actor] = { kind = "monster" }
end

function confront(actor, cry)
  Foe = actor
  local box = showTextbox(cry)
  if box then
    setOverlayFunctionForCue(box, "fightFoe", "onDismiss")
  else
    fightFoe()
  end
end

function fightFoe()
  local foe = Foe
  if not foe then
    return
  end
  -- The monster on the map stands for the first of its enemies and takes that one's cues.
  local battle = showBattle(actorValueForKey(foe, "enemies"), "automatic", foe)
  if battle then
    setOverlayFunctionForCue(battle, "foeDefeated", "onSuccess")
  else
    Foe = nil
  end
end

function foeDefeated()
  local foe = Foe
  Foe = nil
  if not foe then
    return
  end
  local defeated = valueForKey("defeatedEnemies") or {}
  table.insert(defeated, (mapName() or "") .. ":" .. (actorID(foe) or ""))
  setValueForKey(defeated, "defeatedEnemies")
  local boss = actorValueForKey(foe, "boss")
  destroyActor(foe)
  if boss and lanternBossDefeated then
    lanternBossDefeated()
  end
end

-- Things to pick up, once in a whole game: one of a kind per map.
local function collectedKey(item)
  return "collected." .. (mapName() or "") .. "." .. item
end

function setCollectable(actor, item, count)
  if valueForKey(collectedKey(item)) then
    return false
  end
  MapObjects[actor] = { kind = "collectable", item = item, count = count or 1 }
  return true
end

-- Gives all `count` of the item or, when the bag has no room for them, none: what was given
-- is taken back, so the thing stays whole where it was found.
local function giveAll(item, count)
  for i = 1, count do
    if not giveItem(item) then
      for j = 1, i - 1 do
        takeItem(item)
      end
      return false
    end
  end
  return true
end

-- What the bag or the purse had no room for; said even by a silent chest, which stays closed.
function sayNoRoomForItem(item)
  showTextbox("No room in the bag for " .. (itemName(item) or item) .. "!")
end

function sayNoRoomForGold(gold)
  showTextbox(string.format("No room in the purse for %d gold!", gold))
end

-- Gives `count` of the item and names it in a text box, unless `silent`; false, with nothing
-- given, when the bag has no room for them.
local function giveFound(item, count, silent)
  if not giveAll(item, count) then
    sayNoRoomForItem(item)
    return false
  end
  playSoundEffect("sfxTreasure")
  if not silent then
    local name = itemName(item) or item
    showTextbox(count > 1 and string.format("Found %d %s!", count, name) or ("Found " .. name .. "!"))
  end
  return true
end

function collect(actor)
  local thing = MapObjects[actor]
  if not thing or thing.taken then
    showTextbox("Nothing more grows here.")
    return
  end
  if not giveFound(thing.item, thing.count, false) then
    return
  end
  thing.taken = true
  setValueForKey(true, collectedKey(thing.item))
end

-- Doors: the lock item, if any, is what opens them.
function setDoor(actor, lockItem)
  MapObjects[actor] = { kind = "door", lockItem = lockItem }
end

-- Whether the party can open the door; a locked one takes its key and clicks. The lock is
-- the one given, else the one the door was set up with.
function unlockDoor(actor, lockItem)
  local door = MapObjects[actor]
  local lock = lockItem or (door and door.lockItem)
  if lock then
    if not hasItem(lock) then
      showTextbox("It is locked. It needs the " .. (itemName(lock) or lock) .. ".")
      return false
    end
    takeItem(lock)
  end
  playSoundEffect("sfxUnlock")
  return true
end

-- Switches: flipped by touch, remembered for the whole game under the name given.
function setSwitch(actor)
  MapObjects[actor] = { kind = "switch" }
end

function flipSwitch(actor, variable)
  local on = not valueForKey(variable)
  setValueForKey(on, variable)
  playSoundEffect("sfxUnlock")
  return on
end

-- Treasure chests: opened once in a whole game, under their treasure ID.
function setTreasure(actor, treasureID, item, gold, enemies, silent)
  MapObjects[actor] = { kind = "treasure", id = treasureID, item = item, gold = gold, silent = silent }
end

function openTreasure(actor)
  local chest = MapObjects[actor]
  if not chest or valueForKey(chest.id) then
    showTextbox("The chest is empty.")
    return
  end
  -- The gold first: an item the bag then has no room for gives it back, and the chest stays
  -- closed with both inside.
  if chest.gold and not giveGold(chest.gold) then
    sayNoRoomForGold(chest.gold)
    return
  end
  if chest.item and not giveFound(chest.item, 1, chest.silent) then
    if chest.gold then
      takeGold(chest.gold)
    end
    return
  end
  setValueForKey(true, chest.id)
  if chest.gold then
    playSoundEffect("sfxTreasure")
    if not chest.silent then
      showTextbox(string.format("Found %d gold!", chest.gold))
    end
  end
end
