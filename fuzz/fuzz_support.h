#pragma once
// Shared by the fuzz targets: a check that stops the run with the failed condition.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lumesca::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* condition, std::string_view detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace lumesca::fuzz

// Aborts (a crash to libFuzzer) when cond is false; detail is printed with it.
#define FUZZ_CHECK(cond, detail) \
    do { \
        if (!(cond)) ::lumesca::fuzz::fail(__FILE__, __LINE__, #cond, (detail)); \
    } while (false)
