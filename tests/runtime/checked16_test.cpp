// Checked 16-bit arithmetic: results at the edges and the traps.
#include "runtime/checked16.h"

#include <cmath>
#include <limits>

#include "runtime_fixture.h"

namespace teinvox::testing {
namespace {

using enum ErrorCode;

// The error raised by `f`, or kNone when it gave a result (stored in
// `value`).
template <class F>
ErrorCode trap_of(Runtime&, F f, std::int16_t& value) {
  // The assignment runs only after `f` has returned, so a trap leaves `value` as the caller set
  // it. A different kind of exception passes through and fails the test.
  try {
    value = f();
  } catch (const RaisedError& e) {
    return e.code;
  }
  return kNone;
}

// The rows sit on both sides of each limit: -128 * 256 is exactly -32768 and fits, while 128 * 256
// is 32768 and traps. -32768 / -1 would also be 32768, yet div16 raises kDivisionByZero for it,
// not kOverflow.
TEST_F(RunFixture, IntegerOperations) {
  using Op = std::int16_t (*)(Runtime&, std::int16_t, std::int16_t);
  struct Case {
    const char* what;
    Op op;
    std::int16_t a, b;
    ErrorCode error;
    // Compared only when `error` is kNone; the 0 in the trap rows is a filler.
    std::int16_t result;
  } cases[] = {
      {"add", add16, 32766, 1, kNone, 32767},
      {"add over", add16, 32767, 1, kOverflow, 0},
      {"add under", add16, -32768, -1, kOverflow, 0},
      {"add to the floor", add16, -32767, -1, kNone, -32768},
      {"sub", sub16, -32767, 1, kNone, -32768},
      {"sub under", sub16, -32768, 1, kOverflow, 0},
      {"sub of the floor", sub16, 0, -32768, kOverflow, 0},
      {"mul", mul16, -128, 256, kNone, -32768},
      {"mul over", mul16, 128, 256, kOverflow, 0},
      {"mul of the floor by -1", mul16, -32768, -1, kOverflow, 0},
      {"div truncates", div16, -7, 2, kNone, -3},
      {"div", div16, -32768, 1, kNone, -32768},
      {"div by zero", div16, 5, 0, kDivisionByZero, 0},
      {"div quotient too big", div16, -32768, -1, kDivisionByZero, 0},
  };
  for (const Case& c : cases) {
    std::int16_t v = 0;
    EXPECT_EQ(trap_of(rt, [&] { return c.op(rt, c.a, c.b); }, v), c.error) << c.what;
    if (c.error == kNone) {
      EXPECT_EQ(v, c.result) << c.what;
    }
  }
}

// Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and the range applies to the rounded
// value: 32767.5 becomes 32768 and traps, while -32768.5 becomes -32768 and fits.
TEST_F(RunFixture, RealToInteger) {
  struct Case {
    double x;
    ErrorCode error;
    std::int16_t result;
  } cases[] = {
      {2.5, kNone, 2},           {3.5, kNone, 4},         {-2.5, kNone, -2},       {-3.5, kNone, -4},
      {2.4999, kNone, 2},        {2.5001, kNone, 3},      {-0.5, kNone, 0},        {32767.4, kNone, 32767},
      {32767.5, kOverflow, 0},       {-32768.5, kNone, -32768}, {-32768.6, kOverflow, 0},  {1e10, kOverflow, 0},
      {std::numeric_limits<double>::infinity(), kOverflow, 0},
      {-std::numeric_limits<double>::infinity(), kOverflow, 0},
      {std::nan(""), kOverflow, 0},
  };
  for (const Case& c : cases) {
    std::int16_t v = 0;
    EXPECT_EQ(trap_of(rt, [&] { return to_int16(rt, c.x); }, v), c.error) << c.x;
    if (c.error == kNone) {
      EXPECT_EQ(v, c.result) << c.x;
    }
  }
}

TEST_F(RunFixture, OverflowOutsideAConversionIsReportedAtTheStatement) {
  redirect_stdout();
  rt.module.lines = {{0x0010, 1}};
  rt.place = 0x0100;
  EXPECT_EQ(exit_of(rt, [&] { add16(rt, 32767, 1); }), 6);
  EXPECT_EQ(fh.streams.out,
            "\r\nD\x82" "passement de capacit\x82 dans ligne 1 de module TEINVOX  \x85 l'adresse 0F3A:0105\r\n");
}

}  // namespace
}  // namespace teinvox::testing
