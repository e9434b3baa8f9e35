#pragma once

namespace lumesca {

// Has every thread allocate from the one heap of the app thread. Pixels rendered on the
// render-ahead thread are let go of on the app thread; with an arena of its own per thread
// (the C library's default) each arena keeps the memory freed into it apart, and the
// tour's peak resident memory was 3.5 MB higher, with no frame or transition any faster.
// Call first thing in main, before any thread starts: arenas made before stay. Does
// nothing where the C library has no such setting.
void useOneMallocArena();

}  // namespace lumesca
