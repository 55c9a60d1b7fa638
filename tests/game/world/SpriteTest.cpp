/*
 * Runs whole sprites from file or description to pixels: finding the file, building animations
 * from current and old forms, playing them by update(), and drawing. Time moves only through the
 * seconds passed to update(), so the expected times and frames can be worked out by hand. A sprite
 * also needs an update before it draws anything. The pixel tests clear the frame, draw, and count
 * or compare colours, and the last test loads the sprites in the resources folder and checks their
 * names and cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "support/SpriteTestSupport.h"
#include "support/UIDrawingTestSupport.h"

using namespace spritetest;
using worldtest::text;

namespace {

class SpriteViewTest : public SpriteTest {};

// Needs a playing animation with at least one part; neither is checked here.
SpritePart* bodyOf(Sprite* sprite) {
    return static_cast<SpritePart*>(sprite->animation()->parts()->objectAtIndex(0));
}

// Flattens the first part's cells to x, y, x, y, so one vector comparison covers their number,
// order and place.
std::vector<float> cellsOf(SpriteAnimation* animation) {
    std::vector<float> cells;
    KFArray* frames = static_cast<SpriteNode*>(animation->parts()->objectAtIndex(0))->frames();
    for (u32 i = 0; i < frames->count(); i++) {
        KFRect cell = static_cast<SpriteNode*>(frames->objectAtIndex(i))->cellFrame();
        cells.push_back(cell.origin.x);
        cells.push_back(cell.origin.y);
    }
    return cells;
}

// A sprite with "attack" (two 0.5 s frames, then "next" when given) and "idle".
Sprite* fighter(const char* next) {
    // The caller owns the returned sprite and has to release it.
    Sprite* sprite = new Sprite();
    SpritePart* body = nullptr;
    SpriteAnimation* attack = addAnimation(sprite, "attack", 1.0f, &body);
    attack->setTexture(KGTexture::textureNamed("cells.png"));
    addCellFrame(body, 0);
    addCellFrame(body, 1);
    if (next)
        attack->setNextAnimationName(next);
    // From here body points to the part of "idle", so the cell added next goes there and not to
    // "attack".
    SpriteAnimation* idle = addAnimation(sprite, "idle", 1.0f, &body);
    idle->setTexture(KGTexture::textureNamed("cells.png"));
    addCellFrame(body, 4);
    return sprite;
}

// Clears to transparent black, so a pixel that reads as zero in all four channels was left
// undrawn.
void clearFrame() {
    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
}

// Makes separate updates instead of one long one, so a test can stop at a chosen step and look.
void run(Sprite* sprite, int steps, float seconds) {
    for (int i = 0; i < steps; i++)
        sprite->update(seconds);
}

} // namespace

TEST_F(SpriteViewTest, NamesResolveToPathsByTheExtensionAndSlashRules) {
    KFString resolved = KFEnvironment::sharedEnvironment()->pathForResource("cells.ksprite");
    // Without this a file that is not found would give an empty path, and the first two rows would
    // compare against nothing useful.
    ASSERT_GT(resolved.length(), 0u);
    struct Row {
        const char* name;
        std::string path;
    };
    // A bare name is looked up among the resources, a name with a slash is taken as it stands.
    // Either gets ".ksprite" when it has no extension, while ".plist" is kept.
    const Row rows[] = {
        {"cells", text(resolved)},
        {"cells.ksprite", text(resolved)},
        {"/tmp/elsewhere/knight", "/tmp/elsewhere/knight.ksprite"},
        {"/tmp/elsewhere/knight.plist", "/tmp/elsewhere/knight.plist"},
    };
    for (const Row& row : rows) {
        Sprite sprite{KFString(row.name), nullptr};
        EXPECT_EQ(text(sprite.filePath()), row.path) << row.name;
    }
    // A file that cannot be found still gives a usable sprite: it has a root, but no animations
    // and none playing.
    Sprite missing("no_such_sprite");
    EXPECT_EQ(missing.animation(), nullptr);
    EXPECT_EQ(missing.rootNode()->animations()->count(), 0u);
}

TEST_F(SpriteViewTest, LoadingStartsWalkSouthElseTheFirstAnimation) {
    Sprite cells("cells");
    EXPECT_EQ(text(cells.animationName()), "walkSouth");
    EXPECT_EQ(cells.loops(), -1);
    EXPECT_EQ(bodyOf(&cells)->imageView()->superview(), &cells);

    Sprite old("old");
    ASSERT_NE(old.animation(), nullptr);
    EXPECT_EQ(text(old.animationName()), text(*static_cast<KFString*>(old.animationNames(false)->objectAtIndex(0))));
    std::vector<float> walk = cellsOf(old.animationNamed("walk"));
    // Pairs of x and y in steps of 16: the run starts at (32, 0), goes on to (48, 0), then wraps
    // to (0, 16) and follows that row to (48, 16), six cells in all.
    std::vector<float> expected = {32, 0, 48, 0, 0, 16, 16, 16, 32, 16, 48, 16};
    EXPECT_EQ(walk, expected);
    std::vector<float> idle = cellsOf(old.animationNamed("idle"));
    std::vector<float> idleExpected = {16, 16, 32, 16};
    EXPECT_EQ(idle, idleExpected);
    SpriteNode* walkBody = static_cast<SpriteNode*>(old.animationNamed("walk")->parts()->objectAtIndex(0));
    EXPECT_NEAR(static_cast<SpriteNode*>(walkBody->frames()->objectAtIndex(0))->duration(), 0.1f, 1e-6f);

    struct Row {
        const char* file;
        const char* south;
        u32 animations;
    };
    // Each row asks for a direction that a coarser set would lack: south-east needs eight facings,
    // south-south-east needs sixteen.
    const Row facings[] = {{"eight", "walkSouthEast", 16}, {"sixteen", "walkSouthSouthEast", 32}};
    for (const Row& row : facings) {
        Sprite sprite(row.file);
        EXPECT_EQ(text(sprite.animationName()), "walkSouth") << row.file;
        EXPECT_TRUE(sprite.hasAnimationNamed(row.south)) << row.file;
        EXPECT_EQ(sprite.animationNames(false)->count(), row.animations) << row.file;
    }
}

TEST_F(SpriteViewTest, OldFormsWithoutCellsOrWithHugeCountsStayBounded) {
    auto oldForm = [](const char* texture, double frameCount) {
        KFDictionary* description = new KFDictionary();
        if (texture)
            description->setStringForKey(texture, "textureName");
        KFDictionary* walk = new KFDictionary();
        // Stored as a double so that the rows can pass 1e9 and -5 as well as ordinary counts.
        walk->setDoubleForKey(frameCount, "frameCount");
        KFDictionary* size = new KFDictionary();
        size->setFloatForKey(16, "width");
        size->setFloatForKey(16, "height");
        walk->setObjectForKey(size, KFString("cellSize"));
        // Each inner dictionary is released once its container has it, which leaves the caller
        // just the outer one to release.
        size->release();
        KFDictionary* animations = new KFDictionary();
        animations->setObjectForKey(walk, KFString("walk"));
        walk->release();
        description->setObjectForKey(animations, KFString("animations"));
        animations->release();
        return description;
    };
    struct Row {
        const char* texture;
        double frameCount;
        u32 frames;
    };
    // The frame count is held between 0 and maximumOldFormFrames: 1e9 stops at the limit and -5
    // gives none. Without a sheet, or with one that is not found, no cells can be laid out, so 6
    // also gives none.
    const Row rows[] = {
        {"cells.png", 3, 3},
        {"cells.png", 1e9, Sprite::maximumOldFormFrames},
        {"cells.png", -5, 0},
        {nullptr, 6, 0},
        {"no_such_sheet.png", 6, 0},
    };
    for (const Row& row : rows) {
        KFDictionary* description = oldForm(row.texture, row.frameCount);
        Sprite sprite(KFString("/tmp/old"), description);
        description->release();
        ASSERT_NE(sprite.animation(), nullptr);
        EXPECT_EQ(bodyOf(&sprite)->frames()->count(), row.frames) << row.frameCount;
        // A sheet that is not found still yields a texture object, with width 0, so a null check
        // alone would not notice it.
        if (row.texture && std::string(row.texture) == "no_such_sheet.png") {
            ASSERT_NE(sprite.rootNode()->texture(), nullptr);
            EXPECT_EQ(sprite.rootNode()->texture()->size().width, 0.0f);
        }
        // Playing must also cope with the rows that have no frames to step through.
        run(&sprite, 3, 0.5f);
    }
}

TEST_F(SpriteViewTest, FinishedAnimationsRepeatTellAndHandOver) {
    Sprite* sprite = fighter("idle");
    RecordingObserver observer;
    sprite->addObserver(&observer);
    sprite->setAnimationNamed("attack", 0, false);
    // A count of 0 plays once: two steps of 0.5 s use up both frames, and the second step hands
    // over to "idle".
    run(sprite, 2, 0.5f);
    EXPECT_EQ(text(sprite->animationName()), "idle");
    EXPECT_EQ(observer.count("finish attack"), 1u);
    EXPECT_EQ(observer.count("stop attack"), 1u);
    // The following animation does not inherit the 0 that "attack" was started with.
    EXPECT_EQ(sprite->loops(), -1);
    sprite->removeObserver(&observer);
    sprite->release();

    sprite = fighter(nullptr);
    sprite->addObserver(&observer);
    observer.log.clear();
    sprite->setAnimationNamed("attack", 2, false);
    SpritePart* body = bodyOf(sprite);
    // A count of 2 means two repeats after the first play, 3.0 s in all. Five steps reach 2.5 s,
    // inside the last play with no repeats left; the sixth step finishes it.
    run(sprite, 5, 0.5f);
    EXPECT_EQ(observer.count("finish attack"), 0u);
    EXPECT_EQ(sprite->loops(), 0);
    run(sprite, 1, 0.5f);
    EXPECT_EQ(observer.count("finish attack"), 1u);
    EXPECT_EQ(text(sprite->animationName()), "attack");
    EXPECT_TRUE(sprite->animation()->isFinished());
    // With nothing to follow, the animation stays on its last frame, the cell at x 16.
    EXPECT_EQ(body->imageView()->imageRect().origin.x, 16.0f);
    // Updates after the end must not report the finish again.
    run(sprite, 4, 0.5f);
    EXPECT_EQ(observer.count("finish attack"), 1u);

    // The playing animation with a new count is not reset; the keep value keeps the count.
    sprite->setAnimationNamed("attack", 1, false);
    // The animation had finished, so it is started again to give the next call a running time to
    // preserve.
    sprite->restartAnimation(true);
    run(sprite, 1, 0.5f);
    sprite->setAnimationNamed("attack", 3, false);
    EXPECT_EQ(sprite->animation()->time(), 0.5f);
    EXPECT_EQ(sprite->loops(), 3);
    sprite->setAnimationNamed("attack", Sprite::keepLoopCount, false);
    EXPECT_EQ(sprite->loops(), 3);
    // Keeping the count works across a change of animation too: "idle" takes over the 3.
    sprite->setAnimationNamed("idle", Sprite::keepLoopCount, false);
    EXPECT_EQ(sprite->loops(), 3);
    // This is still the part of "attack", whose view must leave the sprite when another animation
    // takes over.
    EXPECT_EQ(body->imageView()->superview(), nullptr);
    // An unknown name stops the current animation instead of keeping it, and takes its views out.
    sprite->setAnimationNamed("nothing", 0, false);
    EXPECT_EQ(sprite->animation(), nullptr);
    EXPECT_EQ(sprite->subviews().count(), 0u);
    sprite->removeObserver(&observer);
    sprite->release();
}

TEST_F(SpriteViewTest, OffScreenStandsStillAndTheManagerHearsOnlyRealLayerChanges) {
    Sprite sprite("cells");
    StubManager manager;
    sprite.setSpriteManager(&manager);
    sprite.update(0.3f);
    EXPECT_TRUE(sprite.isVisible());
    manager.visible = false;
    // Five seconds pass off screen without moving the animation from 0.3 s.
    run(&sprite, 10, 0.5f);
    EXPECT_FALSE(sprite.isVisible());
    EXPECT_NEAR(sprite.animation()->time(), 0.3f, 1e-6f);
    manager.visible = true;
    // Time missed off screen is not made up: 0.3 s plus this 0.2 s gives 0.5 s.
    sprite.update(0.2f);
    EXPECT_NEAR(sprite.animation()->time(), 0.5f, 1e-6f);
    sprite.setPaused(true);
    run(&sprite, 3, 0.5f);
    EXPECT_NEAR(sprite.animation()->time(), 0.5f, 1e-6f);

    // A new sprite is already on layer 2, so the manager hears nothing. Of the two calls below,
    // just the first is a change.
    sprite.setLayer(2);
    EXPECT_EQ(manager.layerChanges, 0);
    sprite.setLayer(1);
    sprite.setLayer(1);
    EXPECT_EQ(manager.layerChanges, 1);
    EXPECT_EQ(sprite.layer(), 1);

    // The switch counts when a sprite is built: this one is made while it is off and has no
    // reflection even after it is turned on again.
    setSpriteReflectionsEnabled(false);
    Sprite plain("cells");
    setSpriteReflectionsEnabled(true);
    EXPECT_EQ(plain.reflection(), nullptr);
    EXPECT_EQ(plain.reflection(), nullptr);
    Sprite* mirror = sprite.reflection();
    ASSERT_NE(mirror, nullptr);
    // The reflection is made once and then handed out again, not built on each call.
    EXPECT_EQ(sprite.reflection(), mirror);
    EXPECT_EQ(mirror->reflectedSprite(), &sprite);
}

TEST_F(SpriteViewTest, ACopyPlaysTheSameAnimationFromTheSameDescription) {
    Sprite* sprite = fighter("idle");
    sprite->setAnimationNamed("attack", 2, false);
    // Stops in the middle of the first frame, so a copy that started over would show time 0
    // instead of 0.25.
    sprite->update(0.25f);
    sprite->setHidden(true);
    Sprite* copy = static_cast<Sprite*>(sprite->copy());
    EXPECT_EQ(text(copy->animationName()), "attack");
    // The copy has animation objects of its own, so playing one sprite does not move the other;
    // their cells are equal.
    EXPECT_NE(copy->animation(), sprite->animation());
    EXPECT_EQ(copy->loops(), 2);
    EXPECT_EQ(copy->animation()->time(), 0.25f);
    EXPECT_TRUE(copy->isHidden());
    EXPECT_EQ(text(copy->animation()->nextAnimationName()), "idle");
    EXPECT_EQ(cellsOf(copy->animation()), cellsOf(sprite->animation()));
    KFDictionary written = copy->spriteDictionary();
    EXPECT_EQ(static_cast<KFObject*>(written.objectForKey("version"))->floatValue(), 2.0f);
    copy->release();
    sprite->release();
}

TEST_F(SpriteViewTest, DrawsCellsClipsShapesMirrorsReflectionsAndHidesOnThePixels) {
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, clear{0, 0, 0, 0};
    clearFrame();
    Sprite* cells = new Sprite("cells");
    cells->setOrigin(100, 60);
    cells->draw();
    EXPECT_EQ(countPixels(red), 0) << "nothing before the first update";
    cells->update(0.1f);
    cells->draw();
    EXPECT_TRUE(rectIs(100, 60, 16, 16, red));
    // 256 is 16 x 16, so together with the check above no red lies outside the cell.
    EXPECT_EQ(countPixels(red), 256);
    clearFrame();
    // Brings the time to 0.3 s, where the second, green cell is showing.
    cells->update(0.2f);
    cells->draw();
    EXPECT_TRUE(rectIs(100, 60, 16, 16, green));
    writeFrame("sprite-cell");

    // Hidden, or off screen by its manager: nothing.
    clearFrame();
    cells->setHidden(true);
    cells->draw();
    // Shown again, so that in the next draw the manager alone is the reason for an empty frame.
    cells->setHidden(false);
    StubManager manager;
    manager.visible = false;
    cells->setSpriteManager(&manager);
    // Visibility is taken from the manager during an update; zero seconds does that without moving
    // the animation.
    cells->update(0.0f);
    cells->draw();
    EXPECT_EQ(countPixels(clear), GLTestContext::width * GLTestContext::height);
    cells->release();

    // The red sub-part, placed at (8, 8) in its 16 x 16 part, shows only inside the part's image.
    clearFrame();
    Sprite* clip = new Sprite("clip");
    clip->setOrigin(40, 40);
    clip->update(0.0f);
    clip->draw();
    writeFrame("sprite-clip");
    // Part origin 40 plus offset 8 gives 48, and the part's image ends at 56, which leaves 8 x 8
    // of the sub-part, the 64 pixels counted next.
    EXPECT_TRUE(rectIs(48, 48, 8, 8, red));
    EXPECT_EQ(countPixels(red), 64);
    EXPECT_TRUE(rectIs(56, 48, 8, 16, clear));
    EXPECT_TRUE(rectIs(48, 56, 8, 8, clear));
    // The part's cell: grey on the left, transparent on the right, where nothing may show.
    EXPECT_TRUE(rectIs(40, 40, 8, 16, readPixel(40, 40)));
    // The check above compares the left half with its own first pixel, so an undrawn half would
    // pass it without this line.
    EXPECT_NE(readPixel(40, 40), clear);
    EXPECT_TRUE(rectIs(48, 40, 8, 8, clear));
    clip->release();

    // The reflection draws its sprite upside down below the anchor, tinted dark blue: as the
    // sprite itself draws with that tint.
    clearFrame();
    Sprite* figure = new Sprite("reflect");
    figure->setOrigin(200, 100);
    figure->update(0.0f);
    figure->setForegroundColor(0, 0, 0.5f, 0.75f);
    figure->draw();
    // A pixel inside the figure, which stands above its origin from y 84 to 100; it serves as the
    // expected colour of the reflection.
    Rgba tinted = readPixel(207, 90);
    // Back to white before the mirror is used, so the tint found below can come only from the
    // reflection.
    figure->setForegroundColor(1, 1, 1, 1);
    EXPECT_GT(tinted.b, tinted.r);
    EXPECT_NE(tinted, (Rgba{255, 255, 255, 255}));
    clearFrame();
    Sprite* mirror = figure->reflection();
    // The mirror is a sprite too and needs its own update before it draws.
    mirror->update(0.0f);
    mirror->draw();
    figure->draw();
    writeFrame("sprite-reflection");
    EXPECT_TRUE(rectIs(200, 84, 16, 16, Rgba{255, 255, 255, 255}));
    // The picture is flipped about y 100: the figure covers 84 to 100, the reflection 100 to 116,
    // and the rows below stay clear.
    EXPECT_TRUE(rectIs(200, 100, 16, 16, tinted));
    EXPECT_TRUE(rectIs(200, 116, 16, 4, clear));
    // Drawing the reflection must leave the figure's own tint and transform as they were.
    KFColor restored = figure->foregroundColor();
    EXPECT_EQ(restored.b, 1.0f);
    EXPECT_TRUE(figure->transform().isIdentity);
    // The mirror is not released here, as reflection() hands it out without giving the caller a
    // reference.
    figure->release();
}

TEST_F(SpriteViewTest, ShippedSpritesLoadWithTheirAnimationsAndCellsInsideTheirSheets) {
    addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    struct Row {
        const char* name;
        std::vector<std::string> animations;
        const char* starts;
    };
    const std::vector<std::string> doorStates = {"closed", "open"};
    std::vector<std::string> hero;
    // Builds the eight names from "walkSouth" to "runWest".
    for (const char* motion : {"walk", "run"})
        for (const char* facing : {"South", "North", "East", "West"})
            hero.push_back(std::string(motion) + facing);
    const Row rows[] = {
        {"Harlo", hero, "walkSouth"},     {"Treasure", doorStates, nullptr}, {"WoodDoor", doorStates, nullptr},
        {"IronDoor", doorStates, nullptr}, {"JailDoor", doorStates, nullptr}, {"SecretDoor", doorStates, nullptr},
        {"MegaDoor", doorStates, nullptr},
    };
    for (const Row& row : rows) {
        Sprite sprite(row.name);
        // An equal count together with every expected name being found rules out extra animations.
        EXPECT_EQ(sprite.animationNames(false)->count(), row.animations.size()) << row.name;
        for (const std::string& name : row.animations)
            EXPECT_TRUE(sprite.hasAnimationNamed(name.c_str())) << row.name << " " << name;
        if (row.starts) {
            EXPECT_EQ(text(sprite.animationName()), row.starts);
        }
        KGTexture* sheet = sprite.rootNode()->texture();
        // Ends the whole test rather than this row, since the sheet is read right below.
        ASSERT_NE(sheet, nullptr) << row.name;
        KFSize size = sheet->size();
        KFSet* frames = sprite.rootNode()->allFrames();
        // A lower bound over the whole sprite: on average at least one frame for each animation.
        EXPECT_GE(frames->count(), row.animations.size()) << row.name;
        KFArray all = frames->allObjects();
        for (u32 i = 0; i < all.count(); i++) {
            KFRect cell = static_cast<SpriteNode*>(all.objectAtIndex(i))->cellFrame();
            EXPECT_TRUE(cell.size.width == 16 && (cell.size.height == 16 || cell.size.height == 24)) << row.name;
            // The cell's right edge may touch the sheet's edge but not pass it: x 48 with width 16
            // just fits a sheet 64 wide.
            EXPECT_LE(cell.origin.x + cell.size.width, size.width) << row.name;
            EXPECT_LE(cell.origin.y + cell.size.height, size.height) << row.name;
        }
        // The caller owns the set from allFrames(), and likewise the one from allTextures() below.
        frames->release();
        KFSet* textures = sprite.rootNode()->allTextures();
        // One texture for the whole tree, the root's, so no node brings in a sheet of its own that
        // the bounds above would have missed.
        EXPECT_EQ(textures->count(), 1u) << row.name;
        EXPECT_TRUE(textures->containsObject(sheet)) << row.name;
        textures->release();
    }
}
