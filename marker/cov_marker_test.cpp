/*
 * Runs the marker functions against a simulated host, comparing the text of the calls it recorded
 * and then the features, point coordinates and edited sketch left in the document. Failures are
 * injected by operation name, to see that a sketch opened for editing is closed again and that the
 * error reaches the caller. One test uses mocks instead, because the recorded text shows a
 * position as plain 0 whatever its integer width.
 */
#include "marker/cov_marker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "host/sim/sim_objects.h"
#include "host/sim/testing/sim_document_builder.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::Matcher;
using ::testing::Return;

// The document's selection manager, fetched without a trace in the record.
HostSelectionManagerPtr SelMgr(const SimSession& s) {
  s.host->SetRecording(false);
  HostSelectionManagerPtr sel_mgr = s.document->SelectionManager();
  // SelMgr(s) is evaluated as an argument, before the function under test starts, so recording
  // must be on again by the return or that function's own calls would go missing.
  s.host->SetRecording(true);
  return sel_mgr;
}

// The names come oldest first, the reverse of FeatureByPositionReverse, whose position 0 is the
// last entry here.
std::vector<std::string> FeatureNames(const SimDocument& doc) {
  std::vector<std::string> names;
  for (const SimFeaturePtr& f : doc.Features())
    names.push_back(f->CurrentName());
  return names;
}

// The search asks only for position 0, finds Origin and gives way to creation. The expected list
// fixes the order of creation: the sketch is closed before it is fetched as the newest feature,
// and its point is selected under the host's name 3DSketch1, because the renaming comes after
// InsertCoordinateSystem.
TEST(CovMarkerTest, FirstMarkCreatesTheSketchAndAxesAtTheCentre) {
  SimSession s = SimDocumentBuilder("Boat").OtherFeature("Origin").Build();
  const Vector3 center{0.1, 0.2, 0.3};

  PlaceCovMarker(s.document, SelMgr(s), center);

  EXPECT_THAT(
      s.host->CallTexts(),
      ElementsAre("Boat.GetFeatureCount()", "Boat.FeatureByPositionReverse(0)",
                  "Origin.Name()", "Boat.Insert3DSketch()",
                  "Boat.CreatePoint2(0.1, 0.2, 0.3)", "Boat.Insert3DSketch()",
                  "Boat.FeatureByPositionReverse(0)", "3DSketch1.Name()",
                  "Boat.ClearSelection()",
                  "Boat.SelectByMark(\"Point1@3DSketch1\", "
                  "\"EXTSKETCHPOINT\", 0, 0, 0, 1)",
                  "Boat.InsertCoordinateSystem(0, 0, 0)",
                  "3DSketch1.Name(\"COV_Helper\")",
                  "Boat.FeatureByPositionReverse(0)",
                  "Coordinate System1.Name(\"Center of Volume\")"));
  EXPECT_THAT(FeatureNames(*s.document),
              ElementsAre("Origin", "COV_Helper", "Center of Volume"));
  SimFeaturePtr sketch = s.document->FindFeature("COV_Helper");
  ASSERT_EQ(1u, sketch->Points().size());
  EXPECT_EQ(0.1, sketch->Points()[0]->At().X);
  EXPECT_EQ(0.2, sketch->Points()[0]->At().Y);
  EXPECT_EQ(0.3, sketch->Points()[0]->At().Z);
  // This compares the point objects, not their coordinates: the axes must refer to the sketch's
  // own point, or a later move would leave them behind.
  EXPECT_EQ(sketch->Points()[0],
            s.document->FindFeature("Center of Volume")->Origin());
  EXPECT_EQ(nullptr, s.document->EditedSketch());
}

