#pragma once
#include <QImage>

#include "platform/scene.h"

namespace lumesca::test {

// The scene's frame at `scale` device pixels per unit, on white, drawn by a plain recursive
// walk of the element tree with QPainter: what the renderer must show, made without any of
// its caches, plans or pictures. Each leaf is drawn into pixels of its own at its drawn
// rectangle's origin and lands on whole device pixels (halves up), as the renderer's leaves
// do. Opacity multiplies down the tree: each leaf is drawn at the product over what lies
// below it, as Graphics View composes its items.
// For whole scales, where every element's origin lands on a whole device pixel.
QImage referenceFrame(const Scene& scene, double scale);

// The renderer's frame at `scale` on white, as the window draws it.
QImage rendererFrame(const Scene& scene, double scale);

// How two frames of one size differ: the largest channel difference and how many pixels
// differ by more than `tolerance` in any channel.
struct FrameDifference {
    int largest = 0;
    long pixelsOver = 0;
    QPoint firstOver{-1, -1};
};
FrameDifference compareFrames(const QImage& a, const QImage& b, int tolerance);

}  // namespace lumesca::test
