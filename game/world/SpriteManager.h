#pragma once
// SpriteManager: what a sprite asks of the map that holds it. The map's view controller moves
// a sprite between its layer views when the layer changes, and says which sprites are on
// screen, so that the others neither advance nor draw.
class Sprite;

class SpriteManager {
public:
    virtual void spriteLayerDidChange(Sprite* sprite) = 0;
    virtual bool isSpriteVisible(Sprite* sprite) = 0;
    virtual ~SpriteManager() = default;
};
