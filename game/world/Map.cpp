#include "game/world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <cstdlib>

#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "game/world/ScriptCaller.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapPath.h"
#include "game/world/TileSet.h"
#include "game/world/WorldScripts.h"

namespace {

enum SearchState : u32 { NotSeen = 0, Open = 1, Closed = 2 };

// A name whose text after its last "." is shorter than two characters has no real
// extension: Cabin01 and a.b are read from Cabin01.ktilemap and a.b.ktilemap, while
// Maps.old/Town is used as it is.
KFString withMapExtension(const KFString& name) {
    const char* text = name.cString() ? name.cString() : "";
    const char* dot = strrchr(text, '.');
    if (dot && strlen(dot + 1) >= 2)
        return name;
    return KFString::stringWithFormat("%s.ktilemap", text);
}

// Tile coordinates of a location rounded to the nearest tile (halves away from zero);
// false for a location outside a map of the given size.
bool tileOfLocation(const KFVector3& location, u32 width, u32 height, int* x, int* y) {
    double rx = std::round(double(location.x));
    double ry = std::round(double(location.y));
    if (!(rx >= 0 && rx < double(width) && ry >= 0 && ry < double(height)))
        return false;
    *x = int(rx);
    *y = int(ry);
    return true;
}

// The first whole tile a float bound lets in; NaN (which excludes nothing) as the given
// fallback, and huge values clamped into int range.
int firstWholeTile(float bound, int fallback) {
    if (std::isnan(bound))
        return fallback;
    double value = std::ceil(double(bound));
    return value < -1e9 ? -1000000000 : value > 1e9 ? 1000000000 : int(value);
}

float squared(float value) {
    return value * value;
}

// Equal f keeps arrival order: a node goes before the first one whose f is greater than
// its own f taken as a whole number.
template <class Node> void insertIntoOpenList(Node** list, Node* node) {
    float f = std::trunc(node->g + node->h);
    Node** link = list;
    while (*link && !((*link)->g + (*link)->h > f))
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

} // namespace

Map::Map(const KFString& path) : Map(path, nullptr) {}

Map::Map(const KFString& path, TileMap* tiles)
    : mTileMap(nullptr), mBackgroundMusic(""), mCameraMode("town"), mRepeats(false), mCanWarp(false),
      mMapThumbnail(""), mEnemies(nullptr), mTileProperties(nullptr), mScriptHandler(nullptr) {
    KFString name = withMapExtension(path);
    mPath = name.hasPrefix("/") ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
    mScriptHandler.resetAdopting(WorldScripts::makeScriptCaller(this));
    if (tiles)
        mTileMap = tiles;
    else
        mTileMap.resetAdopting(mPath.isNull() ? new TileMap() : new TileMap(mPath));
    readSettings(name);
    readStoryOverrides();
    size_t cells = size_t(width()) * height();
    mTileObjects.assign(cells, nullptr);
    mSearchNodes.assign(cells, SearchNode());
}

bool Map::fileLoads(const KFString& path) {
    return KFRef<TileMap>::adopt(tileMapIfLoads(path)) != nullptr;
}

TileMap* Map::tileMapIfLoads(const KFString& path) {
    auto tiles = KFRef<TileMap>::adopt(new TileMap(withMapExtension(path)));
    return isUsableTileMap(tiles) ? tiles.take() : nullptr;
}

bool Map::isUsableTileMap(const TileMap* tiles) {
    return tiles && tiles->width() > 0 && tiles->height() > 0 && tiles->layerCount() > 0;
}

KFString Map::damagedTileSetFile(const TileMap* tiles) {
    if (!tiles)
        return KFString();
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFRef<KFArray> sets = tiles->tileSets();
    for (u32 i = 0; i < sets->count(); i++) {
        KFString table = static_cast<TileSet*>(sets->objectAtIndex(i))->damagedTable();
        if (!table.isNull())
            return table;
        KFString image = static_cast<TileSet*>(sets->objectAtIndex(i))->image();
        KFString path = KGTexture::pathOfPicture(image);
        // A picture the game lacks draws nothing, as before; one that is there must decode.
        if (path.isNull() || !(KGTexture::hasPicture(image) || environment->wasFoundAsResource(path)))
            continue;
        KGTexture* texture = KGTexture::textureNamed(image);
        // Read once already, by this texture; the budget may have unloaded it since.
        if (texture && texture->isMeasured())
            continue;
        KGImageDecoder::Image decoded{};
        u32 format = KGImageDecoder::loadImageFile(path, &decoded);
        free(decoded.pixels);
        if (format == 0)
            return path;
    }
    return KFString();
}

bool Map::isLoaded() const {
    return isUsableTileMap(mTileMap);
}

KFString Map::path() const {
    return mPath;
}

u32 Map::width() const {
    return mTileMap->width();
}

u32 Map::height() const {
    return mTileMap->height();
}

u32 Map::tileWidth() const {
    return mTileMap->tileWidth();
}

u32 Map::tileHeight() const {
    return mTileMap->tileHeight();
}

KFSize Map::pixelSize() const {
    return KFMakeSize(float(width()) * float(tileWidth()), float(height()) * float(tileHeight()));
}

// The script named by "scriptFile", else the map file's own name with ".lua".
KFString Map::scriptName(const KFString& name) const {
    KFString component = name.lastComponentSeparatedByString("/");
    const char* text = component.cString() ? component.cString() : "";
    const char* dot = strrchr(text, '.');
    std::string base = dot ? std::string(text, size_t(dot - text)) : std::string(text);
    return KFString::stringWithFormat("%s.lua", base.c_str());
}

void Map::readSettings(const KFString& name) {
    KFDictionary* properties = mTileMap->properties();
    KFString* scriptFile = stringValueForKey(properties, "scriptFile");
    // A map that did not load is never opened: its script must not replace the running map's.
    WorldScripts* scripts = isLoaded() ? WorldScripts::shared() : nullptr;
    if (scripts)
        scripts->loadMapScript(scriptFile ? *scriptFile : scriptName(name));
    if (KFArray* banks = arrayValueForKey(properties, "audioBanks")) {
        for (u32 i = 0; i < banks->count(); i++) {
            if (banks->objectAtIndex(i)->objectType() == KFObjectTypeString)
                mAudioBanks.addObject(banks->objectAtIndex(i));
        }
    }
    if (KFString* music = stringValueForKey(properties, "backgroundMusic"))
        mBackgroundMusic = *music;
    if (KFString* mode = stringValueForKey(properties, "cameraMode"))
        mCameraMode = *mode;
    if (KFObject* canWarp = properties->objectForKey("canWarp"))
        mCanWarp = canWarp->boolValue();
    if (KFObject* repeats = properties->objectForKey("repeats"))
        mRepeats = repeats->boolValue();
    if (KFObject* thumbnail = properties->objectForKey("mapThumbnail"))
        mMapThumbnail = thumbnail->description();
    mEnemies = dictionaryValueForKey(properties, "enemies");
    mTileProperties = dictionaryValueForKey(properties, "tileProperties");
}

// A chapter may play its own music on a map: "story" → <story key> → "map" →
// "backgroundMusic".
void Map::readStoryOverrides() {
    KFDictionary* stories = dictionaryValueForKey(mTileMap->properties(), "story");
    if (!stories)
        return;
    WorldScripts* scripts = WorldScripts::shared();
    KFString story = scripts ? scripts->story() : KFString("");
    KFDictionary* chapter = dictionaryValueForKey(stories, story.cString() ? story.cString() : "");
    KFDictionary* map = dictionaryValueForKey(chapter, "map");
    if (KFObject* music = map ? map->objectForKey("backgroundMusic") : nullptr)
        mBackgroundMusic = music->description();
}

void Map::setBackgroundMusic(const KFString& name) {
    mBackgroundMusic = name;
}

KFObject* Map::assets() const {
    return mTileMap->assets();
}

KFDictionary* Map::paths() const {
    return mTileMap->paths();
}

KFDictionary* Map::properties() const {
    return mTileMap->properties();
}

bool Map::isValidTile(int x, int y) const {
    return x >= 0 && y >= 0 && u32(x) < width() && u32(y) < height();
}

KFDictionary Map::tilePropertiesAt(int x, int y) {
    KFDictionary result;
    if (!isValidTile(x, y))
        return result;
    u32 gid = mTileMap->tileAt(x, y, 0);
    KFDictionary* tileSetProperties = mTileMap->tileProperties();
    result.addEntriesFromDictionary(dictionaryValueForKey(tileSetProperties, "default"), false);
    result.addEntriesFromDictionary(
        dictionaryValueForKey(tileSetProperties, KFString::stringWithFormat("tile-%u", gid).cString()), false);
    if (mTileProperties) {
        KFString key = KFString::stringWithFormat("tile-%d_%d", x, y);
        result.addEntriesFromDictionary(dictionaryValueForKey(mTileProperties, key.cString()), false);
        result.addEntriesFromDictionary(dictionaryValueForKey(mTileProperties, "override"), false);
    }
    return result;
}

// Counts of regions below 1 give index 0; a region index outside "regions" (a short array,
// a tile outside the map) is 0 too; an enemy-set index outside "enemySets" gives null.
KFObject* Map::enemySetAt(int x, int y) const {
    if (!mEnemies)
        return nullptr;
    s64 index = 0;
    KFArray* regions = arrayValueForKey(mEnemies, "regions");
    if (regions && isValidTile(x, y)) {
        KFObject* xCount = mEnemies->objectForKey("regionXCount");
        KFObject* yCount = mEnemies->objectForKey("regionYCount");
        // Counts past the map's size only make regions of no size; capped, the region
        // index below cannot overflow.
        const s64 most = s64(1) << 31;
        s64 cx = xCount ? xCount->longLongValue() : 1;
        s64 cy = yCount ? yCount->longLongValue() : 1;
        cx = cx < most ? cx : most;
        cy = cy < most ? cy : most;
        if (cx >= 1 && cy >= 1) {
            s64 regionWidth = s64(width()) / cx;
            s64 regionHeight = s64(height()) / cy;
            s64 column = regionWidth ? x / regionWidth : 0;
            s64 row = regionHeight ? y / regionHeight : 0;
            column = column < cx - 1 ? column : cx - 1;
            row = row < cy - 1 ? row : cy - 1;
            s64 region = column + row * cx;
            if (region < s64(regions->count()))
                index = regions->objectAtIndex(u32(region))->longLongValue();
        }
    }
    KFArray* sets = arrayValueForKey(mEnemies, "enemySets");
    if (!sets || index < 0 || index >= s64(sets->count()))
        return nullptr;
    return sets->objectAtIndex(u32(index));
}

KFDictionary* Map::exitNamed(const KFString& name) const {
    KFDictionary* exits = mTileMap->exits();
    KFObject* exit = exits ? exits->objectForKey(name) : nullptr;
    return exit && exit->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(exit) : nullptr;
}

KFVector3 Map::locationForEntrance(const KFString& name) const {
    KFVector3 location = KFMakeVector3(float(width() / 2), float(height() / 2), 0);
    if (name.containsString("location_"))
        sscanf(name.cString(), "location_%f_%f", &location.x, &location.y);
    KFDictionary* entrances = mTileMap->entrances();
    KFObject* entrance = entrances ? entrances->objectForKey(name) : nullptr;
    if (entrance && entrance->objectType() == KFObjectTypeDictionary)
        location = vector3FromDictionary(static_cast<KFDictionary*>(entrance));
    return location;
}

void Map::addObjectAt(int x, int y, KFObject* object) {
    if (!isValidTile(x, y) || !object)
        return;
    KFRef<KFArray>& objects = mTileObjects[tileIndex(x, y)];
    if (!objects && !mSpareObjectLists.empty()) {
        objects = std::move(mSpareObjectLists.back());
        mSpareObjectLists.pop_back();
    }
    if (!objects)
        objects = KFRef<KFArray>::adopt(new KFArray(1));
    if (!objects->containsObject(object))
        objects->addObject(object);
}

void Map::removeObjectAt(int x, int y, KFObject* object) {
    if (!isValidTile(x, y))
        return;
    KFRef<KFArray>& objects = mTileObjects[tileIndex(x, y)];
    if (!objects)
        return;
    objects->removeObject(object);
    if (objects->count() == 0) {
        // A list someone else still holds stays theirs.
        if (objects->retainCount() == 1)
            mSpareObjectLists.push_back(std::move(objects));
        objects = nullptr;
    }
}

KFArray* Map::objectsAt(int x, int y) const {
    return isValidTile(x, y) ? mTileObjects[tileIndex(x, y)] : nullptr;
}

u32 Map::collisionFlagsAt(int x, int y) const {
    return mTileMap->collisionFlagsAt(x, y);
}

u32 Map::searchFlagsForGid(u16 gid) {
    if (mSearchGidStamps[gid] != mSearchStamp) {
        mSearchGidFlags[gid] = mTileMap->collisionFlagsForGid(gid);
        mSearchGidStamps[gid] = mSearchStamp;
    }
    return mSearchGidFlags[gid];
}

// The tile map's rule of collisionFlagsAt: the collision layer's flags when there is one,
// else the first non-zero flags of the layers bottom up.
u32 Map::searchFlagsAt(int x, int y) {
    s32 collisionLayer = mTileMap->collisionLayerIndex();
    if (collisionLayer >= 0)
        return searchFlagsForGid(mTileMap->tileAt(x, y, u32(collisionLayer)));
    for (u32 l = 0; l < mTileMap->layerCount(); l++) {
        if (u32 flags = searchFlagsForGid(mTileMap->tileAt(x, y, l)))
            return flags;
    }
    return 0;
}

// Flags 1, 2, 4 and 8 are walls along a tile's top, left, right and bottom edges; anything
// above 15 blocks every move in or out. A diagonal move needs either of its two parts open.
bool Map::moveAllowed(int fromX, int fromY, int dx, int dy) {
    u32 a = searchFlagsAt(fromX, fromY);
    u32 b = searchFlagsAt(fromX + dx, fromY + dy);
    if (a > 15 || b > 15)
        return false;
    bool horizontal = dx == 1 ? !(b & 2) && !(a & 4) : dx == -1 ? !(a & 2) && !(b & 4) : false;
    bool vertical = dy == -1 ? !(b & 8) && !(a & 1) : dy == 1 ? !(a & 8) && !(b & 1) : false;
    return horizontal || vertical;
}

void Map::resetSearchNodes(const SearchBounds& bounds) {
    int top = bounds.top > 0 ? bounds.top : 0;
    int left = bounds.left > 0 ? bounds.left : 0;
    int bottom = bounds.bottom < int(height()) ? bounds.bottom : int(height());
    int right = bounds.right < int(width()) ? bounds.right : int(width());
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            SearchNode& node = mSearchNodes[tileIndex(x, y)];
            node.state = NotSeen;
            node.parent = nullptr;
            node.next = nullptr;
        }
    }
}

