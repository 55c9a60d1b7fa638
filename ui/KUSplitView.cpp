/*
 * Lays out its subviews as panes along one axis with a draggable divider between neighbours. A
 * divider stores its position in a form chosen by its resizing mode; dividerPosition() turns the
 * stored number into a place along the axis, and setDividerPosition() limits a place and turns it
 * back. Layout matches the dividers to the panes, puts them within their limits, then places panes
 * and divider images from the same positions. With an autosave name, setDividerPosition() also
 * writes positions and modes to the shared settings, and setting the name reads them back.
 */
#include "ui/KUSplitView.h"

#include <cmath>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "graphics/KGTexture.h"
#include "ui/KUTouch.h"

namespace {
// Null for a missing value and for one of another type, so callers treat malformed data like
// absent data.
KFArray* arrayValue(KFObject* value) {
    return value && value->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(value) : nullptr;
}

KFDictionary* dictionaryValue(KFObject* value) {
    return value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
}

// The dictionary under the key, made and stored there when missing or of another type.
KFDictionary* dictionaryInSettings(KFSettings* settings, const KFString& key) {
    if (KFDictionary* found = dictionaryValue(settings->objectForKey(key))) {
        return found;
    }
    auto made = KFRef<KFDictionary>::adopt(new KFDictionary());
    settings->setObjectForKey(made, key);
    // The settings hold it now.
    return made;
}

KFDictionary* dictionaryInDictionary(KFDictionary* outer, const KFString& key) {
    if (KFDictionary* found = dictionaryValue(outer->objectForKey(key))) {
        return found;
    }
    auto made = KFRef<KFDictionary>::adopt(new KFDictionary());
    outer->setObjectForKey(made, key);
    // The outer dictionary holds it now.
    return made;
}
} // namespace

KUSplitView::KUSplitView(KFDictionary* dictionary)
    : mDraggedDivider(-1), mDividers(KFRef<KFArray>::adopt(new KFArray())),
      mDividerThickness(KFEnvironment::sharedEnvironment()->deviceIdiom() == 3 ? 8.0f : 20.0f),
      mVertical(false), mAutosaveName("") {
    setBackgroundColor(0, 0, 0, 0);
    if (dictionary) {
        restoreState(dictionary);
    }
}

KUSplitView::~KUSplitView() {}

KFString KUSplitView::className() const {
    return "KUSplitView";
}

// Archiving.

void KUSplitView::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    // The dividers come before the autosave name because setAutosaveName() lays the saved
    // positions over the dividers present at that moment. In the other order the archive's
    // dividers would replace the ones just filled from the settings.
    restoreDividers(state);
    mVertical = state->boolForKey("isVertical");
    KFObject* name = state->objectForKey("autosaveName");
    if (name && name->objectType() == KFObjectTypeString) {
        setAutosaveName(*static_cast<KFString*>(name));
    }
    KUView::restoreState(state);
    setNeedsLayout();
}

void KUSplitView::restoreDividers(KFDictionary* state) {
    // Three archive forms are read, and a later one replaces an earlier one. These two arrays hold
    // plain numbers, taken as shares for relative dividers without limits; "dividers" below
    // carries mode and limits and wins over both.
    for (const char* key : {"dividerRelativePositions", "dividerPositions"}) {
        if (KFArray* positions = arrayValue(state->objectForKey(key))) {
            auto dividers = KFRef<KFArray>::adopt(new KFArray());
            for (u32 i = 0; i < positions->count(); i++) {
                dividers->addObject(KFRef<KUSplitDivider>::adopt(new KUSplitDivider(
                    positions->objectAtIndex(i)->floatValue(), KUSplitDividerRelative, 0.0f, 0.0f)));
            }
            replaceDividers(dividers);
        }
    }
    if (KFArray* entries = arrayValue(state->objectForKey("dividers"))) {
        auto dividers = KFRef<KFArray>::adopt(new KFArray());
        for (u32 i = 0; i < entries->count(); i++) {
            KFDictionary* entry = dictionaryValue(entries->objectAtIndex(i));
            if (!entry) {
                // An entry of another type is dropped and leaves no gap, so the dividers after it
                // move down by one index.
                continue;
            }
            KFObject* mode = entry->objectForKey("resizingMode");
            dividers->addObject(KFRef<KUSplitDivider>::adopt(new KUSplitDivider(
                entry->floatForKey("position"), mode ? mode->intValue() : 0,
                entry->floatForKey("minimumPosition"), entry->floatForKey("maximumPosition"))));
        }
        replaceDividers(dividers);
    }
}

