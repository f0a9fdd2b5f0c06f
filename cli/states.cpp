#include "states.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "number.h"

namespace ravodude_tools {

namespace {

constexpr std::size_t most_fields = 1 + max_components;

bool is_space(char c) { return c == ' '; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The line up to a '#' outside quotes.
std::string_view without_comment(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '#' && !quoted) return text.substr(0, i);
  }
  return text;
}

// The separator a line of data uses, judged outside quotes: a semicolon, else
// a tab, else blanks between two values that no comma stands beside, else a
// comma; blanks when it has one field.
Separator separator_of(std::string_view text) {
  bool quoted = false, semicolon = false, tab = false, comma = false, blanks = false;
  char before = '\0';  // the last character other than a space outside quotes
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    semicolon = semicolon || c == ';';
    tab = tab || c == '\t';
    comma = comma || c == ',';
    if (is_space(c)) {
      std::size_t j = i;
      while (j < text.size() && is_space(text[j])) ++j;
      blanks = blanks || (before != '\0' && before != ',' && j < text.size() && text[j] != ',' && text[j] != '\t');
      i = j - 1;
      continue;
    }
    before = c;
  }
  if (semicolon) return Separator::semicolon;
  if (tab) return Separator::tab;
  if (blanks || !comma) return Separator::blanks;
  return Separator::comma;
}

const char* plural_name(Separator s) {
  switch (s) {
    case Separator::comma:
      return "commas";
    case Separator::semicolon:
      return "semicolons";
    case Separator::tab:
      return "tabs";
    default:
      return "blanks";
  }
}

// A line's fields, as a spreadsheet writes them. At most most_fields are
// kept; `count` is the number of fields up to the last one that is not
// empty, so that empty cells at the end do not count.
struct Fields {
  std::array<std::string_view, most_fields + 1> text;
  std::array<bool, most_fields + 1> quoted{};
  std::size_t count = 0;
};

struct FieldError {
  std::size_t field;  // counted from 1
  std::string message;
};

// Another separator inside an unquoted field: its name, or null. One comma
// is taken for a decimal mark, more for separators.
const char* stray_separator(std::string_view field, Separator s) {
  const auto separates = [](char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; };
  if (std::none_of(field.begin(), field.end(), separates)) return nullptr;  // as a number is
  if (s != Separator::semicolon && std::count(field.begin(), field.end(), ',') > 1) return "a comma";
  if (s != Separator::semicolon && field.find(';') != field.npos) return "a semicolon";
  if (s != Separator::tab && field.find('\t') != field.npos) return "a tab";
  if (s != Separator::blanks && field.find(' ') != field.npos) return "a blank";
  return nullptr;
}

Fields split(std::string_view text, Separator s) {
  Fields f;
  const char mark = s == Separator::comma ? ',' : s == Separator::semicolon ? ';' : s == Separator::tab ? '\t' : ' ';
  // The blanks around a field: spaces, and tabs too around commas and semicolons.
  const auto trims = [s](char c) { return s == Separator::tab || s == Separator::blanks ? is_space(c) : is_blank(c); };
  std::size_t i = 0, n = 0;
  const auto skip = [&] {
    while (i < text.size() && trims(text[i])) ++i;
  };
  if (text.empty()) return f;
  while (true) {
    std::string_view field;
    bool quoted = false;
    if (text[i] == '"') {
      // "" inside the quotes is a quote, as spreadsheets write it.
      std::size_t j = i + 1;
      while (j < text.size() && !(text[j] == '"' && (j + 1 == text.size() || text[j + 1] != '"')))
        j += text[j] == '"' ? 2 : 1;
      if (j >= text.size()) throw FieldError{n + 1, "a quote that is not closed"};
      field = text.substr(i + 1, j - i - 1);
      quoted = true;
      i = j + 1;
      if (s != Separator::blanks) skip();
      if (i < text.size() && text[i] != mark)
        throw FieldError{n + 1, std::string("text after the closing quote of ").append(ravodude_tools::quoted(field))};
    } else {
      const std::size_t start = i;
      while (i < text.size() && text[i] != mark) ++i;
      std::size_t end = i;
      while (end > start && trims(text[end - 1])) --end;
      field = text.substr(start, end - start);
    }
    if (n <= most_fields) {
      f.text[n] = field;
      f.quoted[n] = quoted;
    }
    ++n;
    if (!field.empty()) f.count = n;
    if (i == text.size()) break;
    ++i;  // the separator
    skip();
    if (i == text.size()) break;  // an empty last cell, which counts for nothing
  }
  return f;
}

}  // namespace