// Writes the neighbour's values whenever it may be entered and is not closed, even over a
// cheaper route it already held; true only when this opened it.
bool Map::evaluateNeighbour(SearchNode* node, int dx, int dy, int goalX, int goalY, bool acceptBlockedGoal,
                            const SearchBounds& limit, SearchNode** openList) {
    int nx = node->x + dx;
    int ny = node->y + dy;
    bool isGoal = nx == goalX && ny == goalY;
    if (!(isGoal && acceptBlockedGoal)) {
        if (!isValidTile(nx, ny) || nx < limit.left || ny < limit.top || nx >= limit.right || ny >= limit.bottom ||
            !moveAllowed(node->x, node->y, dx, dy))
            return false;
    }
    SearchNode* neighbour = &mSearchNodes[tileIndex(nx, ny)];
    if (neighbour->state == Closed)
        return false;
    neighbour->x = nx;
    neighbour->y = ny;
    neighbour->g = node->g + float(dx * dx + dy * dy);
    neighbour->h = squared(float(std::abs(goalX - nx) + std::abs(goalY - ny)));
    neighbour->parent = node;
    neighbour->parentX = node->x;
    neighbour->parentY = node->y;
    if (neighbour->state != NotSeen)
        return false;
    neighbour->state = Open;
    insertIntoOpenList(openList, neighbour);
    return true;
}

