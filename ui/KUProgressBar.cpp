/*
 * Draws a bar from two child image views that meet at the point given by the progress fraction.
 * The constructor, restoreState and the image setters only record the fraction and the textures;
 * layoutSubviews makes the views on its first run and then places and crops both. A change to what
 * is shown therefore has to end in setNeedsLayout. stateDictionary writes the same three keys that
 * restoreState reads.
 */
#include "ui/KUProgressBar.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"

namespace {
const char* const kDefaultProgressImage = "KUProgressBarProgress.png";
const char* const kDefaultTrackImage = "KUProgressBarTrack.png";

// Anything that is not a number above 0 (NaN included) shows an empty bar.
float clampedFraction(float value) {
    // The test is negated because every comparison with NaN is false: written as value <= 0, it
    // would let NaN through to the layout. 1.5 gives 1, 0.4 stays 0.4.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

KGTexture* textureForName(KFObject* name) {
    // The type is checked before the cast, since an archive may hold any object under the key.
    if (!name || name->objectType() != KFObjectTypeString) {
        return nullptr;
    }
    return KGTexture::textureNamed(*static_cast<KFString*>(name));
}

KFString nameOrDefault(const KGTexture* texture, const char* fallback) {
    // Without a texture the default file's name is written, so restoring such an archive asks for
    // the default image.
    return texture ? texture->name() : KFString(fallback);
}
} // namespace

KUProgressBar::KUProgressBar(KFDictionary* dictionary) : mProgress(0.0f) {
    setBackgroundColor(0, 0, 0, 0);
    // The defaults are set before the archive is read, so a key missing there leaves its default
    // in place.
    setProgressImage(KGTexture::textureNamed(kDefaultProgressImage));
    setTrackImage(KGTexture::textureNamed(kDefaultTrackImage));
    if (dictionary) {
        restoreState(dictionary);
    }
}

KUProgressBar::~KUProgressBar() {}

KFString KUProgressBar::className() const {
    return "KUProgressBar";
}

void KUProgressBar::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    if (KFObject* progress = state->objectForKey("progress")) {
        mProgress = clampedFraction(progress->floatValue());
        setNeedsLayout();
    }
    // A missing key keeps the current image, but a value that is not a string passes null and
    // clears it.
    if (KFObject* name = state->objectForKey("progressImageName")) {
        setProgressImage(textureForName(name));
    }
    if (KFObject* name = state->objectForKey("trackImageName")) {
        setTrackImage(textureForName(name));
    }
}

KFDictionary KUProgressBar::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    state.setFloatForKey(mProgress, "progress");
    state.setStringForKey(nameOrDefault(mProgressTexture, kDefaultProgressImage), "progressImageName");
    state.setStringForKey(nameOrDefault(mTrackTexture, kDefaultTrackImage), "trackImageName");
    return state;
}

void KUProgressBar::setProgressImage(KGTexture* texture) {
    replaceTexture(mProgressTexture, texture, mProgressView);
}

void KUProgressBar::setTrackImage(KGTexture* texture) {
    replaceTexture(mTrackTexture, texture, mTrackView);
}

void KUProgressBar::replaceTexture(KFRef<KGTexture>& slot, KGTexture* texture, KUImageView* view) {
    slot = texture;
    // Before the first layout there is no view to update; makePartView later takes the texture
    // from the slot.
    if (view) {
        view->setImage(texture);
    }
    setNeedsLayout();
}

KFRef<KUImageView> KUProgressBar::makePartView(KGTexture* texture) {
    auto view = KFRef<KUImageView>::adopt(new KUImageView());
    view->setBackgroundColor(0, 0, 0, 0);
    view->setImage(texture);
    addSubview(view);
    return view;
}

bool KUProgressBar::isInternalSubview(const KUView* view) const {
    // The null test is needed because both members are null before the first layout and would
    // match a null view.
    return (view && (view == mProgressView || view == mTrackView)) || KUView::isInternalSubview(view);
}

void KUProgressBar::layoutSubviews() {
    KUView::layoutSubviews();
    KFSize own = size();
    float p = mProgress;
    // Both parts use this one rounded edge, so no gap or overlap arises: with p 0.25 and width
    // 101, x is 25 and the track gets the remaining 76.
    float x = std::round(p * own.width);
    if (!mTrackView) {
        mTrackView = makePartView(mTrackTexture);
    }
    // Without a texture the view keeps its old frame; setting one later asks for a new layout,
    // which places it.
    if (mTrackTexture) {
        KFSize track = mTrackTexture->size();
        mTrackView->setOrigin(x, 0.0f);
        mTrackView->setSize(own.width - x, own.height);
        // The crop follows the fraction itself, not the rounded edge: at p 0.25 a 200 wide texture
        // shows its part from 50 on, 150 wide.
        mTrackView->setImageRect(track.width * p, 0.0f, track.width * (1.0f - p), track.height);
    }
    if (!mProgressView) {
        mProgressView = makePartView(mProgressTexture);
    }
    if (mProgressTexture) {
        KFSize progress = mProgressTexture->size();
        mProgressView->setOrigin(0.0f, 0.0f);
        mProgressView->setSize(x, own.height);
        mProgressView->setImageRect(0.0f, 0.0f, progress.width * p, progress.height);
    }
}
