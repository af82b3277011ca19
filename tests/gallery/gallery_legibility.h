#pragma once
// What the gallery checks in every picture besides that it is drawn: each
// text a user can read reads against what is really drawn behind it, no two
// texts lie over each other and none is cut.

#include <QImage>
#include <QStringList>

class QQuickWindow;

// The faults of the texts shown in `window`, measured on `picture` (the
// window's grab), each described for the failure message:
//
// - Contrast: the text's own colour (with its opacity) against the colour
//   drawn most behind it inside its glyphs' box in the picture, at least
//   4.5:1, or 3:1 for large text (24 px, or 18.66 px bold).
// - Overlap: the glyph boxes of two texts of the same layer (the page, one
//   popup, the message bar), neither inside the other, overlap by more than
//   3 px both ways.
// - Cut: a text runs past its own width without eliding, loses lines to
//   its line limit without eliding, or reaches past an item that clips it
//   (other than a scrolling view, whose content scrolls) or past the window.
//
// Not measured for contrast (the accessibility guidelines ask nothing of
// them): a disabled control's text, a field's placeholder, icon glyphs and
// pictographs (emoji, flags).
// Not measured at all: what cannot be seen (hidden, transparent or under
// half its opacity, as a message fading out is, scrolled out of its view, a
// view's culled delegate, under a popup or the message bar, a fifth or more
// of it painted over by a later opaque fill of its layer, or covered so that
// its colour appears nowhere in its box) and what lies behind a modal
// popup's dimmer (the page is inactive there).
QStringList legibilityFaults(QQuickWindow* window, const QImage& picture);