KFDictionary KUSplitView::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    state.setBoolForKey(mVertical, "isVertical");
    if (mAutosaveName.length() > 0) {
        state.setStringForKey(mAutosaveName, "autosaveName");
    }
    auto entries = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < mDividers->count(); i++) {
        KUSplitDivider* each = divider(i);
        auto entry = KFRef<KFDictionary>::adopt(new KFDictionary());
        entry->setFloatForKey(each->position, "position");
        entry->setIntForKey(each->resizingMode, "resizingMode");
        entry->setFloatForKey(each->minimumPosition, "minimumPosition");
        entry->setFloatForKey(each->maximumPosition, "maximumPosition");
        entries->addObject(entry);
    }
    state.setObjectForKey(entries, KFString("dividers"));
    return state;
}

// Dividers.

KUSplitView::KUSplitDivider* KUSplitView::divider(u32 index) const {
    return index < mDividers->count() ? static_cast<KUSplitDivider*>(mDividers->objectAtIndex(index)) : nullptr;
}

float KUSplitView::length() const {
    KFSize own = size();
    return mVertical ? own.height : own.width;
}

void KUSplitView::replaceDividers(KFArray* dividers) {
    // The contents are swapped inside the same array, so the argument must be a different one:
    // mDividers itself would be emptied before it is read.
    mDividers->removeAllObjects();
    mDividers->addObjectsFromArray(*dividers, false);
}

void KUSplitView::resetDividers(u32 count) {
    auto dividers = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < count; i++) {
        // Even shares: three panes have two dividers, at 1/3 and 2/3.
        dividers->addObject(KFRef<KUSplitDivider>::adopt(
            new KUSplitDivider(float(i + 1) / float(count + 1), KUSplitDividerRelative, 0.0f, 0.0f)));
    }
    replaceDividers(dividers);
}

// Gives the divider's leading edge, measured from the start of the axis, or -1 for a missing
// index. The FromEnd form stores the gap behind the divider: with length 500, thickness 20 and a
// stored 100, the place is 500 - (100 + 20) = 380.
float KUSplitView::dividerPosition(u32 index) const {
    KUSplitDivider* found = divider(index);
    if (!found) {
        return -1.0f;
    }
    switch (found->resizingMode) {
    case KUSplitDividerFromEnd: return length() - (found->position + mDividerThickness);
    case KUSplitDividerRelative: return found->position * room();
    default: return found->position;
    }
}

void KUSplitView::setDividerPosition(u32 index, float position) {
    KUSplitDivider* found = divider(index);
    float available = room();
    // Without room a relative position would divide by zero or become a share beyond the
    // whole; every form keeps what it had until the view is large enough again.
    if (found && available > 0.0f) {
        // The minimum is applied first and the maximum second, so the maximum wins when a small
        // view cannot meet both. The maximum is a gap to keep behind the divider, not a place:
        // with length 500, thickness 20 and a maximum of 100, the last allowed place is 380.
        float p = position >= found->minimumPosition ? position : found->minimumPosition;
        float last = length() - (found->maximumPosition + mDividerThickness);
        p = p <= last ? p : last;
        // The inverse of dividerPosition(). The two must change together, or dividers would creep,
        // since each layout with room reads every place and sets it again.
        switch (found->resizingMode) {
        case KUSplitDividerFromEnd: found->position = length() - (p + mDividerThickness); break;
        case KUSplitDividerRelative: found->position = p / available; break;
        default: found->position = p; break;
        }
    }
    setNeedsLayout();
    if (available > 0.0f) {
        saveAutosaveSettings();
    }
}

void KUSplitView::setDividerResizingMode(u32 index, s32 mode) {
    KUSplitDivider* found = divider(index);
    // Without room the place cannot be carried into the new form, so the divider stays as it is.
    if (found && room() > 0.0f) {
        // Read under the old mode before the new one is set, as the same number means a different
        // place in each form. With length 500 and thickness 20, a plain 380 becomes 100 under
        // FromEnd.
        float place = dividerPosition(index);
        found->resizingMode = mode;
        setDividerPosition(index, place);
    }
    setNeedsLayout();
    if (!found) {
        saveAutosaveSettings();
    }
}

