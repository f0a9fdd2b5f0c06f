// The one syntax of a number anywhere on ravodude-eval's input: options,
// sweeps and state files. A number is [+-]digits[.digits][(e|E)[+-]digits]
// (digits on at least one side of the point), with one sign at most; inf,
// infinity, nan and nan(...) in any case are read as numbers that are not
// finite, and refused as such.
#pragma once

#include <string>
#include <string_view>

namespace ravodude_tools {

// Text that is not a finite double, as one sentence for the user.
struct NumberError {
  std::string message;
};

// The parts of a decimal number as typed.
struct DecimalText {
  bool negative = false;
  std::string_view integer, fraction;  // the digits before and after the point
  long exponent = 0;                   // clamped to +-10^8, beyond any double's range
};

// Reads the syntax above, with a decimal comma as well as a point when
// `decimal_comma`; `what` names the value in the NumberError thrown for a
// text that is not a number or not finite.
DecimalText read_decimal(std::string_view text, std::string_view what, bool decimal_comma = false);

// Whether the text has the syntax above, finite or not.
bool is_number_syntax(std::string_view text);

// The double nearest a finite decimal number; throws NumberError also when
// it lies beyond the largest double. Messages quote the text as given.
double finite_double(std::string_view text, std::string_view what, bool decimal_comma = false);

// The text in quotes for a message: at most 40 characters of it, then "...",
// with control characters shown as '?', so that a message is one short line.
std::string quoted(std::string_view text);

}  // namespace ravodude_tools
