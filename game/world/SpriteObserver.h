#pragma once
// SpriteObserver: told about a sprite's animations, the nodes that join and leave its tree and
// the scripts of the frames it shows. A sprite holds its observers as plain pointers.
#include "foundation/KFString.h"

class Sprite;
class SpriteAnimation;
class SpriteFrame;
class SpriteNode;

class SpriteObserver {
public:
    virtual void spriteAnimationsDidChange(Sprite* sprite) = 0;
    virtual void spriteAnimationDidFinish(Sprite* sprite, SpriteAnimation* animation) = 0;
    virtual void spriteAnimationDidStop(Sprite* sprite, SpriteAnimation* animation, bool interrupted) = 0;
    virtual void spriteWillChangeAnimation(Sprite* sprite, SpriteAnimation* next, SpriteAnimation* old) = 0;
    virtual void spriteDidChangeAnimation(Sprite* sprite, SpriteAnimation* next, SpriteAnimation* old) = 0;
    virtual void spriteWillAddNode(Sprite* sprite, SpriteNode* node) = 0;
    virtual void spriteDidAddNode(Sprite* sprite, SpriteNode* node) = 0;
    virtual void spriteWillRemoveNode(Sprite* sprite, SpriteNode* node) = 0;
    virtual void spriteDidRemoveNode(Sprite* sprite, SpriteNode* node) = 0;
    virtual void spriteFrameScript(Sprite* sprite, SpriteFrame* frame, const KFString& script) = 0;
    virtual ~SpriteObserver() = default;
};
