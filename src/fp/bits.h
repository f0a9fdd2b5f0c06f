// A double's bits as an unsigned integer, and back. Tests on the bits raise
// no floating-point flag whatever the value, where a comparison of a
// subnormal raises denormal-operand and one of a signalling NaN invalid; a
// load or a store of a double raises none either.
#pragma once

#include <bit>
#include <cstdint>

namespace ravodude::fp {

constexpr std::uint64_t bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

constexpr double from_bits(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }

}  // namespace ravodude::fp
