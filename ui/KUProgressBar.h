#pragma once
// KUProgressBar: a fraction between 0 and 1 shown as two images side by side, the left share
// of the progress image over the first part of the bar and the right share of the track
// image over the rest. Each image is mapped onto the whole width of the bar, so the two meet
// where the same point of both pictures would lie. Interface files make it as
// "KUProgressBar"; the fraction is set through its archive ("progress").
#include "ui/KUView.h"

class KGTexture;
class KUImageView;

class KUProgressBar : public KUView {
public:
    // Restored from the archive when the dictionary is not null.
    explicit KUProgressBar(KFDictionary* dictionary = nullptr);

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    void layoutSubviews() override;
    bool isInternalSubview(const KUView* view) const override;

    // Retained; null shows nothing of that part.
    virtual void setProgressImage(KGTexture* texture);
    virtual void setTrackImage(KGTexture* texture);

    float progress() const { return mProgress; }
    KGTexture* progressImage() const { return mProgressTexture; }
    KGTexture* trackImage() const { return mTrackTexture; }
    // Null until the first layout.
    KUImageView* progressView() const { return mProgressView.get(); }
    KUImageView* trackView() const { return mTrackView.get(); }

    ~KUProgressBar() override;

private:
    void replaceTexture(KFRef<KGTexture>& slot, KGTexture* texture, KUImageView* view);
    KFRef<KUImageView> makePartView(KGTexture* texture);

    float mProgress;
    KFRef<KGTexture> mProgressTexture;
    KFRef<KGTexture> mTrackTexture;
    KFRef<KUImageView> mProgressView;
    KFRef<KUImageView> mTrackView;
};
