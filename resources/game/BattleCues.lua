-- BattleCues.lua: the map scripts' part in battles, imported by the world map's and the
-- cavern's scripts. Written by hand for Kolvex's demo game.

-- A monster caught in a net: the game has let it join the party (unless its kind is already
-- walking with it); the map keeps count of every catch by kind and tells the player.
function capturedMonster(actorName)
  local key = "captured." .. actorName
  setValueForKey((valueForKey(key) or 0) + 1, key)
  showTextbox("The " .. actorName .. " is caught in the net!")
end

-- Every monster on the map takes its own turns through these cues; only the boss plans them.
local setMonster = setEnemy
function setEnemy(actor)
  setMonster(actor)
  setActorFunctionForCue(actor, "chooseMonsterCommand", "onSelectBattleCommand")
  setActorFunctionForCue(actor, "monsterBattleDismissed", "onBattleDismiss")
end

-- The boss's plan, by action (and spell): a taunt, then fire, a blow, the quake, the lantern's
-- flare and another blow, over and over. Other monsters choose at random (no answer).
BossPlan = {
  { action = "text" }, { action = "cast", spell = "fire1" }, { action = "fight" },
  { action = "cast", spell = "quake" }, { action = "callScript" }, { action = "fight" },
}
BossTurn = 0

function chooseMonsterCommand(actor, commands)
  if not actorValueForKey(actor, "boss") then
    return nil
  end
  BossTurn = BossTurn + 1
  local wanted = BossPlan[(BossTurn - 1) % #BossPlan + 1]
  for _, command in ipairs(commands) do
    if command.action == wanted.action and command.spell == wanted.spell then
      return command
    end
  end
  return nil
end

-- Whatever the outcome (0 won, 1 the party fell, 2 it ran), the next fight starts the plan
-- again; a party that fell to the boss is remembered.
function monsterBattleDismissed(actor, outcome)
  if not actorValueForKey(actor, "boss") then
    return
  end
  BossTurn = 0
  if outcome == 1 then
    setValueForKey(true, "cavern.fellToTheWraith")
  end
end
