// A host that fails: a full activation of the properties dialog (selection,
// traversal, totals, report and marker) is first recorded, then repeated once
// for every host call it made, with exactly that call failing, and again with
// results of the wrong kind. Each time the activation must end with one error
// box naming what failed, keep what it had done up to there, and leave no
// sketch open for editing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/traversal.h"
#include "host/sim/sim_objects.h"
#include "host/sim/testing/sim_document_builder.h"
#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"
#include "ui/tarvenholm_dlg.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A boat with every kind of component the traversal tells apart: a plain
// part, a lightweight part the options let in (so it is resolved), a
// translated sub-assembly holding a part, a bodiless part and an
// unmeasurable one, and a suppressed part that is skipped.
SimNode Boat() {
  return Assembly(
      "Boat",
      {Part("Hull-1", {0, 0, 0.5}, 2.0, 1800.0),
       Part("Keel-1", {0, 0, -1}, 0.1, 785.0).State(kLightweight),
       Assembly("Rig-1",
                {Part("Mast-1", {0, 0, 5}, 0.05, 40.0), BodilessPart("Stay-1"),
                 Part("Boom-1", {1, 0, 3}, 0.02).Measurable(false)})
           .Transform({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 0, 1}),
       Part("Spare-1", {9, 9, 9}, 1.0).State(kSuppressed)});
}

// Components selected, with a face among them, and a marker from an earlier
// measurement behind a newer feature: the marker is moved.
SimDocumentBuilder SelectedWithMarker() {
  SimDocumentBuilder builder("Boat");
  builder.Root(Boat())
      .Select("Hull-1")
      .SelectFace()
      .Select("Keel-1")
      .Select("Rig-1")
      .Sketch("COV_Helper", {{0, 0, 0}})
      .CoordinateSystem("Center of Volume", "COV_Helper")
      .OtherFeature("Boss-Extrude1");
  return builder;
}

// Nothing selected and no marker yet: the whole assembly is measured and a
// marker is created.
SimDocumentBuilder WholeWithoutMarker() {
  SimDocumentBuilder builder("Boat");
  builder.Root(Boat());
  return builder;
}

// One activation of a fresh dialog on a fresh session of `builder`.
struct Activation : RecordObserver {
  explicit Activation(const SimDocumentBuilder& builder)
      : session(builder.Build()) {
    vars.SwApp = session.application;
    vars.UseLightweight = 1;
    vars.ShowCoordSys = 1;
    vars.UnitsIndex = 1;
    vars.DecimalPlaces = 2;
    dlg.SetRecordObserver(this);
  }

  void Activate() { dlg.Show(); }

  void OnRecord(const BodyRecord&, const HostComponentPtr&,
                const HostBodyPtr&) override {
    record_calls.push_back(session.host->Calls().size());
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const auto& m : message_box.Messages()) {
      EXPECT_EQ("Tarvenholm", m.caption);
      EXPECT_EQ(MessageKind::kError, m.kind);
      texts.push_back(m.text);
    }
    return texts;
  }

  std::vector<BodyRecord> Records() const {
    std::vector<BodyRecord> records;
    for (int16_t i = 0; i < dlg.Table().Count(); ++i)
      records.push_back(dlg.Table().At(i));
    return records;
  }

  SimSession session;
  PublicVars vars;
  HeadlessDialogFactory factory;
  RecordingMessageBox message_box;
  RecordingClipboard clipboard;
  FixedDecimalSymbol decimal_symbol;
  TarvenholmDlg dlg{vars, factory,
                    DialogServices{message_box, clipboard, decimal_symbol}};
  // The number of host calls made when each record was appended.
  std::vector<size_t> record_calls;
};

bool SameRecord(const BodyRecord& a, const BodyRecord& b) {
  return a.Centroid.X == b.Centroid.X && a.Centroid.Y == b.Centroid.Y &&
         a.Centroid.Z == b.Centroid.Z && a.Volume == b.Volume &&
         a.Mass == b.Mass;
}

// What the undisturbed activation did, call by call.
struct Baseline {
  std::vector<SimCall> calls;
  std::vector<size_t> record_calls;
  std::vector<BodyRecord> records;
  std::vector<std::string> lines;
  std::string report;
  size_t first_marker_call = 0;
  // Calls of Insert3DSketch that close the sketch being edited.
  std::vector<bool> closes_sketch;
};