s32 KUSplitView::dividerResizingMode(u32 index) const {
    KUSplitDivider* found = divider(index);
    return found ? found->resizingMode : 0;
}

void KUSplitView::setDividerMinimumPosition(u32 index, float minimum) {
    if (KUSplitDivider* found = divider(index)) {
        // Stored first because setDividerPosition() reads it. Without room only the limit is kept,
        // and the next layout with room applies it to the divider.
        found->minimumPosition = minimum;
        float place = dividerPosition(index);
        setDividerPosition(index, place >= minimum ? place : minimum);
    }
}

float KUSplitView::dividerMinimumPosition(u32 index) const {
    KUSplitDivider* found = divider(index);
    return found ? found->minimumPosition : 0.0f;
}

void KUSplitView::setDividerMaximumPosition(u32 index, float maximum) {
    if (KUSplitDivider* found = divider(index)) {
        found->maximumPosition = maximum;
        float place = dividerPosition(index);
        // The maximum is turned into a place before comparing: with length 500 and thickness 20, a
        // new maximum of 100 brings a divider at 450 back to 380.
        float last = length() - (maximum + mDividerThickness);
        setDividerPosition(index, place <= last ? place : last);
    }
}

float KUSplitView::dividerMaximumPosition(u32 index) const {
    KUSplitDivider* found = divider(index);
    return found ? found->maximumPosition : 0.0f;
}

void KUSplitView::setVertical(bool vertical) {
    // Stored positions are not converted: a relative divider keeps its share, while the other
    // forms keep their distance, now along the new axis.
    mVertical = vertical;
    setNeedsLayout();
}

bool KUSplitView::isVertical() const {
    return mVertical;
}

// Layout and the divider images.

void KUSplitView::layoutSubviews() {
    KUView::layoutSubviews();
    u32 panes = subviews().count();
    if (panes == 0) {
        return;
    }
    // There must be one divider fewer than panes. On a mismatch all of them are replaced by even
    // relative ones, and their old positions, modes and limits are lost.
    if (mDividers->count() != panes - 1) {
        resetDividers(panes - 1);
    }
    if (room() > 0.0f) {
        for (u32 i = 0; i < mDividers->count(); i++) {
            // Setting a divider to its own place applies the limits again, which matters once the
            // view has changed size.
            setDividerPosition(i, dividerPosition(i));
        }
    }
    // Cleared first so that image i belongs to divider i, which is how frameForImageAtIndex()
    // reads its index.
    removeAllImages();
    KGTexture* image = KGTexture::textureNamed(mVertical ? "KUSplitViewVerticalDivider.png"
                                                         : "KUSplitViewHorizontalDivider.png");
    if (image) {
        image->setResizeRegion(2, 2, 2, 2);
        for (u32 i = 0; i < mDividers->count(); i++) {
            addImage(image);
        }
    }
    placePanes();
}

void KUSplitView::placePanes() {
    const KFArray& panes = subviews();
    KFSize own = size();
    float start = 0.0f;
    for (u32 i = 0; i < panes.count(); i++) {
        KUView* pane = static_cast<KUView*>(panes.objectAtIndex(i));
        pane->setClipsToBounds(true);
        // Rounded down as in frameForImageAtIndex(), so that pane and divider meet without a gap.
        // With length 500, thickness 20 and a divider at 240.6, the first pane covers 0 to 240 and
        // the second 260 to 500.
        float end = std::floor(i + 1 < panes.count() ? dividerPosition(i) : length());
        // A divider pushed past its neighbour leaves the pane between them empty, never negative.
        float extent = end > start ? end - start : 0.0f;
        if (mVertical) {
            pane->setOrigin(0.0f, start);
            pane->setSize(own.width, extent);
        } else {
            pane->setOrigin(start, 0.0f);
            pane->setSize(extent, own.height);
        }
        start = end + mDividerThickness;
    }
}

bool KUSplitView::usesImageFrames() const {
    return true;
}

KFRect KUSplitView::frameForImageAtIndex(u32 index) const {
    float q = std::floor(dividerPosition(index));
    KFSize own = size();
    return mVertical ? KFMakeRect(0.0f, q, own.width, mDividerThickness)
                     : KFMakeRect(q, 0.0f, mDividerThickness, own.height);
}

// Dragging.

