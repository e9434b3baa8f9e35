#include "platform/qt/pixel_over.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

namespace lumesca {

namespace {

// Eight pixels at a time, in the arithmetic of sourceOver: each channel of the destination
// times 255 - source alpha in a 16-bit lane, divided by 255 as (t + t / 256 + 128) / 256.
__attribute__((target("avx2"))) __m256i overEight(__m256i s, __m256i d) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000U));
    const __m256i redBlue = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80);
    __m256i left = _mm256_srli_epi32(_mm256_andnot_si256(s, alpha), 24);
    left = _mm256_or_si256(left, _mm256_slli_epi32(left, 16));
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(d, redBlue), left);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), left);
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
    ag = _mm256_andnot_si256(redBlue, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
    return _mm256_add_epi8(s, _mm256_or_si256(rb, ag));
}

// The first `count` (fewer than eight) pixels, through masks: a row's ends cost one group
// each, not a pixel at a time.
__attribute__((target("avx2"))) void overSome(std::uint32_t* d, const std::uint32_t* s, int count) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i sv = _mm256_maskload_epi32(reinterpret_cast<const int*>(s), mask);
    if (_mm256_testz_si256(sv, sv) != 0) return;
    auto* to = reinterpret_cast<int*>(d);
    _mm256_maskstore_epi32(to, mask, overEight(sv, _mm256_maskload_epi32(to, mask)));
}

// The destination is written 32-byte aligned, as stores across cache lines cost more.
__attribute__((target("avx2"))) void overRow(std::uint32_t* d, const std::uint32_t* s, int n) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000U));
    const auto misaligned = static_cast<int>((reinterpret_cast<std::uintptr_t>(d) / 4) % 8);
    int i = std::min(n, (8 - misaligned) % 8);
    if (i > 0) overSome(d, s, i);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(sv, sv) != 0) continue;  // clear: the destination stays
        auto* to = reinterpret_cast<__m256i*>(d + i);
        _mm256_store_si256(to, _mm256_testc_si256(sv, alpha) != 0 ? sv : overEight(sv, _mm256_load_si256(to)));
    }
    if (i < n) overSome(d + i, s + i, n - i);
}

}  // namespace

bool overStraight(const RasterTarget& target, const QImage& pixels, QPoint at) {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (!hasAvx2 || pixels.format() != QImage::Format_ARGB32_Premultiplied) return false;
    forEachRowOnto(target, pixels, at, overRow);
    return true;
}

}  // namespace lumesca
