"""The village's traders: the shopkeeper, the innkeeper, the priest and a travelling merchant.

The shopkeeper stands behind the stall's counter, the others in front of a house; touched, each calls its function in resources/VillageShop.lua
(written by scripts/make_shop_content.py).
"""


def _trader(actor_id, x, y, function, sprite):
    return {"type": "ksprite", "filename": sprite, "actorID": actor_id, "x": float(x), "y": float(y),
            "isSolid": True, "behavior": {"type": "npc"}, "scripts": {"onTouch": "%s()" % function}}


OBJECTS = {
    "village": [
        # Behind the stall's counter, which passes a touch on to whoever stands beyond it.
        _trader("shopkeeper", 21, 12, "openVillageShop", sprite="Shopkeeper"),
        _trader("innkeeper", 21, 8, "openVillageInn", sprite="Innkeeper"),
        _trader("priest", 4, 18, "openVillagePriest", sprite="Priest"),
        _trader("merchant", 21, 18, "openMerchantStall", sprite="Merchant"),
    ],
}
