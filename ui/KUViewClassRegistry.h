#pragma once
// The view class registry: class names to the functions that make a view of that class from
// an archive dictionary. Interface files name each view's "class"; the loader asks the
// registry for it. Each view class registers itself here as it joins the framework.
#include "foundation/KFString.h"

class KFDictionary;
class KUView;

typedef KUView* (*KUViewCreator)(KFDictionary* dictionary);

// Makes a view with the class's dictionary constructor (restored when the dictionary is not
// null); the caller owns it.
template <typename ViewClass> KUView* viewClassCreator(KFDictionary* dictionary) {
    return new ViewClass(dictionary);
}

// Name to KFPointer (owning a cell that holds the creator); built on first use.
KFDictionary* viewClassRegistry();
// Replaces an earlier creator of the same name.
void registerViewClass(const KFString& name, KUViewCreator creator);
// A new view (owned by the caller), or null for a null or unregistered name.
KUView* createViewOfClass(const KFString& name, KFDictionary* dictionary);
// The view the dictionary's "class" names, or null (also for a missing or non-string class).
KUView* createViewFromDictionary(KFDictionary* dictionary);
