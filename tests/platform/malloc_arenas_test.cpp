// One malloc arena: memory a thread allocates comes from the app thread's heap.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/qt/services/malloc_arenas.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lumesca {
namespace {

#ifdef __GLIBC__
// The arenas the C library has made so far, from its own report.
int arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (std::size_t at = 0; (at = std::string_view(text, size).find("<heap nr=", at)) != std::string_view::npos; ++at) ++count;
    std::free(text);
    return count;
}

TEST(MallocArenas, AThreadAllocatesFromTheOneHeap) {
    useOneMallocArena();
    const int before = arenas();
    std::thread([] {
        void* block = std::malloc(4096);
        ASSERT_NE(block, nullptr);
        std::free(block);
    }).join();
    EXPECT_EQ(arenas(), before) << "the thread's allocation made an arena of its own";
}
#endif

}  // namespace
}  // namespace lumesca
