#pragma once
// KUAnimationProperties: what one animator state does to one view: which of nine properties
// move to which end values, along which easing curve, and which plain view keys are applied
// when the state starts. States hold one per objectID; running animations share them and
// record the view's start values in one more set of their own.
#include "foundation/KFColor.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFString.h"

class KUAnimationProperties : public KFObject {
public:
    // Where along the state's duration a property moves: it holds its start value until
    // start × duration and reaches its end value at end × duration.
    struct Curve {
        KFEasingFunction function;
        float start;
        float end;
    };

    KUAnimationProperties();
    // Read from an archive dictionary when it is not null.
    explicit KUAnimationProperties(KFDictionary* dictionary);
    KUAnimationProperties(const KUAnimationProperties&) = delete;
    KUAnimationProperties& operator=(const KUAnimationProperties&) = delete;

    // A new set with every flag and value, its own curve and a deep copy of the view keys.
    KFObject* copy() const override;
    // Keys of the wrong type are passed over one by one.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    virtual void setAlpha(float alpha);
    virtual void setAnchor(KFPoint anchor);
    virtual void setBackgroundColor(KFColor color);
    virtual void setContentOffset(KFPoint offset);
    virtual void setForegroundColor(KFColor color);
    virtual void setOrigin(KFPoint origin);
    virtual void setSize(KFSize size);
    virtual void setTransform(const KFMatrix& transform);

    virtual float alpha() const;
    virtual KFPoint anchor() const;
    virtual KFColor backgroundColor() const;
    virtual KFPoint contentOffset() const;
    virtual KFColor foregroundColor() const;
    virtual KFPoint origin() const;
    virtual KFSize size() const;
    virtual KFMatrix transform() const;
    virtual bool userInputEnabled() const;

    virtual bool hasAlpha() const;
    virtual bool hasAnchor() const;
    virtual bool hasBackgroundColor() const;
    virtual bool hasContentOffset() const;
    virtual bool hasForegroundColor() const;
    virtual bool hasOrigin() const;
    virtual bool hasSize() const;
    virtual bool hasTransform() const;
    virtual bool hasUserInputEnabled() const;

    // With create, a missing curve is made as "easeInOut" from 0 to 1. Null otherwise.
    virtual Curve* curve(bool create);
    virtual const Curve* curve() const;
    // The view keys applied when a state starts; may be null.
    virtual KFDictionary* properties() const;

    ~KUAnimationProperties() override;

private:
    void initialize();
    void readCurve(KFDictionary* state);
    void readValues(KFDictionary* state);

    KFRef<KFDictionary> mProperties;
    Curve* mCurve;
    bool mHasAlpha;
    bool mHasAnchor;
    bool mHasBackgroundColor;
    bool mHasContentOffset;
    bool mHasForegroundColor;
    bool mHasOrigin;
    bool mHasSize;
    bool mHasTransform;
    bool mHasUserInputEnabled;
    float mAlpha;
    KFPoint mAnchor;
    KFColor mBackgroundColor;
    KFPoint mContentOffset;
    KFColor mForegroundColor;
    KFPoint mOrigin;
    KFSize mSize;
    KFMatrix mTransform;
    bool mUserInputEnabled;
};