TileMapPath* Map::findPath(bool allowDiagonals, const KFVector3& start, const KFVector3& goal, bool acceptBlockedGoal,
                           const KFRect& limit) {
    int startX = 0, startY = 0, goalX = 0, goalY = 0;
    // Both ends are tested first: a goal outside the map would otherwise be let in by
    // acceptBlockedGoal and index past the node grid.
    if (!tileOfLocation(start, width(), height(), &startX, &startY) ||
        !tileOfLocation(goal, width(), height(), &goalX, &goalY))
        return nullptr;
    if (startX == goalX && startY == goalY)
        return nullptr;
    SearchBounds bounds = {0, 0, int(width()), int(height())};
    if (limit.origin.x != 0 || limit.origin.y != 0 || limit.size.width != 0 || limit.size.height != 0) {
        bounds.left = firstWholeTile(limit.origin.x, -1000000000);
        bounds.top = firstWholeTile(limit.origin.y, -1000000000);
        bounds.right = firstWholeTile(limit.origin.x + limit.size.width, 1000000000);
        bounds.bottom = firstWholeTile(limit.origin.y + limit.size.height, 1000000000);
    }
    resetSearchNodes(bounds);
    if (mSearchGidStamps.empty()) {
        mSearchGidFlags.assign(size_t(TileSet::kMaximumGid) + 1, 0);
        mSearchGidStamps.assign(size_t(TileSet::kMaximumGid) + 1, 0);
    }
    // Stamp 0 marks ids never looked up; on wrapping round every stamp starts over.
    if (++mSearchStamp == 0) {
        std::fill(mSearchGidStamps.begin(), mSearchGidStamps.end(), 0);
        mSearchStamp = 1;
    }
    // A goal outside the limit can still be reached with acceptBlockedGoal: its node must not
    // keep an earlier search's state.
    resetSearchNodes({goalX, goalY, goalX + 1, goalY + 1});

    SearchNode* first = &mSearchNodes[tileIndex(startX, startY)];
    first->x = startX;
    first->y = startY;
    first->state = Open;
    first->g = 0;
    first->h = squared(float(std::abs(goalX - startX) + std::abs(goalY - startY)));
    first->parent = nullptr;
    first->next = nullptr;
    SearchNode* openList = first;
    while (openList) {
        SearchNode* current = openList;
        openList = current->next;
        current->next = nullptr;
        current->state = Closed;
        if (current->x == goalX && current->y == goalY)
            return buildPath(current, startX, startY);
        bool right = evaluateNeighbour(current, 1, 0, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        bool left = evaluateNeighbour(current, -1, 0, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        bool down = evaluateNeighbour(current, 0, 1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        bool up = evaluateNeighbour(current, 0, -1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        if (!allowDiagonals)
            continue;
        // A diagonal is tried only where both straight steps towards it opened new nodes.
        if (down && right)
            evaluateNeighbour(current, 1, 1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        if (down && left)
            evaluateNeighbour(current, -1, 1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        if (up && right)
            evaluateNeighbour(current, 1, -1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
        if (up && left)
            evaluateNeighbour(current, -1, -1, goalX, goalY, acceptBlockedGoal, bounds, &openList);
    }
    return nullptr;
}

// The route from the goal back to the first step after the start, straight runs merged,
// then turned round to run from the start.
TileMapPath* Map::buildPath(SearchNode* goal, int startX, int startY) const {
    std::vector<KFVector3> steps;
    for (int pass = 0; pass < 2; pass++) {
        // The first pass only counts, so that the steps are gathered into one allocation.
        size_t remaining = mSearchNodes.size();
        for (SearchNode* node = goal; node && remaining > 0; node = node->parent, remaining--) {
            if (pass == 1)
                steps.push_back(KFMakeVector3(float(node->x), float(node->y), 0));
            if (node->parentX == startX && node->parentY == startY)
                break;
        }
        if (pass == 0)
            steps.reserve(mSearchNodes.size() - remaining + 1);
    }
    TileMapPath* path = new TileMapPath();
    path->addPoints(steps, true);
    path->reverse();
    return path;
}

KFString Map::className() const {
    return "Map";
}

Map::~Map() {
    // The actors the tile lists end run their own ends while the map is still whole.
    mTileObjects.clear();
    mSpareObjectLists.clear();
}
