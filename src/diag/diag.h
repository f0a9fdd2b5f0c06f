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

// A record as it is written: its line, then CR LF.
using DiagRecord = std::array<char, diag_line_length + 2>;

// Writes records[0 .. count) to standard output in that order, each in one
// write, under a process-wide lock. A missing standard output loses them;
// any other refused write reports on standard error and ends the process
// with status 38. Formats nothing and computes nothing: it may run in any
// floating-point environment.
void DIAGWRITE(const DiagRecord* records, std::size_t count) noexcept;

// The records of one call, one for each of components 1 to count at one
// temperature. They are formatted where the call computes, since the text
// must not depend on the host's floating-point environment, and written
// once it is done, in the host's.
template <std::size_t capacity>
class DiagRecords {
 public:
  // The records of components 1 to n (n <= capacity) at ts; the temperature
  // field, the costly part, is formatted once.
  void format(std::int64_t n, double ts) noexcept {
    const DiagLine first = DIAGLINE(1, ts);
    for (std::int64_t i = 0; i < n; ++i) {
      DiagLine line = first;
      set_icomp(line, i + 1);
      DiagRecord& r = records_[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < diag_line_length; ++k) r[k] = line[k];
      r[diag_line_length] = '\r';
      r[diag_line_length + 1] = '\n';
    }
    count_ = static_cast<std::size_t>(n);
  }

  void write() const noexcept {
    if (count_ > 0) DIAGWRITE(records_.data(), count_);
  }

 private:
  std::size_t count_ = 0;
  std::array<DiagRecord, capacity> records_;
};

}  // namespace ravodude
