-- Common.lua: what every map script of the demo game shares, and the script of any map
-- without one of its own. Written by hand for Kolvex's demo game; later steps of the game
-- add to it (text boxes, actors).

import("MapObjects.lua")

-- The game calls these on every map; a map script defines its own after importing this.
-- Every map object spawns.
function onInitialize(map)
  forgetMapObjects()
  return true
end

function onEntrance(map, entrance)
end

-- The chapter being played: the number at the end of the story key ("Harlo1" is 1).
function chapter()
  return tonumber(string.match(story(), "(%d+)$")) or 1
end

-- Ends a chapter; the game completes itself once all three are done.
function completeChapter(number)
  reportAchievement("chapter" .. number .. ".complete")
end

-- Quest titles and their steps, kept in one place.
Quests = {
  cavern = {
    title = "The Lantern Cavern",
    heard = "The villagers of Derwent speak of lights in the cave to the east.",
    entered = "Went down into the Lantern Cavern.",
  },
  errand = {
    title = "Pelkins' Errand",
    arrived = "Came to Derwent on an errand of the old order.",
  },
}

-- Adds a quest step once in a whole game: the game variables, unlike script globals,
-- outlive the map's script state and go into the save.
function noteQuestStep(quest, step)
  local key = "quest." .. quest .. "." .. step
  if valueForKey(key) then
    return
  end
  setValueForKey(true, key)
  addQuestStep(Quests[quest].title, Quests[quest][step])
end
