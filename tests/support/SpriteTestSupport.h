#pragma once
// Helpers for the sprite tests: a fixture that finds the sprite fixtures (tests/fixtures/world/
// sprites, made by the script beside them) as resources, trees built in code, an observer that
// writes down what it is told and a sprite manager whose answers the test sets.
#include <cmath>
#include <string>
#include <vector>

#include "game/world/Sprite.h"
#include "game/world/SpriteAnimation.h"
#include "game/world/SpriteFrame.h"
#include "game/world/SpritePart.h"
#include "graphics/KGTexture.h"
#include "support/WorldTestSupport.h"
#include "ui/KUImageView.h"

namespace spritetest {

inline std::string spriteFolder() {
    return worldtest::fixtureFolder() + "/sprites";
}

class SpriteTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        addSearchPathIfMissing(spriteFolder());
        setSpriteReflectionsEnabled(true);
    }
    void TearDown() override {
        setSpriteReflectionsEnabled(true);
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
    }
};

// A frame of the cells sheet (16 x 16 cells, four to a row); a NaN duration sets none.
inline SpriteFrame* addCellFrame(SpritePart* part, u32 cell, float duration = std::nanf("")) {
    SpriteFrame* frame = new SpriteFrame(part->sprite());
    frame->setCellFrame(KFMakeRect(float(cell % 4) * 16, float(cell / 4) * 16, 16, 16));
    if (!std::isnan(duration)) {
        frame->setDuration(duration);
    }
    part->addFrame(frame, true);
    frame->release();
    return frame;
}

// An animation with one part "body", added to the sprite (or free without one; the caller
// then owns it).
inline SpriteAnimation* addAnimation(Sprite* sprite, const char* name, float duration, SpritePart** body) {
    SpriteAnimation* animation = new SpriteAnimation(sprite);
    animation->setName(name);
    animation->setDuration(duration);
    SpritePart* part = new SpritePart(sprite);
    part->setName("body");
    animation->addPart(part, true);
    part->release();
    if (body) {
        *body = part;
    }
    if (sprite) {
        sprite->addAnimation(animation);
        animation->release();
    }
    return animation;
}

// Every notice as one line of text, in order.
class RecordingObserver : public SpriteObserver {
public:
    void spriteAnimationsDidChange(Sprite*) override { log.push_back("animations"); }
    void spriteAnimationDidFinish(Sprite*, SpriteAnimation* a) override { log.push_back("finish " + name(a)); }
    void spriteAnimationDidStop(Sprite*, SpriteAnimation* a, bool) override { log.push_back("stop " + name(a)); }
    void spriteWillChangeAnimation(Sprite*, SpriteAnimation* a, SpriteAnimation*) override {
        log.push_back("willChange " + name(a));
    }
    void spriteDidChangeAnimation(Sprite*, SpriteAnimation* a, SpriteAnimation*) override {
        log.push_back("didChange " + name(a));
    }
    void spriteWillAddNode(Sprite*, SpriteNode* n) override { log.push_back("willAdd " + name(n)); }
    void spriteDidAddNode(Sprite*, SpriteNode* n) override { log.push_back("didAdd " + name(n)); }
    void spriteWillRemoveNode(Sprite*, SpriteNode* n) override { log.push_back("willRemove " + name(n)); }
    void spriteDidRemoveNode(Sprite*, SpriteNode* n) override { log.push_back("didRemove " + name(n)); }
    void spriteFrameScript(Sprite*, SpriteFrame*, const KFString& script) override {
        log.push_back("script " + worldtest::text(script));
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& entry : log)
            n += entry == line;
        return n;
    }
    std::vector<std::string> log;

private:
    static std::string name(SpriteNode* node) { return node ? worldtest::text(node->name()) : "-"; }
};

class StubManager : public SpriteManager {
public:
    void spriteLayerDidChange(Sprite*) override { layerChanges++; }
    bool isSpriteVisible(Sprite*) override { return visible; }
    bool visible = true;
    int layerChanges = 0;
};

inline KFColor viewColor(SpritePart* part) {
    return part->imageView()->foregroundColor();
}

} // namespace spritetest
