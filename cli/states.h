// States for ravodude-eval read from text, one a line: a temperature and one
// to three component values, as a spreadsheet saves them or as typed.
//  - Lines end in LF, CR LF or CR alone. A UTF-8 byte-order mark is skipped;
//    UTF-16 text is refused as such.
//  - '#' outside quotes starts a comment that runs to the end of the line;
//    lines without fields are skipped. The first line with fields is a header
//    when none of its fields is a number.
//  - One separator per input, taken from its first line of data: a comma
//    (with blanks around it or not), a semicolon, a tab, or blanks (spaces).
//    A line that separates its fields otherwise is refused. With semicolons
//    ',' is the decimal mark, as European spreadsheets write; elsewhere a
//    decimal comma is refused as such.
//  - A field may be quoted as spreadsheets quote it ("300"). Empty cells at
//    the end of a row are absent components; an empty cell before a value is
//    refused.
// Lines are read one at a time, so any number of them takes the same memory.
// Loads no module and never exits, so that it can be fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "command_line.h"
#include "state_check.h"

namespace ravodude_tools {

struct State {
  double t = 0;
  std::array<double, max_components> x{};
  std::size_t n = 0;       // the component values given, 1 to max_components
  std::uint64_t line = 0;  // the state's line in the input, counted from 1
};

enum class Separator { undecided, comma, semicolon, tab, blanks };

class StatesReader {
 public:
  // `name` names the input in messages.
  StatesReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

  // The next state into `state`; false at the end of the input. A line that
  // is not a state throws UsageError, naming the line and the field; so does
  // an input that cannot be read, with the system's reason.
  bool next(State& state);

  // Where a message about the state of line N points: "NAME, line N".
  Place where(std::uint64_t line) const { return {name_, line}; }

 private:
  bool read_line();

  std::istream& in_;
  std::string name_;
  std::string text_;
  std::string chunk_;                     // what getline read last, up to LF
  std::size_t rest_ = std::string::npos;  // where its next line starts; npos when none is left
  std::uint64_t line_ = 0;
  bool seen_fields_ = false;
  Separator separator_ = Separator::undecided;
  std::uint64_t separator_line_ = 0;  // the line that decided it
};

}  // namespace ravodude_tools
