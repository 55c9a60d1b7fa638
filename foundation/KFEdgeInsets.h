#pragma once
// KFEdgeInsets: distances inward from the four edges of a rectangle, copied by value;
// content margins of views, scroll views and stretchable images. Stored as
// {"top", "left", "right", "bottom"}.

class KFDictionary;

struct KFEdgeInsets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The arguments follow the field order: left, top, right, bottom.
inline KFEdgeInsets KFMakeEdgeInsets(float left, float top, float right, float bottom) {
    KFEdgeInsets insets;
    insets.left = left;
    insets.top = top;
    insets.right = right;
    insets.bottom = bottom;
    return insets;
}

// Reads "top", "left", "right" and "bottom"; a missing key, or a null dictionary, reads 0.
KFEdgeInsets edgeInsetsFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) holding the four insets as float numbers.
KFDictionary* dictionaryWithEdgeInsets(KFEdgeInsets insets);
