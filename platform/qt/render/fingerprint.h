#pragma once
#include <bit>
#include <cstdint>

namespace lumesca {

// A running 64-bit fingerprint of what a picture was drawn from (FNV-1a over words).
class Fingerprint {
public:
    void add(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ULL; }
    void add(double v) { add(std::bit_cast<std::uint64_t>(v)); }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace lumesca
