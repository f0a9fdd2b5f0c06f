// Where a fatal write error is reported.
#pragma once

namespace ravodude {

enum class ReportVia { standard_error, message_box };

// A windowed program that cannot show it on standard error gets a message
// box; everyone else reads standard error.
constexpr ReportVia report_via(bool windowed_program, bool standard_error_written) {
  return windowed_program && !standard_error_written ? ReportVia::message_box : ReportVia::standard_error;
}

}  // namespace ravodude
