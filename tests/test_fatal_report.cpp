// Where the fatal write error is shown: only a windowed program that could not
// write it to standard error gets a message box.
#include <gtest/gtest.h>

#include "diag/fatal_report.h"

namespace {

using ravodude::report_via;
using ravodude::ReportVia;

TEST(FatalReport, MessageBoxOnlyForAWindowedProgramWithoutStandardError) {
  EXPECT_EQ(report_via(true, false), ReportVia::message_box);
  EXPECT_EQ(report_via(true, true), ReportVia::standard_error);
  EXPECT_EQ(report_via(false, false), ReportVia::standard_error);
  EXPECT_EQ(report_via(false, true), ReportVia::standard_error);
}

}  // namespace
