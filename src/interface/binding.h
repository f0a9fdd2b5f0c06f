// Binding a host's 1-based position to the address of an array element.
#pragma once

#include <cstdint>

namespace ravodude {

// Position p of an array is its element p, counted from 1: the address of the
// first element plus (p - 1) elements. Positions are taken as the host gives
// them, unchecked, so the sum is made on addresses, modulo the address space
// as the processor makes it: defined for every 64-bit position, where pointer
// arithmetic outside an array, or p - 1 for the most negative p, would not be.
template <class T>
T* element(T* first, std::int64_t p) noexcept {
  const std::uintptr_t offset = (static_cast<std::uintptr_t>(p) - 1u) * sizeof(T);
  return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(first) + offset);
}

}  // namespace ravodude
