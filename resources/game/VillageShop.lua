-- VillageShop.lua: the traders of Derwent village, imported by both chapters' village scripts.
-- Written by hand; their map objects are in DerwentVillage.ktilemap.

-- The shopkeeper sells the healing potion, the hero's sword and the Warp Feather (the way home
-- for a party whose caster has not yet learnt the spell) at their own prices.
function openVillageShop()
  local shop = showShop("potion", "sword", "warpFeather")
  if shop then
    setOverlayFunctionForCue(shop, "villageShopPurchase", "onPurchase")
    setOverlayFunctionForCue(shop, "villageShopLeft", "onDismiss")
  end
end

function villageShopPurchase(shop, names)
  setValueForKey(names[1], "village.lastPurchase")
end

function villageShopLeft(shop)
  showTextbox("Shopkeeper: Come again!")
end

-- A night at the inn.
function openVillageInn()
  local inn = showInn(10)
  if inn then
    setOverlayFunctionForCue(inn, "villageInnStayed", "onSuccess")
    setOverlayFunctionForCue(inn, "villageInnLeft", "onCancel")
    setOverlayFunctionForCue(inn, "villageInnClosed", "onDismiss")
  end
end

function villageInnStayed(inn)
  setValueForKey(true, "village.restedAtInn")
end

function villageInnLeft(inn)
  setValueForKey(false, "village.restedAtInn")
end

function villageInnClosed(inn)
  if valueForKey("village.restedAtInn") then
    showTextbox("Innkeeper: Good morning! Sleep well?")
  else
    showTextbox("Innkeeper: Maybe another night.")
  end
end

-- The priest records the journey; a death brings the party back here.
function openVillagePriest()
  local priest = showPriest()
  if priest then
    setOverlayFunctionForCue(priest, "villagePriestRecorded", "onSuccess")
    setOverlayFunctionForCue(priest, "villagePriestDeclined", "onCancel")
    setOverlayFunctionForCue(priest, "villagePriestClosed", "onDismiss")
  end
end

function villagePriestRecorded(priest)
  setValueForKey(true, "village.recordedAtPriest")
end

function villagePriestDeclined(priest)
  setValueForKey(false, "village.recordedAtPriest")
end

function villagePriestClosed(priest)
  if valueForKey("village.recordedAtPriest") then
    showTextbox("Priest: Go with the light, my child.")
  end
end

-- The travelling merchant asks half as much again and sells no more than five at once.
function openMerchantStall()
  local shop = showShop("hiPotion", "ether", "shield", "helmet")
  if shop then
    setShopPriceMultiplier(shop, 1.5)
    setShopAmountLimit(shop, 5)
    setOverlayFunctionForCue(shop, "merchantLeft", "onDismiss")
  end
end

function merchantLeft(shop)
  showTextbox("Merchant: Prices only go up, friend!")
end