// Fillet1 makes the search walk past newer features: position 0 is Fillet1, 1 the axes and 2 the
// sketch, where it stops.
TEST(CovMarkerTest, LaterMarkMovesThePointAndAddsNoFeature) {
  SimSession s = SimDocumentBuilder("Boat").Build();
  PlaceCovMarker(s.document, SelMgr(s), {1, 2, 3});
  s.document->AddOtherFeature("Fillet1");  // newer than the marker
  s.host->ClearCalls();

  PlaceCovMarker(s.document, SelMgr(s), {4, 5, 6});

  EXPECT_THAT(
      s.host->CallTexts(),
      ElementsAre("Boat.GetFeatureCount()", "Boat.FeatureByPositionReverse(0)",
                  "Fillet1.Name()", "Boat.FeatureByPositionReverse(1)",
                  "Center of Volume.Name()", "Boat.FeatureByPositionReverse(2)",
                  "COV_Helper.Name()",
                  "Boat.SelectByID(\"COV_Helper\", \"SKETCH\", 0, 0, 0)",
                  "Boat.EditSketch()", "Boat.ClearSelection()",
                  "Boat.SelectByID(\"Point1\", \"SKETCHPOINT\", 0, 0, 0)",
                  "SelectionManager of Boat.GetSelectedObject3(1)",
                  "Point1@COV_Helper.SetCoords(4, 5, 6)",
                  "Boat.Insert3DSketch()"));
  // The three are the sketch, the axes and Fillet1; creating the marker a second time would make
  // five.
  EXPECT_EQ(3, s.document->GetFeatureCount());
  // No call in the list above changes the coordinate system; its origin reads 4, 5, 6 because it
  // is the moved point.
  const Vector3& origin =
      s.document->FindFeature("Center of Volume")->Origin()->At();
  EXPECT_EQ(4, origin.X);
  EXPECT_EQ(5, origin.Y);
  EXPECT_EQ(6, origin.Z);
  EXPECT_EQ(nullptr, s.document->EditedSketch());
}

// The names differ from COV_Helper by case, an added character or a missing one, so a comparison
// that ignores case, trims spaces or accepts a prefix would be caught.
TEST(CovMarkerTest, OnlyTheExactNameCountsAsTheMarker) {
  for (const char* name : {"cov_helper", "COV_Helper2", "COV_HELPER",
                           " COV_Helper", "COV_Helpe"}) {
    SCOPED_TRACE(name);
    SimSession s = SimDocumentBuilder("Boat").Sketch(name, {{9, 9, 9}}).Build();
    EXPECT_FALSE(MoveCovMarker(s.document, SelMgr(s), {1, 1, 1}));
    EXPECT_THAT(s.host->CallTexts(),
                ElementsAre("Boat.GetFeatureCount()",
                            "Boat.FeatureByPositionReverse(0)",
                            std::string(name) + ".Name()"));

    PlaceCovMarker(s.document, SelMgr(s), {1, 1, 1});
    EXPECT_THAT(FeatureNames(*s.document),
                ElementsAre(name, "COV_Helper", "Center of Volume"));
    // The look-alike's point keeps its x of 9; taken for the marker, it would have moved to 1.
    EXPECT_EQ(9, s.document->FindFeature(name)->Points()[0]->At().X);
  }
}

// With a feature count of 0 the search loop never runs, so no position is asked for.
TEST(CovMarkerTest, EmptyDocumentHasNoMarker) {
  SimSession s = SimDocumentBuilder("Boat").Build();
  EXPECT_FALSE(MoveCovMarker(s.document, SelMgr(s), {}));
  EXPECT_THAT(s.host->CallTexts(), ElementsAre("Boat.GetFeatureCount()"));
}

