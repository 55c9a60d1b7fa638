// Particle effects: the emitter tree, name and tag lookups, restarts and loading from files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"

namespace {

const std::string kParticleFixtures = std::string(KVX_FIXTURE_DIR) + "/graphics/particles";

// An effect holding emitters named by letters, released by the effect's own destruction.
struct Tree {
    KGParticleEffect* effect = new KGParticleEffect();
    // These pointers own nothing. Once an emitter has lost its last reference its pointer here
    // dangles, and operator[] reads names through this list, so a test that takes emitters out
    // must retain them first.
    std::vector<KGParticleEmitter*> emitters;

    explicit Tree(const char* names) {
        for (const char* c = names; *c; ++c) {
            KGParticleEmitter* emitter = new KGParticleEmitter();
            emitter->setName(std::string(1, *c).c_str());
            effect->addEmitter(emitter);
            emitters.push_back(emitter);
            // The effect's array now holds the one reference left, so the emitter goes when the
            // effect lets go of it.
            emitter->release();
        }
    }
    ~Tree() { effect->release(); }

    // Searches the list made at construction, not the effect's own, so an emitter is still found
    // after it has moved to another effect or been taken out. An unknown letter gives null.
    KGParticleEmitter* operator[](char name) const {
        for (KGParticleEmitter* emitter : emitters) {
            if (emitter->name().cString()[0] == name) {
                return emitter;
            }
        }
        return nullptr;
    }

    std::string order() const {
        std::string names;
        KFArray* list = effect->emitters();
        for (u32 i = 0; list && i < list->count(); ++i) {
            names += list->objectAtIndex(i)->name().cString();
        }
        return names;
    }
};

} // namespace

TEST(KGParticleEffect, NamesCountUpAcrossEffects) {
    KGParticleEffect first;
    KGParticleEffect second;
    int a = -1;
    int b = -1;
    // sscanf returns the number of fields it filled, so 1 means the name had the expected form.
    // The numbers are neighbours only because no effect is made between the two.
    ASSERT_EQ(sscanf(first.name().cString(), "effect-%d", &a), 1);
    ASSERT_EQ(sscanf(second.name().cString(), "effect-%d", &b), 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_STREQ(first.className().cString(), "KGParticleEffect");
    EXPECT_EQ(first.emitters(), nullptr);
    EXPECT_EQ(first.children(), nullptr);
    EXPECT_FALSE(first.update(0.1f));
}

// Effects are also built by the interface loader's worker: names made on several threads at once
// never repeat. (Emitters share a cached default material whose count is not atomic, so they
// are not made on several threads here.)
TEST(KGParticleEffect, NamesStayDistinctWhenMadeOnSeveralThreadsAtOnce) {
    const int kThreads = 4;
    const int kEach = 400;
    // Sized before the threads start and then left alone: each thread appends only to its own
    // inner list, so the outer vector never moves and no lock is needed.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kEach; i++) {
                KGParticleEffect* effect = new KGParticleEffect(static_cast<KFDictionary*>(nullptr));
                names[t].push_back(effect->name().cString());
                effect->release();
            }
        });
    }
    // Joining comes before the names are read, as it is what makes the threads' writes visible
    // here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const std::vector<std::string>& list : names) {
        distinct.insert(list.begin(), list.end());
    }
    // 4 threads with 400 names each must leave 1600 different ones; a repeated name would shrink
    // the set.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
}

TEST(KGParticleEffect, AddingAnEmitterLinksItAndTheArrayRetainsIt) {
    KGParticleEffect effect;
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect.addChild(emitter);
    EXPECT_EQ(emitter->retainCount(), 2);
    EXPECT_EQ(emitter->effect(), &effect);
    EXPECT_EQ(emitter->parent(), &effect);
    EXPECT_EQ(effect.children(), effect.emitters());
    EXPECT_EQ(effect.indexOfChild(emitter), 0u);
    emitter->removeFromParent();
    EXPECT_EQ(emitter->effect(), nullptr);
    EXPECT_EQ(emitter->retainCount(), 1);
    // The array stays once it has been made: an emptied effect has an empty list, a new one has
    // null.
    EXPECT_EQ(effect.emitters()->count(), 0u);
    emitter->release();
}

