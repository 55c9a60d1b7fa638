// The animated setters of KUView and the private animators behind them.
#include <functional>
#include <string>
#include <vector>

#include "support/UITestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUAnimatorListener.h"

namespace {

class KUViewAnimationTest : public UITest {};

// Records each end notice at the same index in ends and infos. The userInfo pointers are stored
// without taking a reference, so they serve for comparing addresses while the animated view is
// alive, not for use afterwards.
class EndListener : public KUAnimatorListener {
public:
    void animatorDidFinishState(KUAnimator*, const KFString& name, bool, KFObject* userInfo) override {
        ends.push_back(textOf(name));
        infos.push_back(userInfo);
        if (onEnd) {
            onEnd();
        }
    }
    std::vector<std::string> ends;
    std::vector<KFObject*> infos;
    std::function<void()> onEnd;
};

// One row per setter: animates the view to its target and reads the animated value back.
struct Setter {
    // Serves twice: as the key under which view.animators() holds the setter's animator, and as
    // the state name the listener is told at the end.
    const char* key;
    std::function<void(KUView&, float, float, KUAnimatorListener*)> animate;
    std::function<float(const KUView&)> read;
    float target;
};

// Each read returns one component of what its animate changes, and target is that component alone:
// animateSize(8, 10, ...) is checked by its width, 8, while the height of the 10 by 10 test view
// stays put. A new row needs a target unlike the start value, or the halfway check could pass
// without any movement.
std::vector<Setter> setters() {
    return {
        {"_KUView_anchorPoint",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateAnchor(1, 0, d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.anchor().x; }, 1},
        {"_KUView_contentOffset",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateContentOffset(8, 0, d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.contentOffset().x; }, 8},
        {"_KUView_origin",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateOrigin(8, 0, d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.origin().x; }, 8},
        {"_KUView_size",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateSize(8, 10, d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.size().width; }, 8},
        {"_KUView_transform",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateTransform(matrixWithScale(8, 1, 1), d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.transform().m11; }, 8},
        {"_KUView_alpha",
         [](KUView& v, float d, float w, KUAnimatorListener* l) { v.animateAlpha(0, d, w, easingLinear, l); },
         [](const KUView& v) { return v.alpha(); }, 0},
        {"_KUView_backgroundColor",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateBackgroundColor(KFMakeColor(0, 0, 0, 0), d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.backgroundColor().r; }, 0},
        {"_KUView_foregroundColor",
         [](KUView& v, float d, float w, KUAnimatorListener* l) {
             v.animateForegroundColor(KFMakeColor(0, 0, 0, 0), d, w, easingLinear, l);
         },
         [](const KUView& v) { return v.foregroundColor().g; }, 0},
    };
}

TEST_F(KUViewAnimationTest, NoDurationAndNoDelaySetAtOnceAndTellNobody) {
    for (const Setter& setter : setters()) {
        // The value is passed as both duration and delay, so the second round has the two below
        // zero together.
        for (float duration : {0.0f, -1.0f}) {
            KUView view(0, 0, 10, 10);
            EndListener listener;
            setter.animate(view, duration, duration, &listener);
            EXPECT_EQ(setter.read(view), setter.target) << setter.key;
            EXPECT_EQ(view.animators(), nullptr) << setter.key;
            view.update(1.0f);
            EXPECT_TRUE(listener.ends.empty()) << setter.key;
        }
    }
}

// Each setter runs on its own private animator: halfway after half the duration, at the end
// after the whole, the listener told once with the view as user info, and the update after
// the end drops the animators.
TEST_F(KUViewAnimationTest, EachSetterMovesItsPropertyOverTheDuration) {
    for (const Setter& setter : setters()) {
        KUView view(0, 0, 10, 10);
        // Start values differ by property, so the midpoint is computed from what the view holds:
        // width goes from 10 to 8 and must read 9 halfway, alpha from 1 to 0 must read 0.5.
        float start = setter.read(view);
        EndListener listener;
        setter.animate(view, 0.5f, 0.0f, &listener);
        ASSERT_NE(view.animators(), nullptr) << setter.key;
        EXPECT_NE(view.animators()->objectForKey(setter.key), nullptr) << setter.key;
        view.update(0.25f);
        EXPECT_NEAR(setter.read(view), (start + setter.target) / 2, 1e-4) << setter.key;
        view.update(0.25f);
        EXPECT_NEAR(setter.read(view), setter.target, 1e-4) << setter.key;
        // Two quarter seconds add up to exactly 0.5 in binary floating point, so the value has
        // landed, yet the notice is left to the following update.
        EXPECT_TRUE(listener.ends.empty()) << setter.key;
        view.update(0.25f);
        EXPECT_EQ(listener.ends, std::vector<std::string>({setter.key}));
        EXPECT_EQ(listener.infos, std::vector<KFObject*>({&view}));
        EXPECT_EQ(view.animators(), nullptr) << setter.key << ": dropped by the update after the end";
    }
}

TEST_F(KUViewAnimationTest, ADelayAloneGoesThroughAnAnimator) {
    KUView view(0, 0, 10, 10);
    EndListener listener;
    view.animateAlpha(0, 0, 0.5f, easingLinear, &listener);
    EXPECT_NE(view.animators(), nullptr);
    view.update(0.25f);
    EXPECT_EQ(view.alpha(), 1.0f);
    view.update(0.25f);
    EXPECT_EQ(view.alpha(), 0.0f) << "a state of no length lands when its delay runs out";
    EXPECT_TRUE(listener.ends.empty());
    view.update(0.25f);
    EXPECT_EQ(view.alpha(), 0.0f);
    EXPECT_EQ(listener.ends.size(), 1u);
}

TEST_F(KUViewAnimationTest, ASecondOriginAnimationStartsWhereTheFirstBroughtTheView) {
    KUView view(0, 0, 10, 10);
    EndListener first;
    EndListener second;
    view.animateOrigin(100, 0, 1.0f, 0, easingLinear, &first);
    view.update(0.25f);
    // The first run has covered a quarter of the way to 100, so this one starts at (25, 0). Its
    // target x is also 25: x must hold still while y reaches 50, halfway to 100. Had it started
    // from the original origin, x would read 12.5.
    view.animateOrigin(25, 100, 0.5f, 0, easingLinear, &second);
    EXPECT_EQ(view.animators()->count(), 1u);
    view.update(0.25f);
    EXPECT_NEAR(view.origin().x, 25.0f, 1e-4);
    EXPECT_NEAR(view.origin().y, 50.0f, 1e-4);
    // One more second is enough for the replaced animation to have finished as well, so its silent
    // listener shows that replacement drops it without a notice.
    for (int i = 0; i < 4; i++) {
        view.update(0.25f);
    }
    EXPECT_TRUE(first.ends.empty());
    EXPECT_EQ(second.ends.size(), 1u);
    EXPECT_EQ(view.animators(), nullptr);
}

// A listener that starts a new animation of the same property from inside its notice
// replaces the animator being stepped; the new one runs to its end.
TEST_F(KUViewAnimationTest, AListenerMayStartTheSamePropertyAgainFromItsNotice) {
    KUView* view = new KUView(0, 0, 10, 10);
    EndListener again;
    EndListener first;
    // The restart reports to again, not to first; passing first would start another animation at
    // every end. The lambda captures by reference, so view and again have to outlive the last
    // update.
    first.onEnd = [&] { view->animateAlpha(0.5f, 0.25f, 0, easingLinear, &again); };
    view->animateAlpha(0, 0.25f, 0, easingLinear, &first);
    // Alpha reaches 0 on the first update and the notice comes on the second, which leaves four
    // for the new quarter-second run, its notice and the removal of its animator.
    for (int i = 0; i < 6; i++) {
        view->update(0.25f);
    }
    EXPECT_EQ(first.ends.size(), 1u);
    EXPECT_EQ(again.ends.size(), 1u);
    EXPECT_EQ(view->alpha(), 0.5f);
    EXPECT_EQ(view->animators(), nullptr);
    view->release();
}

TEST_F(KUViewAnimationTest, AViewThatIsNotUpdatedDoesNotMove) {
    KUView root(0, 0, 100, 100);
    KUView* inside = new KUView(0, 0, 10, 10);
    root.addSubview(inside);
    inside->release();
    KUView outside(0, 0, 10, 10);
    inside->animateOrigin(50, 0, 0.5f, 0, easingLinear, nullptr);
    outside.animateOrigin(50, 0, 0.5f, 0, easingLinear, nullptr);
    // The view named outside carries the same animation but has no superview to pass the step on,
    // so it shows that animators follow their view's update and not a common clock.
    root.update(0.25f);
    EXPECT_NEAR(inside->origin().x, 25.0f, 1e-4) << "stepped through its superview's update";
    EXPECT_EQ(outside.origin().x, 0.0f);
}

} // namespace
