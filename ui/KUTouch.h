#pragma once
// KUTouch: one finger on the screen or one pressed mouse button. It belongs to a view (retained,
// and registered in that view's set of touches), knows where it is now, where it was one move
// ago and where it started (screen coordinates), and may carry a drag-and-drop: an image that
// follows the finger in the window and the object being dragged. The input handler makes one
// per press and drops it at the lift; a drag is always ended before the touch goes.
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KGTexture;
class KUImageView;
class KUResponder;
class KUView;

class KUTouch : public KFObject {
public:
    KUTouch(KUView* view, u32 modifierFlags, float x, float y);
    KUTouch(const KUTouch&) = delete;
    KUTouch& operator=(const KUTouch&) = delete;

    KFString className() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;

    void setView(KUView* view);
    KUView* view() const { return mView.get(); }

    // With keepPrevious the current location first becomes the previous one.
    void setLocation(bool keepPrevious, float x, float y);
    // In the view's coordinates; a null view gives the screen coordinates.
    KFPoint locationInView(const KUView* view) const;
    KFPoint previousLocationInView(const KUView* view) const;
    KFPoint startLocationInView(const KUView* view) const;
    u32 moveCount() const { return mMoveCount; }

    void setTapCount(u32 count) { mTapCount = count; }
    u32 tapCount() const { return mTapCount; }
    void setModifierFlags(u32 flags) { mModifierFlags = flags; }
    u32 modifierFlags() const { return mModifierFlags; }
    bool isPrimaryButton() const { return (mModifierFlags & 3) == 0; }

    // Whether this touch may start a drag; no drag starts while it is clear.
    void setDraggingEnabled(bool enabled) { mDraggingEnabled = enabled; }
    bool isDraggingEnabled() const { return mDraggingEnabled; }

    // The object a secondary press opened as a context menu; kept, not read back.
    void setDraggingSource(KFObject* contextMenu) { mContextMenu = contextMenu; }
    KFObject* contextMenu() const { return mContextMenu; }
    // The source defaults to the touch's view, the image to that source drawn into a texture.
    void beginDragging(KFObject* object, KUView* source, KGTexture* image);
    // Accepted: the image leaves at once; otherwise it slides back, fades and then leaves.
    void endDragging(bool accepted);
    bool isDragging() const { return mDragImage != nullptr; }
    KUView* draggingData() const { return mDraggingSource; }
    KFObject* draggedObject() const { return mDraggedObject.get(); }
    KUImageView* dragImage() const { return mDragImage; }
    void setDropTarget(KUResponder* target) { mDropTarget = target; }
    KUResponder* dropTarget() const { return mDropTarget; }

    // The view is being destroyed: the touch leaves it without releasing it.
    void detachFromView();

    ~KUTouch() override;

private:
    KFPoint inView(KFPoint point, const KUView* view) const;
    void unregister();

    bool mDraggingEnabled;
    KFPoint mLocation;
    KFPoint mPreviousLocation;
    KFPoint mStartLocation;
    u32 mTapCount;
    u32 mMoveCount;
    KFRef<KUView> mView;
    s32 mTag;
    double mTimeStamp;
    u32 mModifierFlags;
    bool mPassedDragThreshold;
    KUView* mDraggingSource;
    KUResponder* mDropTarget;
    KUImageView* mDragImage;
    KFRef<KFObject> mDraggedObject;
    KFPoint mDragImageStart;
    KFObject* mContextMenu;
};
