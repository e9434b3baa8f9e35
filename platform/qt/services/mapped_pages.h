#pragma once
#include <cstddef>

namespace lumesca {

// For read-only data a loaded binary maps from its file (a font compiled in, say): lets go
// of the whole pages of [data, data + size) this process has mapped, and has later reads
// map only the page they touch, not its neighbours too. The pages stay in the page cache,
// so reading them again costs a minor fault and nothing changes but the process's resident
// memory. Other memory (the heap, writable data) is left as it is: letting go of it would
// lose it.
void releaseMappedPages(const void* data, std::size_t size);

}  // namespace lumesca
