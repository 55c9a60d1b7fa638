#pragma once
// TextboxQueue: the text boxes scripts open over the map ("showTextbox"), read one after
// another in the order asked. While a box of the queue is up, a box asked for waits here,
// made (so the script holds its handle and may set its cues) but not presented, so waiting
// costs nothing a frame; once the box up has shown its last page, the next is presented.
// At most kWaitingCap wait, holding at most kWaitingBytesCap bytes of pages together: a box's
// pages are weighed, not only counted. A box up that leaves before its last page was read (the screen
// cleared: a map change, a death, the game's end) takes the waiting ones with it, unshown.
// Shared, made on first use; main thread only.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/menus/TextboxOverlayViewControllerListener.h"

class KUViewController;

class TextboxQueue : public KFObject, public TextboxOverlayViewControllerListener {
public:
    static constexpr u32 kWaitingCap = 64;
    // The pages' bytes the waiting boxes and a box asked for may hold together: a long
    // dialogue's pages are some kilobytes, and a box's pages stay held until it is read.
    static constexpr u64 kWaitingBytesCap = 1u << 20;

    static TextboxQueue* sharedQueue();

    TextboxQueue();
    TextboxQueue(const TextboxQueue&) = delete;
    TextboxQueue& operator=(const TextboxQueue&) = delete;

    // Presents the made box on the host with its pages, or queues both behind the box up.
    // False, keeping nothing, when the host would not show it, kWaitingCap boxes wait or the
    // pages would pass the bytes the queue may hold.
    virtual bool showTextbox(TextboxOverlayViewController* textbox, const KFArray& pages, KUViewController* host);
    virtual bool isFull() const;
    // Whether a box asked for on the host would wait behind the box up there.
    bool wouldWait(KUViewController* host) const { return isShowing(host); }
    // Whether a box with pages of these bytes would be taken: what its caller checks before it
    // copies the pages.
    virtual bool canHold(u64 pageBytes) const;
    static u64 bytesOfPages(const KFArray& pages);
    u64 waitingBytes() const { return mWaitingBytes; }
    u32 waitingCount() const { return mWaiting.count(); }
    // The box of the queue that is up, if any.
    // Drops the waiting boxes unshown and forgets the box up.
    virtual void clear();

    void textboxDidFinish(TextboxOverlayViewController* textbox) override;
    void textboxDidDismiss(TextboxOverlayViewController* textbox) override;
    KFString className() const override;

    ~TextboxQueue() override;

private:
    bool isShowing(KUViewController* host) const;
    bool present(TextboxOverlayViewController* textbox, const KFArray& pages, KUViewController* host);
    void setShown(TextboxOverlayViewController* textbox);
    void showNext();

    // The box up (retained) and the presenter it is up on (not retained: it holds the box).
    KFRef<TextboxOverlayViewController> mShown;
    KUViewController* mHost;
    // Each waiting box as an array [box, pages], oldest first.
    KFArray mWaiting;
    u64 mWaitingBytes = 0;
};
