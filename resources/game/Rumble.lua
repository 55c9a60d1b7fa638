-- Rumble.lua: a module for "import": shakes the screen for a while, then calms it again.
-- Written by hand for Kolvex's demo game.

function rumble(seconds, x, y)
  setShakeMagnitude(x, y)
  performFunctionAfterDelay("calmRumble", seconds)
end

function calmRumble()
  setShakeMagnitude(0, 0)
end
