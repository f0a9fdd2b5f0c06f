#include "states.h"

#include <cmath>
#include <string_view>

namespace ravodude_tools {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The fields of a line without its comment: runs of characters other than
// blanks and commas; a comma, with blanks on either side, separates two
// fields, and so do blanks alone. An empty field (two commas, or a comma at
// either end) is returned as an empty view. At most `limit` + 1 fields are
// taken, enough to tell that there are too many.
std::size_t split_fields(std::string_view text, std::string_view* fields, std::size_t limit) {
  std::size_t n = 0, i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && is_blank(text[i])) ++i;
  };
  skip_blanks();
  if (i == text.size()) return 0;
  while (n <= limit) {
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i]) && text[i] != ',') ++i;
    fields[n++] = text.substr(start, i - start);
    skip_blanks();
    if (i == text.size()) break;
    if (text[i] == ',') {
      ++i;
      skip_blanks();
      if (i == text.size()) {  // a trailing comma leaves an empty last field
        if (n <= limit) fields[n++] = {};
        break;
      }
    }
  }
  return n;
}

}  // namespace

std::string StatesReader::where(std::uint64_t line) const { return name_ + ", line " + std::to_string(line); }

bool StatesReader::next(State& state) {
  constexpr std::size_t most = 1 + max_components;
  std::string_view fields[most + 1];
  while (std::getline(in_, text_)) {
    ++line_;
    std::string_view text = text_;
    text = text.substr(0, text.find('#'));
    const std::size_t n = split_fields(text, fields, most);
    if (n == 0) continue;
    const bool first = !seen_fields_;
    seen_fields_ = true;
    const auto fail = [&](std::size_t field, const std::string& why) -> UsageError {
      return UsageError{where(line_) + ", field " + std::to_string(field) + ": " + why};
    };
    double values[most];
    bool header = false;
    for (std::size_t f = 0; f < n && f < most && !header; ++f) {
      const char* what = f == 0 ? "the temperature" : "the component value";
      if (fields[f].empty()) throw fail(f + 1, std::string(what) + " is missing");
      try {
        values[f] = parse_double(fields[f], what);
      } catch (const UsageError& e) {
        header = first && f == 0;  // the first line names the columns
        if (!header) throw fail(f + 1, e.message);
        continue;
      }
      if (!std::isfinite(values[f]))
        throw fail(f + 1, std::string(what) + " must be a finite number, not '" + std::string(fields[f]) + "'");
    }
    if (header) continue;
    if (n > most) throw fail(most + 1, "a state is a temperature and at most 3 component values");
    if (n < 2) throw fail(2, "a state is a temperature and one to three component values");
    state.t = values[0];
    state.n = n - 1;
    for (std::size_t i = 0; i < state.n; ++i) state.x[i] = values[i + 1];
    state.line = line_;
    return true;
  }
  return false;
}

}  // namespace ravodude_tools
