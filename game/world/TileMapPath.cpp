/*
 * Keeps a route as a list of node dictionaries and, beside it, the length of the longest segment
 * between neighbouring nodes. Nodes come in one by one, from a stored description, from another
 * path or as a batch of bare points, and a node that goes straight on may take the place of the
 * last one. Every way of adding raises the longest length as needed, and subdividing reads it to
 * tell whether there is anything to split. Locations, waits and directions are read from the
 * dictionaries on each request, so a direction that is not stored follows from the list as it
 * stands.
 */
#include "game/world/TileMapPath.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

namespace {

float numberForKey(const KFDictionary* node, const char* key) {
    return node ? node->floatForKey(key) : 0.0f;
}

KFVector3 locationOf(const KFDictionary* node) {
    return KFMakeVector3(numberForKey(node, "x"), numberForKey(node, "y"), numberForKey(node, "z"));
}

KFVector3 difference(KFVector3 from, KFVector3 to) {
    return KFMakeVector3(to.x - from.x, to.y - from.y, to.z - from.z);
}

float lengthOf(KFVector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The unit vector of a difference; the difference itself when it has no length.
KFVector3 unitOf(KFVector3 v) {
    float length = lengthOf(v);
    // Two nodes at one place give a zero step; dividing by its length would turn the direction
    // into NaN.
    if (length == 0.0f)
        return v;
    return KFMakeVector3(v.x / length, v.y / length, v.z / length);
}

// The comparison is exact: steps of (1, 0, 0) and (3, 0, 0) both have the unit vector (1, 0, 0)
// and match, while a difference from rounding alone counts as a turn. A NaN component matches
// nothing.
bool sameVector(KFVector3 a, KFVector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool isFiniteVector(KFVector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The keys of the descriptions this class makes, one shared object each: a found route
// makes a description per corner, and a key made per entry would cost more than the rest.
KFString* describedKey(int which) {
    // Made on the first call and kept for the life of the program. The order must stay that of
    // DescribedKey, whose values index this array.
    static KFString* const keys[] = {new KFString("x"), new KFString("y"), new KFString("z"),
                                     new KFString("delay"), new KFString("delayRange")};
    return keys[which];
}

// Indexes into the array in describedKey: KeyDelay is 3 and picks "delay". A new key has to go at
// the same place in both.
enum DescribedKey { KeyX, KeyY, KeyZ, KeyDelay, KeyDelayRange };

// Numbers never change once made, so the zero that most entries hold (depth, wait, random
// wait) is one shared object too.
void setNumber(KFDictionary* node, float value, DescribedKey key) {
    static KFNumber* const zero = new KFNumber(0.0f);
    // Negative zero compares equal to 0 but takes the other route, so its sign is kept in a number
    // of its own.
    if (value == 0.0f && !std::signbit(value)) {
        node->setObjectForKey(zero, describedKey(key));
        return;
    }
    node->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(value)), describedKey(key));
}

// Holds a location only. subdivide relies on this: the points it makes carry a wait only where it
// puts one in itself.
KFRef<KFDictionary> pointDescription(KFVector3 location) {
    auto point = KFRef<KFDictionary>::adopt(new KFDictionary(4));
    setNumber(point, location.x, KeyX);
    setNumber(point, location.y, KeyY);
    setNumber(point, location.z, KeyZ);
    return point;
}

// A node description as addNode(x, y, z, delay, delayRange, properties, ...) makes it.
KFRef<KFDictionary> nodeDescription(KFVector3 location, float delay, float delayRange,
                                    KFDictionary* properties) {
    KFRef<KFDictionary> node = pointDescription(location);
    setNumber(node, delay, KeyDelay);
    setNumber(node, delayRange, KeyDelayRange);
    if (properties)
        node->setObjectForKey(properties, KFString("properties"));
    return node;
}

} // namespace

TileMapPath::TileMapPath() : mLoopCount(0), mLongestSegment(0.0f) {}

TileMapPath::TileMapPath(KFDictionary* description) : TileMapPath() {
    if (!description)
        return;
    KFObject* loopCount = description->objectForKey("loopCount");
    if (loopCount && loopCount->objectType() == KFObjectTypeNumber)
        mLoopCount = loopCount->intValue();
    KFObject* nodes = description->objectForKey("nodes");
    if (!nodes || nodes->objectType() != KFObjectTypeArray)
        return;
    KFArray* list = static_cast<KFArray*>(nodes);
    // Nodes are added without merging, so a stored path keeps its straight runs node by node, and
    // addNode measures the segments on the way.
    for (u32 i = 0; i < list->count(); i++) {
        KFObject* node = list->objectAtIndex(i);
        if (node && node->objectType() == KFObjectTypeDictionary)
            addNode(static_cast<KFDictionary*>(node), false);
    }
}

KFDictionary* TileMapPath::nodeAtIndex(u32 index) const {
    return static_cast<KFDictionary*>(mNodes.objectAtIndex(index));
}

// The first node has no segment to measure. Each later one is compared with the last node, then
// either follows it or replaces it.
void TileMapPath::addNode(KFDictionary* node, bool mergeStraight) {
    if (!node)
        return;
    u32 count = mNodes.count();
    if (count == 0) {
        mNodes.addObject(node);
        return;
    }
    u32 last = count - 1;
    KFVector3 step = difference(nodeLocation(last), locationOf(node));
    float segment = lengthOf(step);
    bool replace = false;
    // A node with a wait is a stop of its own and is never merged. A first node without a stored
    // direction has direction (0, 0, 0), which equals the unit of a zero step, so a second node at
    // the same place replaces it.
    if (mergeStraight && node->floatForKey("delay") == 0.0f && node->floatForKey("delayRange") == 0.0f &&
        sameVector(unitOf(step), nodeDirection(last))) {
        replace = true;
        // After a merge the segment starts at the node before the replaced one. With nodes at x =
        // 0 and 1, adding x = 2 gives a step of 1, but the segment that remains is 0 to 2, of
        // length 2.
        if (last > 0)
            segment = lengthOf(difference(nodeLocation(last - 1), locationOf(node)));
    }
    if (segment > mLongestSegment)
        mLongestSegment = segment;
    if (replace) {
        mNodes.replaceObjectAtIndex(last, node);
    } else {
        mNodes.addObject(node);
    }
}

void TileMapPath::setLoopCount(int loopCount) {
    mLoopCount = loopCount;
}

int TileMapPath::loopCount() const {
    return mLoopCount;
}

u32 TileMapPath::nodeCount() const {
    return mNodes.count();
}

void TileMapPath::addNode(float x, float y, float z, float delay, float delayRange, KFDictionary* properties,
                          bool mergeStraight) {
    addNode(nodeDescription(KFMakeVector3(x, y, z), delay, delayRange, properties), mergeStraight);
}

// Follows addNode(node, mergeStraight) step by step on the locations alone: the last node's
// direction is its explicit one when it has one (only a node already in the path can), none
// for the first node, else the unit vector from the node before it.
void TileMapPath::addPoints(const std::vector<KFVector3>& points, bool mergeStraight) {
    // The state of the list's end is read once here and then carried in locals; mNodes is not
    // touched until the loop is over. Merging (0,0), (1,0), (2,0), (2,1) into an empty path keeps
    // (0,0), (2,0), (2,1), with a longest segment of 2.
    u32 count = mNodes.count();
    KFVector3 last = count ? nodeLocation(count - 1) : KFMakeVector3(0, 0, 0);
    KFVector3 beforeLast = count > 1 ? nodeLocation(count - 2) : KFMakeVector3(0, 0, 0);
    KFVector3 lastDirection = count ? nodeDirection(count - 1) : KFMakeVector3(0, 0, 0);
    std::vector<KFVector3> kept;
    kept.reserve(points.size());
    bool dropsLastNode = false;
    for (const KFVector3& point : points) {
        if (count == 0) {
            kept.push_back(point);
            count = 1;
            last = point;
            continue;
        }
        KFVector3 step = difference(last, point);
        float segment = lengthOf(step);
        bool replace = mergeStraight && sameVector(unitOf(step), lastDirection);
        if (replace) {
            if (count > 1)
                segment = lengthOf(difference(beforeLast, point));
            // With nothing kept yet, the node being replaced is the path's own last one. This can
            // happen just once per call, since a point is kept right after.
            if (kept.empty())
                dropsLastNode = true;
            else
                kept.pop_back();
        } else {
            // Moves on only when the point follows the last node. After a replacement the node
            // before the last is still the same.
            beforeLast = last;
            count++;
        }
        if (segment > mLongestSegment)
            mLongestSegment = segment;
        kept.push_back(point);
        last = point;
        // Taken over the whole merged segment rather than from the latest step, as nodeDirection
        // would compute it, so that rounding gives the same answer as adding node by node.
        lastDirection = count > 1 ? unitOf(difference(beforeLast, last)) : KFMakeVector3(0, 0, 0);
    }
    if (dropsLastNode)
        mNodes.removeLastObject();
    for (const KFVector3& point : kept)
        mNodes.addObject(nodeDescription(point, 0, 0, nullptr));
}

void TileMapPath::addNodeInDirection(float dx, float dy, float dz, float distance, float delay, float delayRange,
                                     KFDictionary* properties, bool mergeStraight) {
    // An empty path starts from the origin. The direction is not normalised: (2, 0, 0) with a
    // distance of 3 moves 6 tiles.
    KFVector3 from = mNodes.count() ? nodeLocation(mNodes.count() - 1) : KFMakeVector3(0, 0, 0);
    addNode(from.x + distance * dx, from.y + distance * dy, from.z + distance * dz, delay, delayRange, properties,
            mergeStraight);
}

KFVector3 TileMapPath::nodeLocation(u32 index) const {
    KFDictionary* node = nodeAtIndex(index);
    if (!node)
        return KFMakeVector3(2147483648.0f, 2147483648.0f, 2147483648.0f);
    return locationOf(node);
}

float TileMapPath::nodeDelay(u32 index) const {
    return numberForKey(nodeAtIndex(index), "delay");
}

float TileMapPath::nodeDelayRange(u32 index) const {
    return numberForKey(nodeAtIndex(index), "delayRange");
}

KFVector3 TileMapPath::nodeDirection(u32 index) const {
    KFDictionary* node = nodeAtIndex(index);
    if (!node)
        return KFMakeVector3(0, 0, 0);
    KFVector3 explicitDirection = KFMakeVector3(numberForKey(node, "directionX"), numberForKey(node, "directionY"),
                                                numberForKey(node, "directionZ"));
    // A stored direction wins over the computed one and is returned at its stored length. A stored
    // (0, 2, 0) therefore does not match a unit step of (0, 1, 0) when addNode looks for a
    // straight run.
    if (explicitDirection.x != 0.0f || explicitDirection.y != 0.0f || explicitDirection.z != 0.0f)
        return explicitDirection;
    if (index == 0)
        return KFMakeVector3(0, 0, 0);
    return unitOf(difference(nodeLocation(index - 1), locationOf(node)));
}

KFDictionary* TileMapPath::nodeProperties(u32 index) const {
    KFDictionary* node = nodeAtIndex(index);
    KFObject* properties = node ? node->objectForKey("properties") : nullptr;
    if (!properties || properties->objectType() != KFObjectTypeDictionary)
        return nullptr;
    return static_cast<KFDictionary*>(properties);
}

void TileMapPath::addNodesFromPath(TileMapPath* other, bool mergeStraight) {
    // The loop asks for the count on every pass, so a path added to itself could grow as fast as
    // it is read and never end.
    if (!other || other == this)
        return;
    for (u32 i = 0; i < other->nodeCount(); i++)
        addNode(other->nodeAtIndex(i), mergeStraight);
}

void TileMapPath::translate(float dx, float dy, float dz) {
    const char* keys[3] = {"x", "y", "z"};
    float offsets[3] = {dx, dy, dz};
    for (u32 i = 0; i < mNodes.count(); i++) {
        KFDictionary* node = nodeAtIndex(i);
        for (int k = 0; k < 3; k++) {
            // A coordinate that the node does not hold is not created.
            if (node->objectForKey(keys[k]))
                node->setFloatForKey(node->floatForKey(keys[k]) + offsets[k], keys[k]);
        }
    }
}

// The node objects change places whole, and segment lengths are the same in both directions, so
// mLongestSegment stays valid.
void TileMapPath::reverse() {
    auto reversed = KFRef<KFArray>::adopt(new KFArray(mNodes.count()));
    for (u32 i = mNodes.count(); i > 0; i--)
        reversed->addObject(mNodes.objectAtIndex(i - 1));
    mNodes = *reversed;
}

void TileMapPath::subdivide(float step) {
    // Written as negated comparisons so that a NaN step fails them too. When no segment is longer
    // than the step there is nothing to split.
    if (!(step > 0.0f) || !std::isfinite(step) || !(mLongestSegment > step))
        return;
    // All nodes are checked before anything is built: a NaN or infinite length would never be
    // passed by the growing distance below, and only the node limit would stop the loop.
    for (u32 i = 0; i < mNodes.count(); i++) {
        if (!isFiniteVector(nodeLocation(i)))
            return;
    }
    auto divided = KFRef<KFArray>::adopt(new KFArray(mNodes.count()));
    float longest = 0.0f;
    KFVector3 previous = KFMakeVector3(0, 0, 0);
    for (u32 i = 0; i < mNodes.count(); i++) {
        KFDictionary* node = nodeAtIndex(i);
        KFVector3 location = locationOf(node);
        // The start of the segment is saved before previous moves on to this node for the next
        // pass.
        KFVector3 from = previous;
        KFVector3 offset = difference(from, location);
        float length = lengthOf(offset);
        previous = location;
        if (i == 0 || length <= step) {
            divided->addObject(node);
            if (i > 0 && length > longest)
                longest = length;
            continue;
        }
        longest = step > longest ? step : longest;
        KFVector3 unit = unitOf(offset);
        for (u32 k = 1;; k++) {
            // Multiplied out from the start each time instead of summed, so rounding errors do not
            // pile up along a long segment.
            float t = float(k) * step;
            if (t > length)
                break;
            // Once the limit is reached, each later long segment stops here at k = 1 and adds just
            // its node, so the list can pass the limit by the nodes still to come. This also ends
            // the loop when a huge but finite offset overflows to an infinite length.
            if (divided->count() >= kMaximumSubdividedNodes) {
                // No more points; the node itself still follows, whole.
                divided->addObject(node);
                // The piece from the last point made to the node is at most the whole segment, so
                // its length serves as an upper bound.
                longest = length > longest ? length : longest;
                break;
            }
            KFRef<KFDictionary> point = pointDescription(
                KFMakeVector3(from.x + unit.x * t, from.y + unit.y * t, from.z + unit.z * t));
            // Only the first point takes over the node's wait and properties, so they are not
            // repeated at every point of the segment.
            if (k == 1) {
                const char* carried[3] = {"delay", "delayRange", "properties"};
                for (const char* key : carried) {
                    if (KFObject* value = node->objectForKey(key))
                        point->setObjectForKey(value, KFString(key));
                }
            }
            divided->addObject(point);
        }
    }
    // Replaced only now, because the loop reads its nodes from mNodes.
    mNodes = *divided;
    mLongestSegment = longest;
}

KFString TileMapPath::className() const {
    return "TileMapPath";
}

TileMapPath::~TileMapPath() {}