// getline ends a line at LF; a CR inside what it gives ends one too, and a
// CR at its end is the CR of a CR LF. A read the system refuses leaves
// badbit set.
bool StatesReader::read_line() {
  if (rest_ == std::string::npos) {
    if (!std::getline(in_, chunk_)) {
      if (in_.bad()) throw UsageError{"cannot read " + name_ + ": " + std::strerror(errno)};
      return false;
    }
    rest_ = 0;
  }
  const std::size_t cr = chunk_.find('\r', rest_);
  text_.assign(chunk_, rest_, cr == std::string::npos ? std::string::npos : cr - rest_);
  rest_ = cr == std::string::npos || cr + 1 == chunk_.size() ? std::string::npos : cr + 1;
  ++line_;
  return true;
}

bool StatesReader::next(State& state) {
  while (read_line()) {
    std::string_view text = text_;
    if (line_ == 1) {
      if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw UsageError{where(line_).text() + ": UTF-16 text: save it as UTF-8 or ASCII"};
      if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    }
    if (text.find('\0') != text.npos)
      throw UsageError{where(line_).text() + ": a NUL byte, as UTF-16 text holds: save the file as UTF-8 or ASCII"};
    // Blanks at either end of a line separate nothing.
    text = without_comment(text);
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    text.remove_suffix(text.size() - std::min(text.find_last_not_of(" \t") + 1, text.size()));
    const Separator separator = separator_ == Separator::undecided ? separator_of(text) : separator_;
    const auto fail = [&](std::size_t field, const std::string& why) {
      return UsageError{where(line_).text() + ", field " + std::to_string(field) + ": " + why};
    };
    Fields fields;
    try {
      fields = split(text, separator);
    } catch (const FieldError& e) {
      throw fail(e.field, e.message);
    }
    const std::size_t n = fields.count;
    if (n == 0) continue;
    if (!seen_fields_) {
      seen_fields_ = true;
      // A first line with no number among its fields names the columns.
      bool any_number = false;
      for (std::size_t f = 0; f < std::min(n, most_fields) && !any_number; ++f) {
        try {
          finite_double(fields.text[f], "", separator == Separator::semicolon);
          any_number = true;
        } catch (const NumberError&) {
        }
      }
      if (!any_number) continue;
    }
    if (separator_ == Separator::undecided) {
      separator_ = separator;
      separator_line_ = line_;
    }
    // Each field is judged before their number, which a stray separator makes wrong.
    double values[most_fields];
    for (std::size_t f = 0; f < std::min(n, most_fields); ++f) {
      const std::string_view field = fields.text[f];
      const char* what = f == 0 ? "the temperature" : "the component value";
      if (field.empty()) throw fail(f + 1, std::string(what) + " is missing");
      if (const char* stray = fields.quoted[f] ? nullptr : stray_separator(field, separator_))
        throw fail(f + 1, std::string(stray)
                              .append(" inside ")
                              .append(quoted(field))
                              .append(": the fields of this input are separated by ")
                              .append(plural_name(separator_))
                              .append(", as on line ")
                              .append(std::to_string(separator_line_)));
      if (separator_ != Separator::semicolon && field.find(',') != field.npos)
        throw fail(f + 1,
                   quoted(field).append(" has a decimal comma, which only an input separated by semicolons may use"));
      try {
        // With semicolons the decimal mark is a comma, as European spreadsheets write.
        values[f] = finite_double(field, what, separator_ == Separator::semicolon);
      } catch (const NumberError& e) {
        throw fail(f + 1, e.message);
      }
    }
    if (n > most_fields) throw fail(most_fields + 1, "a state is a temperature and at most 3 component values");
    if (n < 2) throw fail(2, "a state is a temperature and one to three component values");
    state.t = values[0];
    state.n = n - 1;
    std::copy(values + 1, values + n, state.x.begin());
    state.line = line_;
    return true;
  }
  return false;
}

}  // namespace ravodude_tools