TEST(KGParticleEffect, AnEmitterAddedAgainMovesInsteadOfBelongingTwice) {
    Tree first("ab");
    Tree second("c");
    first.effect->addEmitter(first['a']);
    EXPECT_EQ(first.order(), "ba");
    // The first effect's array holds the only reference to b at this point, so the move must keep
    // b alive between leaving one array and entering the other. The count of 1 below is then the
    // new array's.
    second.effect->addEmitter(first['b']);
    EXPECT_EQ(first.order(), "a");
    EXPECT_EQ(second.order(), "cb");
    EXPECT_EQ(first['b']->effect(), second.effect);
    EXPECT_EQ(first['b']->retainCount(), 1);
}

TEST(KGParticleEffect, RemovingTheLastReferenceThroughTheEmitterIsSafe) {
    KGParticleEffect effect;
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect.addEmitter(emitter);
    emitter->release();
    u32 before = KFObject::liveObjectCount();
    // The effect holds the only reference: the emitter goes away during its own call.
    effect.emitters()->objectAtIndex(0)->removeFromParent();
    EXPECT_EQ(effect.emitters()->count(), 0u);
    EXPECT_LT(KFObject::liveObjectCount(), before);
}

TEST(KGParticleEffect, ChildOperationsPlaceEmitters) {
    // The order string lists the emitters from index 0. Above means directly after the sibling and
    // below directly before it: with d outside, above a gives adbc and below c gives abdc. An
    // index equal to the count appends, a larger one inserts nothing. For a move within the
    // effect, a with index 2 ends in front of c, which stood at 2 before: bacd.
    struct Row {
        const char* name;
        bool dStartsOutside; // d is taken out of the effect before the operation
        void (*operation)(Tree&);
        const char* order;
    } rows[] = {
        {"above a sibling", true, [](Tree& t) { t.effect->insertChildAbove(t['d'], t['a']); }, "adbc"},
        {"below a sibling", true, [](Tree& t) { t.effect->insertChildBelow(t['d'], t['c']); }, "abdc"},
        {"at an index", true, [](Tree& t) { t.effect->insertChildAtIndex(t['d'], 0); }, "dabc"},
        {"at the count", true, [](Tree& t) { t.effect->insertChildAtIndex(t['d'], 3); }, "abcd"},
        {"beyond the count", true, [](Tree& t) { t.effect->insertChildAtIndex(t['d'], 4); }, "abc"},
        {"replacing", true, [](Tree& t) { t.effect->replaceChild(t['b'], t['d']); }, "adc"},
        // Moving an emitter later: the index counts as if it had already left.
        {"moved later", false, [](Tree& t) { t.effect->insertEmitterAtIndex(t['a'], 2); }, "bacd"},
        {"moved earlier", false, [](Tree& t) { t.effect->insertEmitterAtIndex(t['d'], 1); }, "adbc"},
        // Leaving the effect by a too large index: the emitter is out and not put back.
        {"moved beyond the end", false, [](Tree& t) { t.effect->insertEmitterAtIndex(t['b'], 9); }, "acd"},
        {"replacing with a member", false, [](Tree& t) { t.effect->replaceEmitter(t['a'], t['c']); }, "cbd"},
        {"replacing a stranger", false,
         [](Tree& t) {
             // Replacing an emitter the effect does not hold must do nothing, so a must not be
             // taken from its place first. The stranger is on the stack, and the effect must not
             // be left holding it when the operation returns.
             KGParticleEmitter stranger;
             t.effect->replaceEmitter(&stranger, t['a']);
         },
         "abcd"},
        {"beside a stranger", false,
         [](Tree& t) {
             KGParticleEmitter stranger;
             t.effect->insertChildAbove(t['d'], &stranger);
         },
         "abcd"},
        {"all removed", false, [](Tree& t) { t.effect->removeAllChildren(); }, ""},
        {"not an emitter", false,
         [](Tree& t) {
             // addChild accepts other kinds of object as an argument, so the refusal has to happen
             // at run time.
             KFNumber number(3);
             t.effect->addChild(&number);
         },
         "abcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree("abcd");
        // The tree's emitters live as long as the effect holds them; keep them all to check.
        for (KGParticleEmitter* emitter : tree.emitters) {
            emitter->retain();
        }
        if (row.dStartsOutside) {
            tree['d']->removeFromEffect();
        }
        row.operation(tree);
        EXPECT_EQ(tree.order(), row.order);
        for (KGParticleEmitter* emitter : tree.emitters) {
            // Names are single letters, so finding one in the order string means membership. The
            // link back to the effect has to agree both ways: an emitter taken out must have lost
            // it.
            bool inside = tree.order().find(emitter->name().cString()) != std::string::npos;
            EXPECT_EQ(emitter->effect() == tree.effect, inside) << emitter->name().cString();
        }
        for (KGParticleEmitter* emitter : tree.emitters) {
            emitter->release();
        }
    }
}

TEST(KGParticleEffect, FindsEmittersByNameAndTag) {
    Tree tree("xyz");
    tree['y']->setTag(7);
    tree.effect->setTag(3);
    tree.effect->setName("sparks");
    // The search covers the effect itself as well as its emitters, and a name or tag that none of
    // them has gives null.
    EXPECT_EQ(tree.effect->objectWithName("z"), tree['z']);
    EXPECT_EQ(tree.effect->objectWithName("sparks"), tree.effect);
    EXPECT_EQ(tree.effect->objectWithName("w"), nullptr);
    EXPECT_EQ(tree.effect->objectWithTag(7), tree['y']);
    EXPECT_EQ(tree.effect->objectWithTag(3), tree.effect);
    EXPECT_EQ(tree.effect->objectWithTag(99), nullptr);
}

TEST(KGParticleEffect, RepeatCountRestartsFinishedEmitters) {
    struct Row {
        s32 repeatCount;
        std::string answers; // one letter per step of 0.5 s
    } rows[] = {
        // Each run lasts one step (duration 0.5); a restart answers true once.
        {0, "TFF"},
        {2, "TTTTTFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.repeatCount);
        Tree tree("a");
        // Traced for a repeat count of 2: step 1 uses up the first run, step 2 restarts it, step 3
        // runs, step 4 restarts, step 5 runs, and step 6 finds nothing left. That makes three runs
        // and two restarts, five true answers.
        tree['a']->setEmissionDuration(0.5f);
        tree.effect->setRepeatCount(row.repeatCount);
        std::string answers;
        for (size_t i = 0; i < row.answers.size(); ++i) {
            answers += tree.effect->update(0.5f) ? 'T' : 'F';
        }
        EXPECT_EQ(answers, row.answers);
        // Each restart counts down by one, so the count ends at 0 and is not put back.
        EXPECT_EQ(tree.effect->repeatCount(), 0);
    }
}

TEST(KGParticleEffect, ANegativeRepeatCountRestartsWithoutEnd) {
    Tree tree("a");
    tree['a']->setEmissionDuration(0.5f);
    tree.effect->setRepeatCount(-1);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(tree.effect->update(0.5f)) << i;
    }
    // The 1000 steps hold many restarts, yet the count is still -1: a negative value is not
    // counted down.
    EXPECT_EQ(tree.effect->repeatCount(), -1);
}

TEST(KGParticleEffect, IsEmittingWhileAnyEmitterIsActive) {
    Tree tree("ab");
    tree['a']->setEmissionDuration(0.5f);
    tree['b']->setEmissionDuration(1.0f);
    EXPECT_TRUE(tree.effect->isEmitting());
    // Uses up a's 0.5 s exactly and leaves b 0.5 s, so the effect must go on because of b alone.
    tree.effect->update(0.5f);
    EXPECT_FALSE(tree['a']->isActive());
    EXPECT_TRUE(tree.effect->isEmitting());
    tree.effect->update(0.5f);
    EXPECT_FALSE(tree.effect->isEmitting());
    tree.effect->restart();
    EXPECT_TRUE(tree.effect->isEmitting());
}

TEST(KGParticleEffect, StateDictionaryHoldsOnlyTheEmitters) {
    KGParticleEffect empty;
    EXPECT_EQ(empty.stateDictionary().count(), 0u);
    Tree tree("ab");
    tree['b']->setGravity(4);
    KFDictionary state = tree.effect->stateDictionary();
    // One key means the effect's own name and tag are not written.
    EXPECT_EQ(state.count(), 1u);
    KFArray* list = static_cast<KFArray*>(state.objectForKey("emitters"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2u);
    KGParticleEffect copy(&state);
    ASSERT_NE(copy.emitters(), nullptr);
    ASSERT_EQ(copy.emitters()->count(), 2u);
    // Gravity was set on b, so this also shows that the emitters keep their order.
    EXPECT_EQ(static_cast<KGParticleEmitter*>(copy.emitters()->objectAtIndex(1))->gravity(), 4.0f);
}

TEST(KGParticleEffect, RestoringWithoutEmittersKeepsTheCurrentOnes) {
    Tree tree("ab");
    KFDictionary state;
    state.setIntForKey(1, "unrelated");
    tree.effect->restoreState(&state);
    EXPECT_EQ(tree.order(), "ab");
}

// An ASSERT that fails here leaves only this function, so the caller goes on; the test that
// changes the search paths relies on that to restore them.
static void expectSparkEffect(const KGParticleEffect& effect) {
    ASSERT_NE(effect.emitters(), nullptr);
    // The string between the two emitter dictionaries is skipped.
    ASSERT_EQ(effect.emitters()->count(), 2u);
    KGParticleEmitter* region = static_cast<KGParticleEmitter*>(effect.emitters()->objectAtIndex(0));
    KGParticleEmitter* sphere = static_cast<KGParticleEmitter*>(effect.emitters()->objectAtIndex(1));
    EXPECT_EQ(region->type(), (u32)KGParticleEmitterTypeRegion);
    EXPECT_EQ(region->size().x, 32.0f);
    EXPECT_EQ(region->emissionRate(), 20.0f);
    EXPECT_EQ(region->emissionBurst(), 2);
    EXPECT_EQ(region->emissionCap(), 12);
    EXPECT_EQ(region->gravity(), 9.5f);
    ASSERT_EQ(region->keyFrameCount(), 2u);
    EXPECT_EQ(region->keyFrameSpeed(0), 40.0f);
    EXPECT_EQ(region->keyFrameColor(0).g, 0.5f);
    EXPECT_EQ(region->keyFrameAnimationFrameRange(1).location, 2u);
    EXPECT_EQ(region->keyFrameAnimationFrameRange(1).length, 4u);
    // Reading sets these flags from the keys the frames hold: the file gives colours but no
    // scales.
    EXPECT_TRUE(region->settings().hasColor);
    EXPECT_FALSE(region->settings().hasScale);
    EXPECT_EQ(region->effect(), &effect);
    EXPECT_EQ(sphere->type(), (u32)KGParticleEmitterTypeSphere);
    EXPECT_EQ(sphere->delayRemaining(), 0.25f);
    EXPECT_EQ(sphere->keyFrameCount(), 0u);
}

TEST(KGParticleEffect, LoadsAnAbsolutePathWithItsExtensionUnchanged) {
    std::string path = kParticleFixtures + "/spark.kparticles";
    KGParticleEffect effect(KFString(path.c_str()));
    EXPECT_STREQ(effect.file().cString(), path.c_str());
    expectSparkEffect(effect);
}

TEST(KGParticleEffect, AddsTheExtensionAndLooksTheNameUpAmongTheResources) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // Other tests of this program find their fixtures through the paths already there.
    KFArray before = environment->searchPaths();
    environment->addSearchPath(kParticleFixtures.c_str());
    {
        KGParticleEffect effect(KFString("spark"));
        EXPECT_STREQ(effect.file().cString(), (kParticleFixtures + "/spark.kparticles").c_str());
        expectSparkEffect(effect);
    }
    // Clears the list and adds the earlier paths in their old order, which drops the one added
    // above. The saved array has to be independent of the environment's list, or clearing would
    // empty it too.
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < before.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(before.objectAtIndex(i)));
    }
}

