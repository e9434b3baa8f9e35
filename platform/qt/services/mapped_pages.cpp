#include "platform/qt/services/mapped_pages.h"

#include <cstdint>

#ifdef __linux__
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lumesca {

#ifdef __linux__

namespace {

struct Span {
    std::uintptr_t from = 0, to = 0;
    bool inFileSegment = false;
};

// A segment that is loaded, not writable, and holds the span within what it maps from the
// file (past that a segment is zero-filled memory).
int findReadOnlySegment(dl_phdr_info* info, std::size_t, void* context) {
    Span& span = *static_cast<Span*>(context);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (span.from >= start && span.to <= start + segment.p_filesz) {
            span.inFileSegment = true;
            return 1;
        }
    }
    return 0;
}

}  // namespace

void releaseMappedPages(const void* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Whole pages only: the data's neighbours on its first and last page are not ours.
    Span span{(begin + page - 1) & ~(page - 1), (begin + size) & ~(page - 1)};
    if (span.to <= span.from) return;
    dl_iterate_phdr(findReadOnlySegment, &span);
    if (!span.inFileSegment) return;
    void* const from = reinterpret_cast<void*>(span.from);
    madvise(from, span.to - span.from, MADV_RANDOM);
    madvise(from, span.to - span.from, MADV_DONTNEED);
}

#else

void releaseMappedPages(const void*, std::size_t) {}

#endif

}  // namespace lumesca
