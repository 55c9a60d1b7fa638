#pragma once
// The key-configuration cells show their text twice: on the plain label and on the one their
// selected background shows. Either may be missing from an interface file.
#include "ui/KULabel.h"

inline void setKeyConfigurationCellText(KULabel* label, KULabel* selectedLabel, const KFString& text) {
    if (label) {
        label->setText(text);
    }
    if (selectedLabel) {
        selectedLabel->setText(text);
    }
}