Baseline Record(const SimDocumentBuilder& builder) {
  Activation run(builder);
  run.Activate();
  EXPECT_THAT(run.Errors(), IsEmpty());
  Baseline b;
  b.calls = run.session.host->Calls();
  b.record_calls = run.record_calls;
  b.records = run.Records();
  b.lines = run.dlg.ListLines();
  b.report = run.dlg.OutputText();
  b.first_marker_call = b.calls.size();
  bool open = false;
  for (size_t i = 0; i < b.calls.size(); ++i) {
    const std::string& op = b.calls[i].operation;
    if (op == "GetFeatureCount" && b.first_marker_call == b.calls.size())
      b.first_marker_call = i;
    bool closes = false;
    if (op == "EditSketch") open = true;
    if (op == "Insert3DSketch") {
      closes = open;
      open = !open;
    }
    b.closes_sketch.push_back(closes);
  }
  return b;
}

// The 1-based count of calls of the same operation up to call `k`.
int NthOfItsOperation(const std::vector<SimCall>& calls, size_t k) {
  int nth = 0;
  for (size_t i = 0; i <= k; ++i) {
    if (calls[i].operation == calls[k].operation) ++nth;
  }
  return nth;
}

class FailingHostTest : public ::testing::TestWithParam<const char*> {
 protected:
  SimDocumentBuilder Document() const {
    return std::string(GetParam()) == "SelectedWithMarker"
               ? SelectedWithMarker()
               : WholeWithoutMarker();
  }
};

TEST_P(FailingHostTest, TheUndisturbedActivationMeasuresReportsAndMarks) {
  const Baseline b = Record(Document());
  EXPECT_EQ(3u, b.records.size());
  EXPECT_FALSE(b.report.empty());
  EXPECT_LT(b.first_marker_call, b.calls.size());
  // Every kind of host operation the activation relies on is exercised.
  std::map<std::string, int> operations;
  for (const SimCall& call : b.calls) ++operations[call.operation];
  for (const char* op :
       {"ActiveDoc", "SelectionManager", "GetSelectedObjectCount",
        "GetSuppression", "SetSuppression", "GetChildren", "GetModelDoc",
        "GetMassProperties2", "GetUserPreferenceDoubleValue", "GetBody",
        "GetMassProperties", "GetXform", "GetFeatureCount",
        "FeatureByPositionReverse", "Name", "ClearSelection",
        "Insert3DSketch"}) {
    EXPECT_EQ(1, operations.count(op)) << op;
  }
}

