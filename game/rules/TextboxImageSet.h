#pragma once
// TextboxImageSet: the text box's look follows the party's health. A poisoned member turns
// the text box, its header and its page buttons green, a member in danger turns them red;
// the images are swapped inside the four shared textures, so every text box shows them at
// once, and the labels take the matching tint. Recomputed whenever the party's state may
// have changed; nothing is reloaded while the rating stays the same.
#include "foundation/KFColor.h"
#include "foundation/KFString.h"

class Party;

class TextboxImageSet : public KFObject {
public:
    enum Rating : s32 { RatingNormal = 0, RatingPoisoned = 1, RatingInDanger = 2 };
    static const u32 kTextureCount = 4;

    TextboxImageSet();

    // Made on first use; a set put in its place (retained) is used from then on, and null makes
    // a new one on the next use, with the remembered rating back at normal.
    static TextboxImageSet* sharedImageSet();
    static void setSharedImageSet(TextboxImageSet* imageSet);

    // Over the active members: in danger (a fallen member counts when its maximum is 4 or
    // more) gives RatingInDanger, which wins over a poisoned member's RatingPoisoned.
    static s32 ratingOfParty(const Party* party);
    // The shared texture's name, and the image it shows for a rating.
    static KFString textureName(u32 texture);
    static KFString imageName(u32 texture, s32 rating);
    static KFColor labelTint(s32 rating);

    // Whether a game runs on a map; until the game flow's view controller exists there is none.
    virtual bool isGameRunning() const;
    // Loads the rating's image into each of the four shared textures and tints the labels.
    virtual void showRating(s32 rating);

    // The rating of the current party (normal without a running game or a party); a rating
    // other than the last one shown is shown.
    void update();
    s32 lastRating() const { return mLastRating; }

    ~TextboxImageSet() override;

private:
    s32 mLastRating = RatingNormal;
};

// The text box's images for the current party: what the party, the battle, the menus and
// the game flow call after a change of members, hit points or status.
void updateTextboxImageSet();
