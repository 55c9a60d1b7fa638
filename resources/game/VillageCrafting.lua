-- VillageCrafting.lua: the crafting corner in Derwent's north-west yard, imported by both
-- chapters' village scripts. Written by hand; the map objects
-- (the bench, Wren and the replicator's chest) are in DerwentVillage.ktilemap.

-- The bench's notes: the recipes it teaches, in the order it names them.
CraftingBenchRecipes = { "hiPotion", "emberTonic" }

-- The bench teaches what the party does not know yet, says so, then opens for crafting.
function useCraftingBench()
  local learned = {}
  for _, key in ipairs(CraftingBenchRecipes) do
    if not knowsCraftingRecipe(key) then
      learnCraftingRecipe(key)
      table.insert(learned, itemName(key) or key)
    end
  end
  if #learned == 0 then
    openCraftingBench()
    return
  end
  local box = showTextbox("Notes on the bench show how to make " .. table.concat(learned, " and ") .. ".")
  if box then
    setOverlayFunctionForCue(box, "openCraftingBench", "onDismiss")
  else
    openCraftingBench()
  end
end

function openCraftingBench()
  showCrafting()
end

-- Wren offers one thing from her basket, once in a whole game: the list's answer is the
-- 1-based number of the row chosen, or -1 when the player walks away.
WrenGifts = { "antidote", "healingMist" }

function askWren()
  if valueForKey("village.wrenGift") then
    showTextbox("Wren: Mix two antidotes with a potion at the bench. It burns!")
    return
  end
  local names = {}
  for i, key in ipairs(WrenGifts) do
    names[i] = itemName(key) or key
  end
  local list = showList("Wren: Which would help you?", names)
  if list then
    setOverlayFunctionForCue(list, "wrenAnswered", "onDismiss")
  end
end

function wrenAnswered(list, choice)
  local key = WrenGifts[choice]
  if not key then
    showTextbox("Wren: Ask me again when you know.")
    return
  end
  -- A bag with no room for it leaves the gift in her basket, to be asked for again.
  if not giveItem(key) then
    showTextbox("Wren: Your bag is full, $name. Come back for it.")
    return
  end
  setValueForKey(key, "village.wrenGift")
  playSoundEffect("sfxTreasure")
  showTextbox("Wren: Take the " .. (itemName(key) or key) .. ", $name.")
end