void KUSplitView::beginDividerDrag(float c) {
    mDraggedDivider = -1;
    for (u32 i = 0; i < mDividers->count(); i++) {
        // Measured from the leading edge, so the grip covers the divider and as much again before
        // it: at 240 with thickness 20, from above 220 to below 260. Where two grips overlap, the
        // lower index wins.
        if (std::fabs(c - dividerPosition(i)) < mDividerThickness) {
            mDraggedDivider = s32(i);
            return;
        }
    }
}

void KUSplitView::dragDividerTo(float c) {
    if (mDraggedDivider >= 0) {
        // The leading edge goes to the touch itself, within the limits; the distance between them
        // at the first touch is not kept.
        setDividerPosition(u32(mDraggedDivider), c);
    }
}

float KUSplitView::axisLocation(KUTouch* touch) const {
    KFPoint location = touch->locationInView(this);
    return mVertical ? location.y : location.x;
}

void KUSplitView::touchBegan(KUTouch* touch) {
    mDraggedDivider = -1;
    // A touch that belongs to another view, such as one in a pane, is left to KUView; only a touch
    // on the split view itself can take hold of a divider.
    if (touch->view() != this) {
        KUView::touchBegan(touch);
        return;
    }
    beginDividerDrag(axisLocation(touch));
}

void KUSplitView::touchMoved(KUTouch* touch) {
    if (touch->view() != this) {
        KUView::touchMoved(touch);
        return;
    }
    dragDividerTo(axisLocation(touch));
}

// The dragged divider is let go at the next touch-began.
void KUSplitView::touchEnded(KUTouch* touch) {
    if (touch->view() != this) {
        KUView::touchEnded(touch);
    }
}

void KUSplitView::touchCancelled(KUTouch* touch) {
    if (touch->view() != this) {
        KUView::touchCancelled(touch);
    }
}

// Autosave.

void KUSplitView::setAutosaveName(const KFString& name) {
    mAutosaveName = name.isNull() ? KFString("") : name;
    restoreAutosaveSettings();
}

KFString KUSplitView::autosaveName() const {
    return mAutosaveName;
}

void KUSplitView::restoreAutosaveSettings() {
    if (mAutosaveName.length() == 0) {
        return;
    }
    KFDictionary* all = dictionaryValue(KFSettings::sharedSettings()->objectForKey(autosaveSettingsKey()));
    KFDictionary* entry = all ? dictionaryValue(all->objectForKey(mAutosaveName)) : nullptr;
    KFArray* saved = entry ? arrayValue(entry->objectForKey("dividers")) : nullptr;
    // Stops at the shorter of the two lists, so dividers without a saved entry keep what they
    // have.
    for (u32 i = 0; saved && i < saved->count() && i < mDividers->count(); i++) {
        KFDictionary* each = dictionaryValue(saved->objectAtIndex(i));
        if (!each) {
            continue;
        }
        if (KFObject* position = each->objectForKey("position")) {
            // Written straight into the divider because the number is already in its stored form;
            // setDividerPosition() would take it for a place and convert it. Limits are not part
            // of the settings, so the divider's own are applied at the next layout with room.
            divider(i)->position = position->floatValue();
        }
        if (KFObject* mode = each->objectForKey("resizingMode")) {
            divider(i)->resizingMode = mode->intValue();
        }
    }
    setNeedsLayout();
}

void KUSplitView::saveAutosaveSettings() {
    if (mAutosaveName.length() == 0) {
        return;
    }
    KFSettings* settings = KFSettings::sharedSettings();
    KFString key(autosaveSettingsKey());
    // One dictionary under this key holds an entry for each autosave name, so two views with the
    // same name overwrite each other's dividers.
    KFDictionary* all = dictionaryInSettings(settings, key);
    KFDictionary* entry = dictionaryInDictionary(all, mAutosaveName);
    auto saved = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < mDividers->count(); i++) {
        auto each = KFRef<KFDictionary>::adopt(new KFDictionary());
        each->setFloatForKey(divider(i)->position, "position");
        each->setIntForKey(divider(i)->resizingMode, "resizingMode");
        saved->addObject(each);
    }
    entry->setObjectForKey(saved, KFString("dividers"));
    // Stored again so that the settings schedule their save; held meanwhile in case the
    // settings let go of the old value first.
    KFRef<KFDictionary> hold(all);
    settings->setObjectForKey(all, key);
}
