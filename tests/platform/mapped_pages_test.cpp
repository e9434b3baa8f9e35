// Letting go of mapped pages: the read-only data of the binary stays readable and leaves
// the process's resident memory; any other memory keeps what it holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/qt/services/mapped_pages.h"

namespace lumesca {
namespace {

constexpr std::size_t kPage = 4096, kPages = 4;
using Block = std::array<unsigned char, kPage * kPages>;

constexpr Block pattern() {
    Block b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

alignas(kPage) constexpr Block kReadOnly = pattern();
alignas(kPage) Block writable = pattern();

// How many of the block's pages this process has in memory now.
int residentPages(const void* data) {
    std::FILE* map = std::fopen("/proc/self/pagemap", "rb");
    if (map == nullptr) return -1;
    std::array<std::uint64_t, kPages> entries{};
    const long offset = static_cast<long>(reinterpret_cast<std::uintptr_t>(data) / kPage * sizeof(std::uint64_t));
    const bool read = std::fseek(map, offset, SEEK_SET) == 0 && std::fread(entries.data(), 8, kPages, map) == kPages;
    std::fclose(map);
    if (!read) return -1;
    int present = 0;
    for (const std::uint64_t e : entries) present += static_cast<int>(e >> 63);
    return present;
}

unsigned sum(const Block& b) {
    unsigned s = 0;
    for (const unsigned char c : b) s += c;
    return s;
}

TEST(MappedPages, TheBinarysReadOnlyDataLeavesMemoryAndReadsAsBefore) {
    ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(kPage));
    EXPECT_EQ(sum(kReadOnly), sum(pattern()));  // maps its pages in
    const int before = residentPages(kReadOnly.data());
    if (before < 0) GTEST_SKIP() << "this system does not show a process its page map";
    ASSERT_EQ(before, static_cast<int>(kPages));
    releaseMappedPages(kReadOnly.data(), kReadOnly.size());
    EXPECT_EQ(residentPages(kReadOnly.data()), 0);
    EXPECT_TRUE(kReadOnly == pattern());
}

TEST(MappedPages, OtherMemoryKeepsWhatItHolds) {
    auto heap = std::make_unique<Block>(pattern());
    writable[0] ^= 0xff;  // written since it was loaded: only the process holds this
    const Block written = writable;
    releaseMappedPages(heap->data(), heap->size());
    releaseMappedPages(writable.data(), writable.size());
    EXPECT_TRUE(*heap == pattern());
    EXPECT_TRUE(writable == written);
}

}  // namespace
}  // namespace lumesca
