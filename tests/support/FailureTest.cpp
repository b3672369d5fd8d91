/*
 * Checks that the text given to an UnexpectedFailure comes back through what().
 */
#include "support/Failure.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(UnexpectedFailure, CarriesItsDiagnostic) {
  UnexpectedFailure failure("cannot read file");
  EXPECT_STREQ(failure.what(), "cannot read file");
}

}  // namespace
}  // namespace velk