// Once the sketch is open for editing, a failure closes it again and the
// error goes on unchanged; a failure before that leaves the model alone.
TEST(CovMarkerTest, FailedMoveClosesTheSketchItOpened) {
  struct Case {
    const char* operation;
    // Counted from 1: the first SelectByID of a move picks the sketch, the second its point.
    int nth;
    bool sketch_was_opened;
  };
  // The cases follow the order of calls in the move. EditSketch counts as not opened, since it
  // runs before the guarded steps and its failure triggers no closing call.
  const Case kCases[] = {
      {"SelectByID", 1, false},        {"EditSketch", 1, false},
      {"ClearSelection", 1, true},     {"SelectByID", 2, true},
      {"GetSelectedObject3", 1, true}, {"SetCoords", 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.operation) + " #" + std::to_string(c.nth));
    SimSession s =
        SimDocumentBuilder("Boat").Sketch("COV_Helper", {{1, 2, 3}}).Build();
    s.host->FailCall(c.operation, c.nth);
    try {
      MoveCovMarker(s.document, SelMgr(s), {7, 8, 9});
      // FAIL returns from the test instead of throwing, so the catch below does not see it and the
      // remaining cases do not run.
      FAIL() << "the failure did not go on";
    } catch (const Error& e) {
      // Kind and full text must match the injected error, which shows that the closing step
      // rethrows it rather than wrapping or replacing it.
      EXPECT_EQ(ErrorKind::kHostCall, e.kind());
      EXPECT_EQ(std::string(c.operation) +
                    " failed: the simulated host refused the call.",
                e.what());
    }
    EXPECT_EQ(nullptr, s.document->EditedSketch());
    // The call count matters as much as the null sketch above: Insert3DSketch also starts a sketch
    // when none is open, so it must not run in the cases that fail before editing begins.
    EXPECT_EQ(c.sketch_was_opened ? 1u : 0u,
              s.host->CallTexts("Insert3DSketch").size());
    EXPECT_EQ(1, s.document->FindFeature("COV_Helper")->Points()[0]->At().X);
    EXPECT_EQ(1, s.document->GetFeatureCount());
  }
}

// No host call is made to fail here. The sketch is found by name, but selecting Point1 yields no
// object, and the null check raises the error inside the guarded steps. PlaceCovMarker lets it
// through instead of creating a second marker, hence the feature count of 1.
TEST(CovMarkerTest, SketchWithoutItsPointFailsAndIsClosed) {
  SimSession s = SimDocumentBuilder("Boat").Sketch("COV_Helper", {}).Build();
  try {
    PlaceCovMarker(s.document, SelMgr(s), {7, 8, 9});
    FAIL() << "a marker without its point was moved";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kObjectRequired, e.kind());
    EXPECT_STREQ(
        "The sketch \"COV_Helper\" has no point named \"Point1\" to move.",
        e.what());
  }
  EXPECT_EQ(nullptr, s.document->EditedSketch());
  EXPECT_EQ(1, s.document->GetFeatureCount());
}

// The failure falls between the Insert3DSketch that opens the sketch and the one that closes it.
// The guard closes it, and the sketch stays in the document under the host's name, since the
// renaming is never reached.
TEST(CovMarkerTest, FailedPointCreationClosesTheNewSketch) {
  SimSession s = SimDocumentBuilder("Boat").Build();
  s.host->FailCall("CreatePoint2");
  EXPECT_THROW(PlaceCovMarker(s.document, SelMgr(s), {1, 2, 3}), Error);
  EXPECT_EQ(nullptr, s.document->EditedSketch());
  EXPECT_THAT(FeatureNames(*s.document), ElementsAre("3DSketch1"));
}

// A failure after the sketch is closed keeps what was made: the sketch
// under the host's name, which the next mark does not find.
TEST(CovMarkerTest, FailureAfterTheSketchKeepsTheHalfMadeMarker) {
  SimSession s = SimDocumentBuilder("Boat").Build();
  s.host->FailCall("InsertCoordinateSystem");
  EXPECT_THROW(PlaceCovMarker(s.document, SelMgr(s), {1, 2, 3}), Error);
  EXPECT_THAT(FeatureNames(*s.document), ElementsAre("3DSketch1"));
  s.host->ClearFaults();
  PlaceCovMarker(s.document, SelMgr(s), {1, 2, 3});
  EXPECT_THAT(FeatureNames(*s.document),
              ElementsAre("3DSketch1", "COV_Helper", "Center of Volume"));
}

