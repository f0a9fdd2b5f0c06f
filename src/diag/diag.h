// The diagnostic record: one fixed-layout line reporting a component number
// and a temperature, and its writer to standard output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "fp/fp_rules.h"

namespace ravodude {

inline constexpr std::size_t diag_line_length = 56;
using DiagLine = std::array<char, diag_line_length>;

// " icomp,ts=", icomp right-justified in 22 columns, ts in a 24-column field.
// Pure; defined for every value of both arguments.
DiagLine DIAGLINE(std::int64_t icomp, double ts) noexcept;

// Puts icomp into the icomp field of a line made by DIAGLINE; the line is
// then DIAGLINE(icomp, ts) for its ts.
void set_icomp(DiagLine& line, std::int64_t icomp) noexcept;

// Writes DIAGLINE(icomp, ts) and CR LF to standard output in one write, under
// a process-wide lock. A missing standard output loses the line; any other
// refused write reports on standard error and ends the process with status 38.
void DIAGWRITE(std::int64_t icomp, double ts) noexcept;

}  // namespace ravodude
