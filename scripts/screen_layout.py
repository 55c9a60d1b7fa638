"""How a screen drawn for the 240 x 160 picture fills a window of another shape.

The window base gives the screens a content size that follows the window's shape (320 x 180 in
a 16 : 9 window, 251 x 188 in a 1001 x 751 one); a screen's root view is stretched to it. Left
alone, the views inside keep their places and the screen sits in the top-left corner with a
band of the root's background right and below. fit_design marks the root's children so that
the screen's own panels move together to the middle, and the pictures that cover the whole
screen (skies, backdrops, the map) stretch with it:

  FILL    the whole screen: a backdrop picture, a blind, the map's world view
  CENTRE  the rest: every margin flexible, so each view moves by half the growth and the design
          stays whole
  ACROSS  centred across only (the title's clouds, which the screen moves down itself)
"""

FILL = 0x02 | 0x10
CENTRE = 0x01 | 0x04 | 0x08 | 0x20
ACROSS = 0x01 | 0x04
DESIGN = (240.0, 160.0)


def covers_design(child):
    size = child.get('size', {})
    return (size.get('width', 0.0), size.get('height', 0.0)) == DESIGN


def mask_for(child):
    """A view as large as the screen stretches when nothing inside it has a place of its own;
    a larger one (a backdrop that overflows on purpose) and every smaller one move to the middle."""
    if covers_design(child) and (child.get('class') == 'KUImageView' or not child.get('subviews')):
        return FILL
    return CENTRE


def fit_design(root, fill=(), across=()):
    """Gives every child of root without a mask of its own the mask that fits it (named views
    in fill or across get that mask whatever their size); returns root."""
    for child in root.get('subviews', []):
        name = child.get('objectID')
        if name in fill:
            child['autoresizingMask'] = FILL
        elif name in across:
            child['autoresizingMask'] = ACROSS
        elif 'autoresizingMask' not in child:
            child['autoresizingMask'] = mask_for(child)
    return root


def fitted(make, fill=(), across=()):
    """make, an interface maker, with its screen's root fitted (see fit_design)."""
    def make_fitted():
        made = make()
        fit_design(made['view'], fill, across)
        return made
    return make_fitted
