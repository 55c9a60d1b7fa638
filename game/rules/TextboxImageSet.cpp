/*
 * Turns the party's condition into a rating and shows it through shared textures and the label
 * tint. update() picks the rating, compares it with the remembered one and calls showRating() on a
 * change; the image and tint tables are both indexed by that rating.
 */
#include "game/rules/TextboxImageSet.h"

#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/world/SharedInstance.h"
#include "graphics/KGTexture.h"
#include "ui/KULabel.h"

namespace {

KFRef<TextboxImageSet>& sharedTextboxImageSetSlot() {
    return sharedInstanceSlot<TextboxImageSet>();
}

// Each shared texture, then the image it shows for the normal, poisoned and danger ratings.
const char* const kImageSets[TextboxImageSet::kTextureCount][4] = {
    {"Textbox.png", "Textbox.png", "TextboxPoison.png", "TextboxDanger.png"},
    {"Header.png", "Header.png", "HeaderPoison.png", "HeaderDanger.png"},
    {"NextButtonNormal.png", "NextButtonNormal.png", "NextButtonPoison.png", "NextButtonDanger.png"},
    {"PreviousButtonNormal.png", "PreviousButtonNormal.png", "PreviousButtonPoison.png",
     "PreviousButtonDanger.png"},
};

// Label tints, red, green, blue and alpha out of 255: white, poison green, danger pink.
const u8 kTints[3][4] = {{255, 255, 255, 255}, {157, 223, 0, 255}, {255, 110, 144, 255}};

// Keeps the table indexes in bounds. A rating outside the range falls back to normal, not to the
// nearest end: 3 gives 0, not 2.
s32 knownRating(s32 rating) {
    return rating < TextboxImageSet::RatingNormal || rating > TextboxImageSet::RatingInDanger
               ? TextboxImageSet::RatingNormal
               : rating;
}

} // namespace

TextboxImageSet::TextboxImageSet() {}

TextboxImageSet* TextboxImageSet::sharedImageSet() {
    if (!sharedTextboxImageSetSlot()) {
        sharedTextboxImageSetSlot() = KFRef<TextboxImageSet>::adopt(new TextboxImageSet());
    }
    return sharedTextboxImageSetSlot();
}

void TextboxImageSet::setSharedImageSet(TextboxImageSet* imageSet) {
    sharedTextboxImageSetSlot() = imageSet;
}

s32 TextboxImageSet::ratingOfParty(const Party* party) {
    s32 rating = RatingNormal;
    // A null party skips the loop and rates as normal.
    for (u32 i = 0; party && i < party->activeCombatants().count(); i++) {
        const Combatant* member = static_cast<const Combatant*>(party->activeCombatants().objectAtIndex(i));
        if (member->isInDanger()) {
            return RatingInDanger;
        }
        // Poison is only remembered, because a later member may still be in danger: a poisoned
        // first member and a second in danger give RatingInDanger.
        if (member->status() & StatusPoisoned) {
            rating = RatingPoisoned;
        }
    }
    return rating;
}

KFString TextboxImageSet::textureName(u32 texture) {
    return texture < kTextureCount ? KFString(kImageSets[texture][0]) : KFString("");
}

KFString TextboxImageSet::imageName(u32 texture, s32 rating) {
    // Column 0 holds the texture's own name, so a rating sits one column further: texture 1 with
    // rating 2 reads column 3, "HeaderDanger.png".
    return texture < kTextureCount ? KFString(kImageSets[texture][1 + knownRating(rating)]) : KFString("");
}

KFColor TextboxImageSet::labelTint(s32 rating) {
    const u8* tint = kTints[knownRating(rating)];
    return KFMakeColor(tint[0] / 255.0f, tint[1] / 255.0f, tint[2] / 255.0f, tint[3] / 255.0f);
}

bool TextboxImageSet::isGameRunning() const {
    return false;
}

void TextboxImageSet::showRating(s32 rating) {
    // Coloured text keeps its colour; only white text takes the party's colour.
    KULabel::setTintsOnlyWhiteLabels(true);
    for (u32 texture = 0; texture < kTextureCount; texture++) {
        // The lookup uses the fixed texture name, whatever the rating; a texture that is not found
        // is skipped and the others still change.
        if (KGTexture* shared = KGTexture::textureNamed(textureName(texture))) {
            shared->loadImageNamed(imageName(texture, rating));
        }
    }
    KFColor tint = labelTint(rating);
    KULabel::setTintColor(tint.r, tint.g, tint.b, tint.a);
}

void TextboxImageSet::update() {
    s32 rating = isGameRunning() ? ratingOfParty(Party::sharedParty()) : RatingNormal;
    // The remembered rating starts at normal, so a first update that finds normal loads nothing.
    if (rating == mLastRating) {
        return;
    }
    // Stored before showing, so lastRating() already gives the new value while showRating() runs.
    mLastRating = rating;
    showRating(rating);
}

TextboxImageSet::~TextboxImageSet() {}

void updateTextboxImageSet() {
    TextboxImageSet::sharedImageSet()->update();
}
