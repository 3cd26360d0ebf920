/*
 * Checks that failures travel as values through Error, Result and the two propagation macros.
 * Small helpers wrap half, whose message names the number it rejected, so a test can tell which
 * step failed. Others wrap countedFailure, which shows through a shared counter how often a macro
 * evaluates its argument.
 */
#include "platform/error/error.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return Error::New("odd: " + std::to_string(n));
  return n / 2;
}

Error checkEven(int n) {
  VORN_TRY(half(n));
  return Error();
}

Result<int> quarter(int n) {
  auto h = half(n);
  VORN_TRY(h);
  // For n = 6 the first half gives 3, and this call then fails with "odd: 3".
  return half(*h);
}

// Shared by the tests, so each one sets it to zero before counting.
int calls = 0;
Error countedFailure() {
  calls++;
  return Error::New("once");
}
Result<std::string> tryOnce() {
  VORN_TRY(countedFailure());
  return std::string("unreachable");
}

Result<int> quarterInOneStatementEach(int n) {
  VORN_ASSIGN_OR_RETURN(const int h, half(n));
  // Declared beforehand so that the macro assigns to an existing variable, where h above is a new
  // one.
  int q = -1;
  VORN_ASSIGN_OR_RETURN(q, half(h));
  return q;
}
Result<std::string> assignOnce() {
  // The macro calls value() on its argument, which Error does not have, hence the wrapping in a
  // Result.
  VORN_ASSIGN_OR_RETURN(std::string never, Result<std::string>(countedFailure()));
  return never;
}
Result<std::unique_ptr<int>> boxed(int n) {
  if (n < 0) return Error::New("negative");
  return std::make_unique<int>(n);
}
Result<int> unboxed(int n) {
  // This compiles because the macro calls value() on an rvalue, which picks the moving overload.
  VORN_ASSIGN_OR_RETURN(auto p, boxed(n));  // a move-only value moves out
  return *p;
}

TEST(Error, BothTypesAnswerOkAndFailedTheSameWay) {
  Error none;
  EXPECT_TRUE(none.ok());
  EXPECT_FALSE(none.failed());
  Error empty = Error::New("");
  EXPECT_TRUE(empty.failed()) << "an empty message is still an error";
  // Both messages are empty, so only the failed flag tells the two apart.
  EXPECT_NE(empty, none);

  Result<int> value = 3;
  EXPECT_TRUE(value.ok());
  EXPECT_FALSE(value.failed());
  EXPECT_EQ(value.error(), Error());
  Result<int> failure = Error::New("no");
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.error().message(), "no");
}

TEST(Error, TryPassesTheFirstFailureUpAndOtherwiseGoesOn) {
  EXPECT_TRUE(checkEven(4).ok());
  EXPECT_EQ(checkEven(3).message(), "odd: 3");
  ASSERT_TRUE(quarter(8).ok());
  EXPECT_EQ(*quarter(8), 2);
  EXPECT_EQ(quarter(6).error().message(), "odd: 3") << "the second step's error";
  EXPECT_EQ(quarter(5).error().message(), "odd: 5") << "the first step's error";

  calls = 0;
  EXPECT_EQ(tryOnce().error().message(), "once");
  EXPECT_EQ(calls, 1) << "the expression is evaluated once";
}

TEST(Error, AssignOrReturnYieldsTheValueOrPassesTheFailureUp) {
  ASSERT_TRUE(quarterInOneStatementEach(8).ok());
  EXPECT_EQ(*quarterInOneStatementEach(8), 2);
  EXPECT_EQ(quarterInOneStatementEach(6).error().message(), "odd: 3") << "the second step's error";
  EXPECT_EQ(quarterInOneStatementEach(5).error().message(), "odd: 5") << "the first step's error";
  calls = 0;
  EXPECT_EQ(assignOnce().error().message(), "once");
  EXPECT_EQ(calls, 1) << "the expression is evaluated once";
  EXPECT_EQ(*unboxed(7), 7);
  EXPECT_EQ(unboxed(-1).error().message(), "negative");
}

TEST(ErrorDeathTest, AResultBuiltFromNoErrorStopsADebugBuild) {
  // With NDEBUG the assert is compiled out, and the macro then just runs the statement without
  // expecting a death.
  EXPECT_DEBUG_DEATH({ Result<int> r = Error(); (void)r; }, "Result built from no error");
}

}  // namespace
}  // namespace vorn