TEST(KGParticleEffect, FilesThatGiveNoEmittersLeaveTheEffectEmpty) {
    const char* names[] = {"missing.kparticles", "broken_array_root.kparticles",
                           "broken_truncated.kparticles", "no_emitters_key.kparticles"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = kParticleFixtures + "/" + name;
        KGParticleEffect effect(KFString(path.c_str()));
        // The path is kept even when nothing could be loaded from it.
        EXPECT_STREQ(effect.file().cString(), path.c_str());
        EXPECT_EQ(effect.emitters(), nullptr);
        EXPECT_FALSE(effect.update(0.1f));
    }
}

TEST(KGParticleEffect, AnEffectLoadedFromAFileEmitsIntoItsManager) {
    std::string path = kParticleFixtures + "/spark.kparticles";
    KGParticleEffect* effect = new KGParticleEffect(KFString(path.c_str()));
    KGParticleManager manager(200);
    manager.addEffect(effect);
    EXPECT_EQ(effect->manager(), &manager);
    // 20 bursts per second of 2, capped at 12, over the 1.5 s duration.
    for (int i = 0; i < 120; ++i) {
        // 120 steps of 1/60 s make 2 s, past the 1.5 s duration, and 6 bursts of 2 already reach
        // the cap, so a count that went on above 12 would show.
        manager.update(1.0f / 60);
    }
    KGParticleEmitter* region = static_cast<KGParticleEmitter*>(effect->emitters()->objectAtIndex(0));
    EXPECT_EQ(region->emittedCount(), 12u);
    // Gives up the test's reference while the manager still has the effect. The manager is
    // destroyed after this line, so it must hold a reference of its own.
    effect->release();
}
