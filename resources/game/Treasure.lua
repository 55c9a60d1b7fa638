-- Treasure.lua: chests and locked doors, for "import" by the map scripts. The game calls
-- "setTreasure" and "setDoor" for every chest and door it places (from the map or from
-- "spawnTreasure" and "spawnDoor"); opened ones stay open through the game variables.
-- Written by hand for Kolvex's demo game.

-- (chest, treasure ID, item key or nil, gold or nil, extra list or nil)
function setTreasure(chest, treasureID, item, gold, extra)
  if valueForKey(treasureID) then
    setActorAnimation(chest, "open")
    return
  end
  setActorAnimation(chest, "closed")
  setActorValueForKey(chest, "treasureID", treasureID)
  if item then
    setActorValueForKey(chest, "item", item)
  end
  if gold then
    setActorValueForKey(chest, "gold", gold)
  end
  setActorFunctionForCue(chest, "openTreasure", "onTouch")
end

-- The chest gives its item, else its gold, and says what it was. A bag or a purse with no
-- room for it leaves the chest closed, to be opened later.
function openTreasure(chest)
  local treasureID = actorValueForKey(chest, "treasureID")
  if not treasureID or valueForKey(treasureID) then
    return
  end
  local item = actorValueForKey(chest, "item")
  local gold = actorValueForKey(chest, "gold")
  local found = "The chest is empty."
  if item and itemName(item) then
    if not giveItem(item) then
      sayNoRoomForItem(item)
      return
    end
    found = "Found " .. itemName(item) .. "!"
  elseif gold then
    if not giveGold(gold) then
      sayNoRoomForGold(gold)
      return
    end
    found = "Found " .. gold .. " gold!"
  end
  setValueForKey(true, treasureID)
  removeActorFunctionForCue(chest, "onTouch")
  setActorAnimation(chest, "open")
  playSoundEffect("sfxTreasure")
  showTextbox(found)
end

-- A door is named by its map and tile, so an opened one stays open.
local function doorKey(door)
  local x, y = actorLocation(door)
  return "door_" .. (mapName() or "") .. "_" .. math.floor(x) .. "_" .. math.floor(y)
end

local function openDoorNow(door)
  removeActorFunctionForCue(door, "onTouch")
  setActorAnimation(door, "open")
  setActorSolid(door, false)
end

-- (door, key item or nil): "secret" doors open to a touch, others need the item.
function setDoor(door, lockItem)
  if valueForKey(doorKey(door)) then
    openDoorNow(door)
    return
  end
  setActorAnimation(door, "closed")
  setActorSolid(door, true)
  if lockItem then
    setActorValueForKey(door, "lockItem", lockItem)
  end
  setActorFunctionForCue(door, "openDoor", "onTouch")
end

function openDoor(door)
  local key = actorValueForKey(door, "lockItem")
  if key and key ~= "secret" then
    if not hasItem(key) then
      showTextbox("It's locked.")
      return
    end
    takeItem(key)
    playSoundEffect("sfxUnlock")
  end
  setValueForKey(true, doorKey(door))
  openDoorNow(door)
end
