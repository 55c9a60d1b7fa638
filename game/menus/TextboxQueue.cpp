#include "game/menus/TextboxQueue.h"

#include "foundation/KFRef.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxPresentation.h"

TextboxQueue* TextboxQueue::sharedQueue() {
    // Boxes hold the queue as their listener, so it lives to the program's end.
    static TextboxQueue* queue = new TextboxQueue();
    return queue;
}

TextboxQueue::TextboxQueue() : mShown(nullptr), mHost(nullptr) {}

KFString TextboxQueue::className() const {
    return KFString("TextboxQueue");
}

bool TextboxQueue::isFull() const {
    return mWaiting.count() >= kWaitingCap;
}

bool TextboxQueue::canHold(u64 pageBytes) const {
    return !isFull() && pageBytes <= kWaitingBytesCap - mWaitingBytes;
}

u64 TextboxQueue::bytesOfPages(const KFArray& pages) {
    u64 bytes = 0;
    for (u32 i = 0; i < pages.count(); i++)
        bytes += static_cast<KFString*>(pages.objectAtIndex(i))->byteLength();
    return bytes;
}

// A box up on the host and still reading its pages: one that has begun to leave lets the next
// one show, and a box on another host (a game before this one) holds nothing back.
bool TextboxQueue::isShowing(KUViewController* host) const {
    return mShown && host == mHost && mShown->parentViewController() == mHost && !mShown->isClosing();
}

bool TextboxQueue::showTextbox(TextboxOverlayViewController* textbox, const KFArray& pages, KUViewController* host) {
    if (!textbox || !host)
        return false;
    u64 bytes = bytesOfPages(pages);
    if (bytes > kWaitingBytesCap)
        return false;
    if (!isShowing(host)) {
        // What waited behind a box on another host goes with it.
        if (host != mHost)
            clear();
        return present(textbox, pages, host);
    }
    if (!canHold(bytes))
        return false;
    // It will come up on the host of the box up.
    auto kept = KFRef<KFArray>::adopt(new KFArray());
    kept->addObjectsFromArray(pages, false);
    auto entry = KFRef<KFArray>::adopt(new KFArray());
    entry->addObject(textbox);
    entry->addObject(kept);
    mWaiting.addObject(entry);
    mWaitingBytes += bytes;
    return true;
}

bool TextboxQueue::present(TextboxOverlayViewController* textbox, const KFArray& pages, KUViewController* host) {
    if (!presentTextbox(textbox, host))
        return false;
    for (u32 i = 0; i < pages.count(); i++)
        textbox->addText(*static_cast<KFString*>(pages.objectAtIndex(i)));
    textbox->addListener(this);
    mHost = host;
    setShown(textbox);
    return true;
}

void TextboxQueue::setShown(TextboxOverlayViewController* textbox) {
    mShown = textbox;
}

// The oldest waiting box comes up on the host of the one that has finished; one the host
// will not show is passed over.
void TextboxQueue::showNext() {
    KUViewController* host = mHost;
    setShown(nullptr);
    mHost = nullptr;
    while (mWaiting.count() > 0 && host) {
        KFRef<KFArray> entry(static_cast<KFArray*>(mWaiting.objectAtIndex(0)));
        mWaiting.removeObjectAtIndex(0);
        mWaitingBytes -= bytesOfPages(*static_cast<KFArray*>(entry->objectAtIndex(1)));
        TextboxOverlayViewController* next = static_cast<TextboxOverlayViewController*>(entry->objectAtIndex(0));
        bool shown = present(next, *static_cast<KFArray*>(entry->objectAtIndex(1)), host);
        entry = nullptr;
        if (shown)
            return;
    }
}

void TextboxQueue::clear() {
    mWaiting.removeAllObjects();
    mWaitingBytes = 0;
    setShown(nullptr);
    mHost = nullptr;
}

void TextboxQueue::textboxDidFinish(TextboxOverlayViewController* textbox) {
    if (textbox == mShown)
        showNext();
}

void TextboxQueue::textboxDidDismiss(TextboxOverlayViewController* textbox) {
    if (textbox == mShown)
        clear();
}

TextboxQueue::~TextboxQueue() {
    clear();
}