TEST_P(FailingHostTest, EveryCallThatFailsEndsTheActivationThere) {
  const Baseline b = Record(Document());
  ASSERT_FALSE(b.calls.empty());
  for (size_t k = 0; k < b.calls.size(); ++k) {
    const SimCall& failing = b.calls[k];
    const int nth = NthOfItsOperation(b.calls, k);
    SCOPED_TRACE("call " + std::to_string(k) + ": " + failing.Text() +
                 ", call " + std::to_string(nth) + " of its operation");
    Activation run(Document());
    run.session.host->FailCall(failing.operation, nth);
    run.Activate();

    EXPECT_THAT(
        run.Errors(),
        ElementsAre("Could not measure the selection: " + failing.operation +
                    " failed: the simulated host refused the call."));
    EXPECT_EQ(-1, run.dlg.InitializingFlag());

    // The calls up to the failing one were made as before, and no other.
    const std::vector<SimCall>& calls = run.session.host->Calls();
    ASSERT_GE(calls.size(), k + 1);
    for (size_t i = 0; i <= k; ++i)
      EXPECT_EQ(b.calls[i].Text(), calls[i].Text());
    for (size_t i = k + 1; i < calls.size(); ++i) {
      // Only the closing of a sketch left open may follow the failure.
      EXPECT_EQ("Insert3DSketch", calls[i].operation) << calls[i].Text();
    }

    // Records appended before the failure stay, exactly as they were.
    size_t kept = 0;
    while (kept < b.record_calls.size() && b.record_calls[kept] <= k) ++kept;
    const std::vector<BodyRecord> records = run.Records();
    ASSERT_EQ(kept, records.size());
    for (size_t i = 0; i < kept; ++i)
      EXPECT_TRUE(SameRecord(b.records[i], records[i])) << i;

    // So do the list lines added before it.
    std::vector<std::string> lines;
    size_t line = 0;
    for (size_t i = 0; i < k; ++i) {
      const std::string& op = b.calls[i].operation;
      if (op == "Name2" || op == "GetTitle") lines.push_back(b.lines[line++]);
    }
    EXPECT_EQ(lines, run.dlg.ListLines());

    // A component resolved before the failure stays resolved.
    for (size_t i = 0; i < b.calls.size(); ++i) {
      if (b.calls[i].operation != "SetSuppression") continue;
      const SimComponentPtr c = run.session.Component(b.calls[i].object);
      ASSERT_NE(nullptr, c);
      if (i < k)
        EXPECT_EQ(kResolved, c->State()) << c->Name();
      else
        EXPECT_EQ(kLightweight, c->State()) << c->Name();
    }

    // The report is written only once the totals are complete; a failure
    // in the marker leaves the whole report in place.
    EXPECT_EQ(k < b.first_marker_call ? "" : b.report, run.dlg.OutputText());

    // No sketch stays open, unless the call that would close it failed.
    if (b.closes_sketch[k])
      EXPECT_NE(nullptr, run.session.document->EditedSketch());
    else
      EXPECT_EQ(nullptr, run.session.document->EditedSketch());
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, FailingHostTest,
                         ::testing::Values("SelectedWithMarker",
                                           "WholeWithoutMarker"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

// Results of the wrong kind, at every call of the operation that gives them.
TEST(WrongResultTest, EveryResultOfTheWrongKindEndsTheActivationThere) {
  struct Case {
    const char* name;
    const char* operation;
    std::function<void(SimHost&, int nth)> inject;
    // The message after "Could not measure the selection: "; empty: the
    // activation completes, as the result is one the add-in allows.
    std::string error;
    bool whole = false;  // the document measured whole, without selection
  };
  const std::string short_xform =
      "Subscript out of range: index 12 of the component transform, which "
      "holds 12 elements.";
  const Case kCases[] = {
      {"transform too short", "GetXform",
       [](SimHost& h, int n) { h.TruncateResult("GetXform", 12, n); },
       short_xform},
      {"no transform at all", "GetXform",
       [](SimHost& h, int n) { h.TruncateResult("GetXform", 0, n); },
       "Subscript out of range: index 0 of the component transform, which "
       "holds 0 elements."},
      {"mass properties without the mass", "GetMassProperties",
       [](SimHost& h, int n) { h.TruncateResult("GetMassProperties", 5, n); },
       "Subscript out of range: index 5 of the mass properties of a body, "
       "which holds 5 elements."},
      {"mass properties empty", "GetMassProperties",
       [](SimHost& h, int n) { h.TruncateResult("GetMassProperties", 0, n); },
       "Subscript out of range: index 0 of the mass properties of a body, "
       "which holds 0 elements."},
      {"children not an array", "GetChildren",
       [](SimHost& h, int n) {
         h.FailCallWith("GetChildren",
                        Error(ErrorKind::kTypeMismatch,
                              "Type mismatch: GetChildren returned a string, "
                              "not an array."),
                        n);
       },
       "Type mismatch: GetChildren returned a string, not an array."},
      {"no document for a leaf", "GetModelDoc",
       [](SimHost& h, int n) { h.ReturnNothing("GetModelDoc", n); },
       "Object required: the document of a leaf component is missing, so its "
       "GetMassProperties2 cannot be called."},
      {"no body is no error", "GetBody",
       [](SimHost& h, int n) { h.ReturnNothing("GetBody", n); }, ""},
      {"no selected object is passed over", "GetSelectedObject2",
       [](SimHost& h, int n) { h.ReturnNothing("GetSelectedObject2", n); }, ""},
      {"no active document", "ActiveDoc",
       [](SimHost& h, int n) { h.ReturnNothing("ActiveDoc", n); },
       "There is no active document. Open an assembly in the host and choose "
       "Tarvenholm... again."},
      {"no selection manager", "SelectionManager",
       [](SimHost& h, int n) { h.ReturnNothing("SelectionManager", n); },
       "The active document has no selection manager."},
      {"no configuration", "GetActiveConfiguration",
       [](SimHost& h, int n) { h.ReturnNothing("GetActiveConfiguration", n); },
       "The active document has no active configuration to measure.", true},
      {"no root component", "GetRootComponent",
       [](SimHost& h, int n) { h.ReturnNothing("GetRootComponent", n); },
       "Nothing measurable was found: no component in the selection or the "
       "assembly has a body that the options let in.",
       true},
      {"no feature at a position", "FeatureByPositionReverse",
       [](SimHost& h, int n) {
         h.ReturnNothing("FeatureByPositionReverse", n);
       },
       "*"},  // names the position: checked below
      {"no point to move", "GetSelectedObject3",
       [](SimHost& h, int n) { h.ReturnNothing("GetSelectedObject3", n); },
       "The sketch \"COV_Helper\" has no point named \"Point1\" to move."},
      {"mass properties with a NaN", "GetMassProperties",
       [](SimHost& h, int n) {
         h.FailCallWith("GetMassProperties",
                        Error(ErrorKind::kFloatingPoint,
                              "Floating-point error: invalid operation.",
                              FloatCause::kInvalid),
                        n);
       },
       "Floating-point error: invalid operation."},
  };
  for (const Case& c : kCases) {
    for (bool whole : {false, true}) {
      if (c.whole && !whole) continue;
      const SimDocumentBuilder builder =
          whole ? WholeWithoutMarker() : SelectedWithMarker();
      const Baseline b = Record(builder);
      int calls_of_operation = 0;
      for (const SimCall& call : b.calls)
        calls_of_operation += call.operation == c.operation;
      if (calls_of_operation == 0) {
        // Only the selection's own operations are missing when nothing is
        // selected.
        EXPECT_TRUE(whole) << c.name;
        continue;
      }
      for (int nth = 1; nth <= calls_of_operation; ++nth) {
        SCOPED_TRACE(std::string(c.name) + (whole ? ", whole" : ", selected") +
                     ", call " + std::to_string(nth));
        Activation run(builder);
        c.inject(*run.session.host, nth);
        run.Activate();
        if (c.error.empty()) {
          EXPECT_THAT(run.Errors(), IsEmpty());
          EXPECT_EQ(0, run.dlg.InitializingFlag());
        } else {
          ASSERT_EQ(1u, run.Errors().size());
          const std::string text = run.Errors()[0];
          if (c.error == "*") {
            EXPECT_THAT(text, ::testing::MatchesRegex(
                                  "Could not measure the selection: The host "
                                  "returned no feature at position [0-9]+ "
                                  "counted from the newest\\."));
          } else {
            EXPECT_EQ("Could not measure the selection: " + c.error, text);
          }
          EXPECT_EQ(-1, run.dlg.InitializingFlag());
        }
        EXPECT_EQ(nullptr, run.session.document->EditedSketch());
        EXPECT_LE(run.dlg.Table().Count(),
                  static_cast<int16_t>(b.records.size()));
      }
    }
  }
}

// Figures the host hands over that are not finite numbers, or that overflow
// the arithmetic of the totals or the report.
TEST(WrongResultTest,
     NonFiniteAndOverflowingFiguresRaiseTheFloatingPointError) {
  const std::vector<double> identity = SimIdentityTransform();
  auto with = [&](size_t index, double value) {
    std::vector<double> t = identity;
    t[index] = value;
    return t;
  };
  struct Case {
    const char* name;
    SimNode leaf;       // measured after a good part
    const char* error;  // after "Could not measure the selection: "
    size_t records;     // records kept
    bool mass_report;   // the mass report was written before the error
  };
  const char kInvalid[] = "Floating-point error: invalid operation.";
  const Case kCases[] = {
      {"NaN centroid", Part("Bad", {kNaN, 0, 0}, 1.0), kInvalid, 1, false},
      {"infinite volume", Part("Bad", {0, 0, 0}, kInf), kInvalid, 1, false},
      {"NaN mass", Part("Bad", {0, 0, 0}, 1.0, kNaN), kInvalid, 1, false},
      {"NaN density", Part("Bad", {0, 0, 0}, 1.0).Density(kNaN), kInvalid, 1,
       false},
      {"NaN rotation", Part("Bad", {1, 1, 1}, 1.0).Transform(with(4, kNaN)),
       kInvalid, 1, false},
      {"infinite translation",
       Part("Bad", {1, 1, 1}, 1.0).Transform(with(9, -kInf)), kInvalid, 1,
       false},
      {"NaN scale", Part("Bad", {1, 1, 1}, 1.0).Transform(with(12, kNaN)),
       kInvalid, 1, false},
      // Finite figures whose products overflow.
      {"mass moment overflows", Part("Big", {1e308, 0, 0}, 1.0, 1e10),
       "Floating-point error: overflow.", 2, false},
      {"volume in the report overflows", Part("Big", {0, 0, 0}, 1e300, 1.0),
       "Floating-point error: overflow.", 2, false},
      // Massless, so the centre of mass stays finite; its centre of volume
      // is finite in metres but not in millimetres.
      {"centre of volume in the report overflows",
       Part("Far", {1e306, 0, 0}, 1e-6, 0.0), "Floating-point error: overflow.",
       2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SimDocumentBuilder builder("Boat");
    builder.Root(
        Assembly("Boat", {Part("Good", {0, 0, 0}, 1e-12, 1.0), c.leaf}));
    Activation run(builder);
    run.Activate();
    EXPECT_THAT(run.Errors(),
                ElementsAre(std::string("Could not measure the selection: ") +
                            c.error));
    EXPECT_EQ(static_cast<int16_t>(c.records), run.dlg.Table().Count());
    EXPECT_EQ(-1, run.dlg.InitializingFlag());
    const std::string output = run.dlg.OutputText();
    if (c.mass_report) {
      EXPECT_THAT(output, ::testing::StartsWith("Mass = 1000.00 grams\r\n"));
      EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("volume:")));
    } else {
      EXPECT_EQ("", output);
    }
    // The marker is placed only after a complete report.
    EXPECT_THAT(run.session.host->CallTexts("GetFeatureCount"), IsEmpty());
  }
}

}  // namespace
}  // namespace tarvenholm
