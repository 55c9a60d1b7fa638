/*
 * Builds small trees of sprite nodes and checks what the tree promises: a root holds animations,
 * these hold parts, and parts hold frames and further parts. A value not set on a node is looked
 * up through its ancestors, while an archive holds just what was set on the node itself. Later
 * tests move nodes between lists, turn them into key paths and back, and watch how a live sprite's
 * cached names and its observers react. Nodes are reference counted: a test drops its creation
 * reference once a list has taken the node, and then uses a borrowed pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "support/SpriteTestSupport.h"

using namespace spritetest;
using worldtest::text;

namespace {

class SpriteNodeTest : public SpriteTest {};

// Joins the names without a separator, so one-letter names give a compact order such as "BCA".
std::string order(const KFArray* list) {
    std::string out;
    for (u32 i = 0; i < list->count(); i++)
        out += text(list->objectAtIndex(i)->name());
    return out;
}

// Compares without a tolerance, so callers pass values such as 0.25 and 0.5 that a float holds
// exactly.
bool sameColor(const KFColor& a, float r, float g, float b, float alpha) {
    return a.r == r && a.g == g && a.b == b && a.a == alpha;
}

// A free root with animations "walkSouth" and "idle"; "idle" has three parts.
struct Tree {
    Tree() : root(new SpriteNode(nullptr)) {
        const char* names[] = {"walkSouth", "idle"};
        for (u32 a = 0; a < 2; a++) {
            SpriteAnimation* animation = new SpriteAnimation(nullptr);
            animation->setName(names[a]);
            root->addAnimation(animation);
            // The root's list keeps the animation alive from here on; without this release the
            // creation reference would leak.
            animation->release();
            // Gives "walkSouth" the single part index 0 and "idle" the indexes 0 to 2, so part(1,
            // 2) is valid but part(0, 1) is not.
            for (u32 p = 0; p < (a == 0 ? 1u : 3u); p++) {
                SpritePart* part = new SpritePart(nullptr);
                part->setName(KFString::stringWithFormat("part%u", p));
                animation->addPart(part, true);
                addCellFrame(part, p);
                part->release();
            }
        }
    }
    // Pointers from animation() and part() are borrowed from the tree and must not be used after
    // this.
    ~Tree() { root->release(); }
    SpriteNode* animation(u32 i) const { return static_cast<SpriteNode*>(root->animations()->objectAtIndex(i)); }
    SpritePart* part(u32 a, u32 p) const { return static_cast<SpritePart*>(animation(a)->parts()->objectAtIndex(p)); }
    SpriteNode* root;
};

} // namespace

TEST_F(SpriteNodeTest, PropertiesClimbToTheNearestAncestorThatSetsThem) {
    Tree tree;
    SpritePart* part = tree.part(1, 0);
    SpriteFrame* frame = static_cast<SpriteFrame*>(part->frames()->objectAtIndex(0));
    EXPECT_TRUE(sameColor(tree.root->color(), 1, 1, 1, 1));
    EXPECT_TRUE(sameColor(frame->color(), 1, 1, 1, 1));
    part->setColor(KFMakeColor(0.5f, 0.25f, 0, 1));
    EXPECT_TRUE(sameColor(frame->color(), 0.5f, 0.25f, 0, 1));
    // The nearest setting wins: the frame's own colour now hides the part's, and the part's stays
    // as it was.
    frame->setColor(KFMakeColor(0, 0, 1, 0.5f));
    EXPECT_TRUE(sameColor(frame->color(), 0, 0, 1, 0.5f));
    EXPECT_TRUE(sameColor(part->color(), 0.5f, 0.25f, 0, 1));

    KFDictionary frameState = frame->stateDictionary();
    // The qualified name runs SpriteNode's own version even where a derived class overrides it.
    KFDictionary animationState = static_cast<SpriteNode*>(tree.animation(1))->SpriteNode::stateDictionary();
    KFDictionary rootState = tree.root->stateDictionary();
    EXPECT_NE(frameState.objectForKey("color"), nullptr);
    EXPECT_EQ(animationState.objectForKey("color"), nullptr);
    EXPECT_EQ(rootState.objectForKey("color"), nullptr);

    tree.root->setOrigin(KFMakePoint(3, 4));
    tree.root->setLoopCount(5);
    EXPECT_EQ(frame->origin().x, 3.0f);
    EXPECT_EQ(frame->loopCount(), 5u);
    // Zero counts as a set value, not as unset, so it hides the root's 5 from the frame.
    part->setLoopCount(0);
    EXPECT_EQ(frame->loopCount(), 0u);

    SpritePart* sub = new SpritePart(nullptr);
    part->addPart(sub, true);
    sub->release();
    // A hidden part hides its frames but not its sub-parts, which answer for themselves. A part
    // directly under an animation does take the value from the root, as the last check shows.
    part->setHidden(true);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_FALSE(sub->isHidden());
    sub->setHidden(true);
    EXPECT_TRUE(sub->isHidden());
    tree.root->setHidden(true);
    EXPECT_TRUE(tree.part(1, 1)->isHidden());
}

TEST_F(SpriteNodeTest, ADurationIsPickedOnceWithinItsRange) {
    SpriteNode exact(nullptr);
    exact.setDuration(0.7f);
    EXPECT_EQ(exact.duration(), 0.7f);
    bool spread = false;
    for (int i = 0; i < 40; i++) {
        // A node keeps the duration it picked, so each pass needs a new one to get another pick.
        SpriteNode node(nullptr);
        node.setDuration(1.0f);
        node.setDurationRange(0.5f);
        float picked = node.duration();
        // The range is added on top of the base: 1.0 with a range of 0.5 gives at least 1.0 and
        // less than 1.5.
        EXPECT_GE(picked, 1.0f);
        EXPECT_LT(picked, 1.5f);
        EXPECT_EQ(node.duration(), picked);
        EXPECT_EQ(node.baseDuration(), 1.0f);
        // Guards against a pick that never leaves the base. With evenly spread picks a node stays
        // at or below 1.05 one time in ten, so 40 in a row is practically impossible.
        spread = spread || picked > 1.05f;
    }
    EXPECT_TRUE(spread);
}

TEST_F(SpriteNodeTest, InsertsMoveWithinOneListAndRefuseLoops) {
    struct Row {
        u32 target;
        const char* expected;
    };
    // The target counts positions before A is taken out. Target 2 means in front of C and gives
    // "BAC"; target 1 means in front of B, where A already stands. 3 is the end, and 9 is treated
    // like it.
    const Row rows[] = {{3, "BCA"}, {2, "BAC"}, {1, "ABC"}, {0, "ABC"}, {9, "BCA"}};
    for (const Row& row : rows) {
        SpriteNode list(nullptr);
        for (const char* name : {"A", "B", "C"}) {
            SpriteNode* node = new SpriteNode(nullptr);
            node->setName(name);
            list.addNode(node, true);
            node->release();
        }
        SpriteNode* first = static_cast<SpriteNode*>(list.nodes()->objectAtIndex(0));
        EXPECT_TRUE(list.insertNode(first, row.target, true));
        EXPECT_EQ(order(list.nodes()), row.expected) << row.target;
        EXPECT_EQ(first->parentNode(), &list);
    }

    Tree tree;
    SpritePart* part = tree.part(1, 2);
    SpritePart* sub = new SpritePart(nullptr);
    part->addPart(sub, true);
    sub->release();
    // A node may go neither under itself nor under its own descendant, which would close a loop.
    // The refusal must also leave the parents untouched, as checked below.
    EXPECT_FALSE(part->insertPart(part, 0, true));
    EXPECT_FALSE(sub->insertPart(part, 0, true));
    EXPECT_FALSE(sub->insertNode(tree.root, 0, true));
    EXPECT_EQ(part->parentNode(), tree.animation(1));
    EXPECT_EQ(sub->parentNode(), part);
    EXPECT_EQ(tree.root->parentNode(), nullptr);

    // Past the end appends, and the member is listed where its parent says.
    SpriteNode* stray = new SpriteNode(nullptr);
    EXPECT_TRUE(part->insertNode(stray, 50, true));
    // Index 0 although the part already has a frame and a sub-part: plain nodes are counted in a
    // list of their own.
    EXPECT_EQ(part->nodes()->indexOfObject(stray), 0u);
    stray->release();
    // Moving into another list leaves the old one.
    EXPECT_TRUE(tree.animation(0)->insertPart(sub, 0, true));
    // The old list held the last reference to the sub-part, so the move has to keep it alive
    // between the two lists.
    EXPECT_EQ(part->parts()->count(), 0u);
    EXPECT_EQ(tree.animation(0)->indexOfPart(sub), 0u);
    EXPECT_EQ(sub->imageView()->superview(), nullptr);
}

TEST_F(SpriteNodeTest, KeyPathsNameNodesBothWays) {
    Tree tree;
    EXPECT_EQ(text(tree.root->keyPath()), "");
    // Paths are written with indexes even where the node has a name; reading accepts either.
    EXPECT_EQ(text(tree.animation(0)->keyPath()), "animations.Item 0");
    EXPECT_EQ(text(tree.part(1, 2)->keyPath()), "animations.Item 1.parts.Item 2");
    SpriteNode* frame = static_cast<SpriteNode*>(tree.part(1, 2)->frames()->objectAtIndex(0));
    EXPECT_EQ(text(frame->keyPath()), "animations.Item 1.parts.Item 2.frames.Item 0");
    SpriteNode* nodes[] = {tree.animation(0), tree.animation(1), tree.part(0, 0), tree.part(1, 1), frame};
    for (SpriteNode* node : nodes)
        EXPECT_EQ(tree.root->nodeAtKeyPath(node->keyPath()), node) << text(node->keyPath());

    struct Row {
        const char* path;
        SpriteNode* expected;
    };
    // An item can be given by index or by name. An index out of range, an unknown list or name, a
    // list without an item and an empty path all give null.
    const Row rows[] = {
        {"animations.walkSouth.parts.Item 0", tree.part(0, 0)},
        {"animations.idle", tree.animation(1)},
        {"animations.Item 7", nullptr},
        {"animations.Item -1", nullptr},
        {"animations.Item 1.parts.Item 9", nullptr},
        {"widgets.Item 0", nullptr},
        {"animations.running", nullptr},
        {"animations", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tree.root->nodeAtKeyPath(row.path), row.expected) << row.path;

    // The name lookups of every object walk the same tree.
    EXPECT_EQ(tree.root->objectWithName("part2"), tree.part(1, 2));
}

TEST_F(SpriteNodeTest, AnArchiveReadBackGivesTheSameLocalProperties) {
    SpriteNode node(nullptr);
    node.setName("torch");
    node.setTag(7);
    node.setAnchorPoint(KFMakePoint(8, 20));
    node.setCellFrame(KFMakeRect(16, 0, 16, 24));
    node.setCellOffset(KFMakePoint(1, -2));
    node.setDuration(0.4f);
    node.setDurationRange(0.1f);
    node.setOrigin(KFMakePoint(5, 6));
    node.setHidden(true);
    node.setTexture(KGTexture::textureNamed("cells.png"));
    node.setTransform(matrixWithScale(2, 1, 1));
    // The largest u32. Stored as a float it would come back as 4294967296, and as a signed int it
    // would turn negative.
    node.setLoopCount(4294967295u);
    node.setColor(KFMakeColor(0.25f, 0.5f, 0.75f, 1));
    KFDictionary state = node.stateDictionary();

    SpriteNode back(nullptr);
    back.restoreState(&state);
    EXPECT_EQ(back.localProperties(), node.localProperties());
    // Fixes the mask itself, since two equally incomplete masks would pass the comparison above.
    EXPECT_EQ(back.localProperties(), 0x3ffu);
    KFDictionary again = back.stateDictionary();
    EXPECT_EQ(text(again.description()), text(state.description()));
    EXPECT_EQ(back.texture(), node.texture());
    EXPECT_EQ(back.loopCount(), 4294967295u);

    // Wrong kinds are skipped and set nothing.
    KFDictionary wrong;
    wrong.setIntForKey(5, "objectID");
    wrong.setStringForKey("left", "anchorPoint");
    wrong.setStringForKey("long", "duration");
    wrong.setIntForKey(3, "color");
    // The node still has everything from the first restore, so this also shows that restoring
    // clears what the dictionary does not validly set.
    back.restoreState(&wrong);
    EXPECT_EQ(back.localProperties(), 0u);
    EXPECT_EQ(text(back.name()), "");
}

TEST_F(SpriteNodeTest, OnlyAnimationsDropTheSpritesNameCachesAndObserversHearEveryMove) {
    Sprite sprite;
    RecordingObserver observer;
    sprite.addObserver(&observer);
    SpritePart* body = nullptr;
    addAnimation(&sprite, "walkSouth", 1.0f, &body);
    KFArray* names = sprite.animationNames(false);
    // Keeps the old array alive. Otherwise the rebuilt one could be allocated at the same address
    // and the pointer comparison below would prove nothing.
    names->retain();
    addCellFrame(body, 1);
    SpritePart* extra = new SpritePart(&sprite);
    extra->setName("extra");
    body->addPart(extra, true);
    EXPECT_EQ(sprite.animationNames(false), names);
    addAnimation(&sprite, "idle", 1.0f, nullptr);
    KFArray* rebuilt = sprite.animationNames(false);
    EXPECT_NE(rebuilt, names);
    EXPECT_EQ(rebuilt->count(), 2u);
    EXPECT_TRUE(sprite.hasAnimationNamed("idle"));
    names->release();

    observer.log.clear();
    // The flag decides whether observers are told: of these three moves just the first is logged.
    // The test's own reference keeps the part alive while it is out of the list.
    body->removePart(extra, true);
    body->addPart(extra, false);
    body->removePart(extra, false);
    extra->release();
    std::vector<std::string> expected = {"willRemove extra", "didRemove extra"};
    EXPECT_EQ(observer.log, expected);

    // Renaming an animation is seen by the lookup.
    sprite.animationNamed("idle")->setName("rest");
    EXPECT_FALSE(sprite.hasAnimationNamed("idle"));
    EXPECT_TRUE(sprite.hasAnimationNamed("rest"));
    // The observer is declared after the sprite and so is destroyed first; the sprite must not be
    // left pointing to it.
    sprite.removeObserver(&observer);
}