// The two FeatureByPositionReverse overloads are mocked separately, so an expectation can tell
// which integer width the caller passed.
class MockDocument : public HostDocument {
 public:
  MOCK_METHOD(HostSelectionManagerPtr, SelectionManager, (), (override));
  MOCK_METHOD(std::string, GetTitle, (), (override));
  MOCK_METHOD(HostConfigurationPtr, GetActiveConfiguration, (), (override));
  MOCK_METHOD(void, GetMassProperties2, (int32_t&), (override));
  MOCK_METHOD(double, GetUserPreferenceDoubleValue, (int16_t), (override));
  MOCK_METHOD(int32_t, GetFeatureCount, (), (override));
  MOCK_METHOD(HostFeaturePtr, FeatureByPositionReverse, (int32_t), (override));
  MOCK_METHOD(HostFeaturePtr, FeatureByPositionReverse, (int16_t), (override));
  MOCK_METHOD(bool, SelectByID,
              (const std::string&, const std::string&, int16_t, int16_t,
               int16_t),
              (override));
  MOCK_METHOD(bool, SelectByMark,
              (const std::string&, const std::string&, int16_t, int16_t,
               int16_t, int16_t),
              (override));
  MOCK_METHOD(void, EditSketch, (), (override));
  MOCK_METHOD(void, ClearSelection, (), (override));
  MOCK_METHOD(void, Insert3DSketch, (), (override));
  // The parameters are non-const references, so a caller holding a const Vector3 must copy its
  // fields into local doubles first.
  MOCK_METHOD(void, CreatePoint2, (double&, double&, double&), (override));
  MOCK_METHOD(void, InsertCoordinateSystem, (int16_t, int16_t, int16_t),
              (override));
};

class MockFeature : public HostFeature {
 public:
  MOCK_METHOD(std::string, Name, (), (override));
  MOCK_METHOD(void, Name, (const std::string&), (override));
};

// The host sees the integer widths the add-in passes: the search position as
// a 32-bit integer, the newest-feature look-up while placing as a 16-bit 0.
TEST(CovMarkerTest, PassesThePositionsWithTheirWidths) {
  // A strict mock fails the test on any document call without an expectation, and the sequence
  // below holds the calls on all four mocks to one order.
  auto doc = std::make_shared<::testing::StrictMock<MockDocument>>();
  auto other = std::make_shared<MockFeature>();
  auto sketch = std::make_shared<MockFeature>();
  auto axes = std::make_shared<MockFeature>();
  ::testing::InSequence in_order;
  EXPECT_CALL(*doc, GetFeatureCount()).WillOnce(Return(1));
  // TypedEq names the argument type and so picks the overload; a plain 0 would fit both.
  EXPECT_CALL(*doc, FeatureByPositionReverse(::testing::TypedEq<int32_t>(0)))
      .WillOnce(Return(other));
  EXPECT_CALL(*other, Name()).WillOnce(Return("Origin"));
  EXPECT_CALL(*doc, Insert3DSketch());
  // Three different values reveal swapped coordinates.
  EXPECT_CALL(*doc,
              CreatePoint2(::testing::DoubleEq(1.5), ::testing::DoubleEq(2.5),
                           ::testing::DoubleEq(3.5)));
  EXPECT_CALL(*doc, Insert3DSketch());
  EXPECT_CALL(*doc, FeatureByPositionReverse(::testing::TypedEq<int16_t>(0)))
      .WillOnce(Return(sketch));
  EXPECT_CALL(*sketch, Name()).WillOnce(Return("3DSketch7"));
  EXPECT_CALL(*doc, ClearSelection());
  // The name the host reported, 3DSketch7, must reach the selection text; a fixed sketch name
  // would not match.
  EXPECT_CALL(*doc,
              SelectByMark("Point1@3DSketch7", "EXTSKETCHPOINT", 0, 0, 0, 1));
  EXPECT_CALL(*doc, InsertCoordinateSystem(0, 0, 0));
  EXPECT_CALL(*sketch, Name(Matcher<const std::string&>("COV_Helper")));
  EXPECT_CALL(*doc, FeatureByPositionReverse(::testing::TypedEq<int16_t>(0)))
      .WillOnce(Return(axes));
  EXPECT_CALL(*axes, Name(Matcher<const std::string&>("Center of Volume")));

  // A null selection manager is enough here, because only the move of a marker already found uses
  // it.
  PlaceCovMarker(doc, nullptr, {1.5, 2.5, 3.5});
}

}  // namespace
}  // namespace tarvenholm
