#pragma once
// TileLayerDelegate: told after one cell of a tile layer changed, so that whoever copies the
// layer's cells (the tile map's lookup cache) can drop its copy. Not an engine object:
// classes of any kind implement it beside their own base.
class TileLayer;

class TileLayerDelegate {
public:
    virtual void tileChanged(TileLayer* layer, int x, int y) = 0;
    virtual ~TileLayerDelegate() = default;
};
