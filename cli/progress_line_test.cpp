/*
 * Checks how the progress line is fitted to a width, how the terminal's width is chosen, and when
 * the line is drawn and erased. The first two are tables of cases run through plain functions. The
 * drawing tests write to a string stream and take their time from a clock that moves only when
 * Wait is called, so each delay is met to the millisecond without sleeping.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "cli/terminal_columns.h"

namespace tarvenholm {
namespace {

TEST(FitProgressLineTest, KeepsTheLineWithinTheTerminal) {
  struct Case {
    const char* what;
    int columns;
    const char* line;
  };
  // Around the path stand 25 characters: 20 for "tarvenholm: reading " and 5 for ": 42%". At 40
  // columns the width is 39, which leaves 39 - 25 - 3 = 11 for the path, 3 from its start and 8
  // from its end. At 30 columns the width of 29 is under the 36 that shortening needs, but the 24
  // characters without a path fit.
  const Case kCases[] = {
      {"hull.stl", 80, "tarvenholm: reading hull.stl: 42%"},
      // Exactly one column short of the width is still whole.
      {"hull.stl", 34, "tarvenholm: reading hull.stl: 42%"},
      // The middle of the path goes, more of its end (the file's name) than
      // of its start.
      {"/data/projects/racing/2026/hulls/final/hull.stl", 40,
       "tarvenholm: reading /da...hull.stl: 42%"},
      // Code points, not bytes: the shortened path keeps whole characters.
      {"/data/bateaux/définitive/coque-été.stl", 40,
       "tarvenholm: reading /da...-été.stl: 42%"},
      // Too narrow for a useful piece of the path: no path.
      {"/data/projects/racing/2026/hulls/final/hull.stl", 30,
       "tarvenholm: reading: 42%"},
      // Too narrow for anything else: cut.
      {"hull.stl", 12, "tarvenholm:"},
      {"hull.stl", 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(c.columns));
    EXPECT_EQ(c.line, FitProgressLine("reading", c.what, "42%", c.columns));
  }
}

TEST(TerminalColumnsTest, TakesTheTerminalThenColumnsThenEighty) {
  struct Case {
    std::optional<int> from_terminal;
    const char* columns_variable;
    int columns;
  };
  // A terminal width of 0 counts as unknown and falls through to the variable; text that is empty,
  // not a number, not positive or too large for an int gives 80.
  const Case kCases[] = {
      {60, "132", 60},
      {std::nullopt, "132", 132},
      {0, "132", 132},
      {std::nullopt, nullptr, 80},
      {std::nullopt, "", 80},
      {std::nullopt, "wide", 80},
      {std::nullopt, "-5", 80},
      {std::nullopt, "0", 80},
      {std::nullopt, "99999999999", 80},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.columns_variable ? c.columns_variable : "(unset)");
    EXPECT_EQ(c.columns,
              ChooseTerminalColumns(c.from_terminal, c.columns_variable));
  }
}

// A clock the test moves by hand.
class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine MakeLine(bool enabled, int columns) {
    // The line reads now_ through the fixture at each call, so Wait also moves time for a line
    // already made.
    return ProgressLine(err_, enabled, columns, [this] { return now_; });
  }
  void Wait(int milliseconds) {
    now_ += std::chrono::milliseconds(milliseconds);
  }

  std::ostringstream err_;
  ProgressLine::Clock::time_point now_;
};

TEST_F(ProgressLineTest, NamesThePhaseOnceTheWorkHasTakenHalfASecond) {
  ProgressLine line = MakeLine(true, 60);
  line.Start(ProgressEvent::Phase::kReading, "part.step");
  line.Update(ProgressEvent::Phase::kReading, 0.1);
  EXPECT_EQ("", err_.str());
  Wait(500);
  line.Update(ProgressEvent::Phase::kReading, 0.2);
  EXPECT_EQ("\rtarvenholm: reading part.step: 20%", err_.str());
  // Emptied after each check, so the next one sees only what was written since.
  err_.str("");
  // Not redrawn within a fifth of a second.
  Wait(100);
  // This skipped update must leave drawn_ alone: the next one, 200 ms after the last real draw, is
  // then due.
  line.Update(ProgressEvent::Phase::kTriangulating, 0.5);
  EXPECT_EQ("", err_.str());
  Wait(100);
  line.Update(ProgressEvent::Phase::kTriangulating, 0.5);
  EXPECT_EQ("\rtarvenholm: triangulating part.step: 50%", err_.str());
  err_.str("");
  line.Erase();
  // The 40 blanks are the width of the triangulating line, the widest shown, not of the
  // 35-character reading line before it.
  EXPECT_EQ("\r" + std::string(40, ' ') + "\r", err_.str());
}

TEST_F(ProgressLineTest, CountsTheSolversPasses) {
  ProgressLine line = MakeLine(true, 60);
  ProgressCallback callback = line.Callback();
  ProgressEvent event;
  event.phase = ProgressEvent::Phase::kSolving;
  event.what = "race.json";
  // The stage is still the event's default here, which has to be kStarted for the later updates to
  // draw.
  callback(event);
  Wait(600);
  event.stage = ProgressEvent::Stage::kAdvanced;
  event.fraction = -1;
  event.passes = 1;
  callback(event);
  EXPECT_EQ("\rtarvenholm: solving race.json: 1 pass", err_.str());
  err_.str("");
  Wait(200);
  event.passes = 12;
  callback(event);
  EXPECT_EQ("\rtarvenholm: solving race.json: 12 passes", err_.str());
  err_.str("");
  event.stage = ProgressEvent::Stage::kFinished;
  callback(event);
  EXPECT_EQ("\r" + std::string(40, ' ') + "\r", err_.str());
}

TEST_F(ProgressLineTest, WritesNothingOffATerminal) {
  ProgressLine line = MakeLine(false, 60);
  line.Start(ProgressEvent::Phase::kReading, "hull.stl");
  // Well past the half-second delay, so only the disabled state can be what keeps the update
  // silent.
  Wait(1000);
  line.Update(ProgressEvent::Phase::kReading, 0.5);
  line.Erase();
  EXPECT_EQ("", err_.str());
}

}  // namespace
}  // namespace tarvenholm
