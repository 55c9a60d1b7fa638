#pragma once
// KUMenuListener: hears a KUMenu pop up, an item picked, and items added and removed. The
// drop-down listens to its menu; an item may carry a listener of its own, told first when the
// item is picked. Not an engine object, and never retained by the menu.
class KUMenu;
class KUView;

class KUMenuListener {
public:
    virtual void menuWillPopUp(KUMenu* menu) = 0;
    // The menu that holds the picked item, and the item's view.
    virtual void menuDidSelectItem(KUMenu* menu, KUView* itemView) = 0;
    virtual void menuDidAddItem(KUMenu* menu, KUView* itemView) = 0;
    // After the item has left the menu.
    virtual void menuDidRemoveItem(KUMenu* menu, KUView* itemView) = 0;
    virtual ~KUMenuListener() = default;
};
