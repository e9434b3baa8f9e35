#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace lumesca {

// Screen-sized pixel buffers let go of in the middle of a motion, kept for the next picture
// of the same size. A fresh buffer takes a page fault per page on its first fill, and giving
// one back to the system costs about as much again: at a phone's scale either costs several
// frames' worth of copying, in the frame it happens in.
namespace pixel_buffers {

// Premultiplied ARGB pixels of `size`, their content undefined.
QImage take(QSize size);
// Keeps the buffer of pixels that nothing else shares (within a small budget), else lets it go.
void giveBack(QPixmap pixels);
void giveBack(QImage image);
// Lets go of every kept buffer: a transition starts, so the motion that would reuse them ended.
void releaseAll();

}  // namespace pixel_buffers

}  // namespace lumesca
