/*
 * Checks the simulated host by building small sessions, driving their components, document,
 * selection and application, and reading back results. SimDocumentBuilder makes a SimSession that
 * ties one host to one document and one application, and most tests start from such a session. The
 * host keeps state that outlives a single call: a log of calls in the order made, and the faults
 * set on it. Tests that compare the whole log therefore depend on every call before the
 * comparison, though finding an object through s.Component() adds no entry.
 */
#include "host/sim/sim_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/sim/testing/sim_document_builder.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;

// The numbers are picked so that each source of mass can be told apart. The hull has no density of
// its own and takes the document's 500, giving 2.0 * 500 = 1000. The keel carries a fixed mass of
// 4000 besides its own density of 8000, and starts lightweight so that resolving it is a visible
// change.
SimSession TwoParts() {
  return SimDocumentBuilder("Boat")
      .Density(500)
      .Root(Assembly("Boat",
                     {
                         Part("Hull-1", {1, 2, 3}, 2.0),
                         Part("Keel-1", {0, 0, -1}, 0.5, 4000.0)
                             .State(kLightweight)
                             .Density(8000),
                     }))
      .Build();
}

// Resolving must change the stored state, not just the next answer, so the state is read twice
// afterwards. Both reads are logged, which makes four entries with the first read and the set;
// kResolved shows in the log as 2.
TEST(SimComponentTest, SetSuppressionResolvesForGood) {
  SimSession s = TwoParts();
  SimComponentPtr keel = s.Component("Keel-1");
  EXPECT_EQ(kLightweight, keel->GetSuppression());
  keel->SetSuppression(kResolved);
  EXPECT_EQ(kResolved, keel->GetSuppression());
  EXPECT_EQ(kResolved, keel->GetSuppression());
  EXPECT_THAT(
      s.host->CallTexts(),
      ElementsAre("Keel-1.GetSuppression()", "Keel-1.SetSuppression(2)",
                  "Keel-1.GetSuppression()", "Keel-1.GetSuppression()"));
}

TEST(SimComponentTest, PartsGiveDensityStatusAndMassProperties) {
  SimSession s = TwoParts();
  HostComponentPtr hull = s.Component("Hull-1");
  HostComponentPtr keel = s.Component("Keel-1");
  HostDocumentPtr hull_doc = hull->GetModelDoc();
  // The hull inherits the document's density; the keel has its own.
  EXPECT_EQ(500, hull_doc->GetUserPreferenceDoubleValue(kDensityPreference));
  // An index other than the density's reads as 0 and does not fail.
  EXPECT_EQ(0, hull_doc->GetUserPreferenceDoubleValue(8));
  EXPECT_EQ(8000, keel->GetModelDoc()->GetUserPreferenceDoubleValue(7));
  // Starting from 5 proves that the call itself writes the 0 that means success.
  int32_t status = 5;
  hull_doc->GetMassProperties2(status);
  EXPECT_EQ(0, status);

  double density = 500;
  std::vector<double> props = hull->GetBody()->GetMassProperties(density);
  // The first three values are the centre of mass, the fourth is the volume and the sixth the
  // mass, here 2.0 * 500 = 1000.
  ASSERT_EQ(12u, props.size());
  EXPECT_THAT(std::vector<double>(props.begin(), props.begin() + 6),
              ElementsAre(1, 2, 3, 2.0, 0, 1000.0));
  // A fixed mass is returned whatever the density.
  density = 1;
  // A mass worked out from the density passed in would be 0.5 * 1 = 0.5 here.
  EXPECT_EQ(4000.0, keel->GetBody()->GetMassProperties(density)[5]);
  EXPECT_EQ(SimIdentityTransform(), hull->GetXform());
}

// A failed measurement is reported through the status argument and not by an exception, and a leaf
// without a body gives a null body and an empty child list.
TEST(SimComponentTest, UnmeasurableDocumentAndBodilessLeaf) {
  SimSession s = SimDocumentBuilder()
                     .Root(Assembly("Top", {Part("P", {}, 1).Measurable(false),
                                            BodilessPart("Q")}))
                     .Build();
  // Zero is the success value, so the non-zero result below can only come from the call.
  int32_t status = 0;
  s.Component("P")->GetModelDoc()->GetMassProperties2(status);
  EXPECT_NE(0, status);
  EXPECT_EQ(nullptr, s.Component("Q")->GetBody());
  EXPECT_TRUE(s.Component("Top")->GetChildren().size() == 2);
  EXPECT_TRUE(s.Component("Q")->GetChildren().empty());
}

// Selection indexes start at 1 and follow the order in which the builder selected things. An empty
// entry still takes a place and is counted, so the count alone does not promise that an object can
// be had at each index.
TEST(SimSelectionTest, EntriesKeepOrderTypeAndObject) {
  SimSession s = SimDocumentBuilder("Boat")
                     .Root(Assembly("Boat", {Part("Hull-1", {}, 1)}))
                     .SelectFace()
                     .Select("Hull-1")
                     .SelectNothing()
                     .Build();
  HostSelectionManagerPtr manager = s.document->SelectionManager();
  ASSERT_EQ(3, manager->GetSelectedObjectCount());
  int16_t i = 1;
  HostObjectPtr face = manager->GetSelectedObject2(i);
  ASSERT_NE(nullptr, face);
  EXPECT_EQ(kSimSelectionTypeFace, manager->GetSelectedObjectType(i));
  try {
    // Converting an entity to the wrong kind throws instead of returning null, and the message
    // names the entity by its type number.
    face->AsComponent();
    FAIL() << "a face is not a component";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kTypeMismatch, e.kind());
    EXPECT_STREQ(
        "Type mismatch: the selected entity 'entity of type 2' is not a "
        "component.",
        e.what());
  }
  i = 2;
  EXPECT_EQ(20, manager->GetSelectedObjectType(i));
  EXPECT_EQ("Hull-1", manager->GetSelectedObject2(i)->AsComponent()->Name2());
  i = 3;
  // The type is still 20, the same as for a real component, so a caller has to test the pointer as
  // well as the type.
  EXPECT_EQ(nullptr, manager->GetSelectedObject2(i));
  EXPECT_EQ(20, manager->GetSelectedObjectType(i));
  // One past the last of three entries gives null and does not throw.
  EXPECT_EQ(nullptr, manager->GetSelectedObject3(4));
}

// The host behaviour a marker relies on, driven as the marker drives it.
TEST(SimDocumentTest, SketchPointCoordinateSystemAndNames) {
  SimSession s = SimDocumentBuilder("Boat").OtherFeature("Origin").Build();
  SimDocumentPtr doc = s.document;
  // Insert3DSketch is a toggle: this call opens a new sketch, the point is created inside it, and
  // the second call closes it, leaving no edited sketch.
  doc->Insert3DSketch();
  double x = 0.1, y = 0.2, z = 0.3;
  doc->CreatePoint2(x, y, z);
  doc->Insert3DSketch();
  EXPECT_EQ(nullptr, doc->EditedSketch());
  // Positions count back from the newest feature: 0 is the sketch just made, 1 is Origin, and 2
  // runs off the end and gives null.
  HostFeaturePtr sketch = doc->FeatureByPositionReverse(int16_t{0});
  EXPECT_EQ("3DSketch1", sketch->Name());
  EXPECT_EQ("Origin", doc->FeatureByPositionReverse(int32_t{1})->Name());
  EXPECT_EQ(nullptr, doc->FeatureByPositionReverse(int32_t{2}));

  doc->ClearSelection();
  EXPECT_TRUE(
      doc->SelectByMark("Point1@3DSketch1", "EXTSKETCHPOINT", 0, 0, 0, 1));
  EXPECT_FALSE(
      doc->SelectByMark("Point2@3DSketch1", "EXTSKETCHPOINT", 0, 0, 0, 1));
  // The axes attach to the point still selected from the successful SelectByMark, which is why
  // their origin follows that point further down.
  doc->InsertCoordinateSystem(0, 0, 0);
  HostFeaturePtr axes = doc->FeatureByPositionReverse(int16_t{0});
  EXPECT_EQ("Coordinate System1", axes->Name());
  sketch->Name("COV_Helper");
  axes->Name("Center of Volume");
  // Origin, the sketch and the axes; renaming adds no feature.
  EXPECT_EQ(3, doc->GetFeatureCount());

  // Renaming to a name another feature holds is refused; to its own is not.
  try {
    axes->Name("COV_Helper");
    FAIL() << "duplicate name accepted";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kHostCall, e.kind());
    EXPECT_STREQ(
        "Name failed: the document already has a feature named 'COV_Helper'.",
        e.what());
  }
  axes->Name("Center of Volume");
  EXPECT_EQ("Center of Volume", axes->Name());

  // Moving the point from inside the sketch moves the axes' origin with it.
  EXPECT_FALSE(doc->SelectByID("Point1", "SKETCHPOINT", 0, 0, 0));
  // A bare point name matches only while its sketch is open, so the sketch is selected and opened
  // first. The same SelectByID that just returned false then succeeds.
  EXPECT_TRUE(doc->SelectByID("COV_Helper", "SKETCH", 0, 0, 0));
  doc->EditSketch();
  // Clearing makes the point the first entry, which the lookup at index 1 below relies on.
  doc->ClearSelection();
  EXPECT_TRUE(doc->SelectByID("Point1", "SKETCHPOINT", 0, 0, 0));
  HostSketchPointPtr point =
      s.document->SelectionManager()->GetSelectedObject3(1)->AsSketchPoint();
  x = 4, y = 5, z = 6;
  point->SetCoords(x, y, z);
  // The sketch was reopened with EditSketch, so the toggle closes it and creates nothing; the
  // feature count stays at 3.
  doc->Insert3DSketch();
  EXPECT_EQ(nullptr, doc->EditedSketch());
  EXPECT_EQ(3, doc->GetFeatureCount());
  const Vector3& origin = doc->FindFeature("Center of Volume")->Origin()->At();
  EXPECT_EQ(4, origin.X);
  EXPECT_EQ(5, origin.Y);
  EXPECT_EQ(6, origin.Z);
  EXPECT_THAT(s.host->CallTexts("SetCoords"),
              ElementsAre("Point1@COV_Helper.SetCoords(4, 5, 6)"));

  // A second new sketch takes the next free host name.
  doc->Insert3DSketch();
  // The number moves on to 2 even though the rename left no feature called 3DSketch1.
  EXPECT_EQ("3DSketch2", doc->EditedSketch()->CurrentName());
}

// Lookups by name go through indexes; they must stay true as the objects
// change after the session is made.
TEST(SimDocumentTest, LookupsByNameFollowRenamesAndNewObjects) {
  SimSession s = SimDocumentBuilder("Boat")
                     .Sketch("S", {{1, 2, 3}})
                     .OtherFeature("F")
                     .Build();
  SimFeaturePtr sketch = s.document->FindFeature("S");
  ASSERT_NE(nullptr, sketch);
  sketch->Name("COV_Helper");
  // A rename must drop the old index entry as well as add the new one.
  EXPECT_EQ(nullptr, s.document->FindFeature("S"));
  EXPECT_EQ(sketch, s.document->FindFeature("COV_Helper"));
  // The old name is free again, for a new feature or a rename.
  s.document->AddOtherFeature("S");
  EXPECT_EQ(SimFeatureType::kOther, s.document->FindFeature("S")->Type());
  EXPECT_THROW(s.document->FindFeature("F")->Name("COV_Helper"), Error);
  // The refused rename must leave the index as it was, with the name still leading to the sketch.
  EXPECT_EQ(sketch, s.document->FindFeature("COV_Helper"));
  EXPECT_THROW(s.document->AddOtherFeature("COV_Helper"), Error);
  EXPECT_TRUE(s.document->SelectByID("COV_Helper", "SKETCH", 0, 0, 0));
}

TEST(SimSessionTest, ComponentLookupFollowsTheTree) {
  // The nested Twin has volume 1 and the outer one volume 2, so the volume tells which of them was
  // found.
  SimSession s =
      SimDocumentBuilder()
          .Root(Assembly("Top", {Assembly("Sub", {Part("Twin", {}, 1)}),
                                 Part("Twin", {}, 2), Part("Other", {}, 3)}))
          .Build();
  // A name used twice: the first in depth-first order, as a search finds.
  EXPECT_EQ(1, s.Component("Twin")->Body()->Volume());
  EXPECT_EQ(FindSimComponent(s.document->Root(), "Twin"), s.Component("Twin"));
  EXPECT_EQ(nullptr, s.Component("Nobody"));
  // A component added after the first lookup is found.
  auto late = std::make_shared<SimComponent>(s.host, "Late", kResolved, nullptr,
                                             nullptr, SimIdentityTransform());
  // The new child hangs two levels down, below Sub, so a change deep in the tree must reach the
  // session's lookup too.
  s.Component("Sub")->AddChild(late);
  EXPECT_EQ(late, s.Component("Late"));
  // A new root replaces the whole tree.
  auto root = std::make_shared<SimComponent>(s.host, "New", kResolved, nullptr,
                                             nullptr, SimIdentityTransform());
  s.document->SetRoot(root);
  EXPECT_EQ(root, s.Component("New"));
  EXPECT_EQ(nullptr, s.Component("Other"));
  // A document may have no root; lookups then return null.
  s.document->SetRoot(nullptr);
  EXPECT_EQ(nullptr, s.Component("New"));
}

// Numbering starts at 1 within the sketch, and Points() lists the points in the order they were
// made.
TEST(SimDocumentTest, SketchPointsAreNamedInCreationOrder) {
  SimSession s = SimDocumentBuilder().Build();
  s.document->Insert3DSketch();
  for (double v : {1.0, 2.0, 3.0}) s.document->CreatePoint2(v, v, v);
  s.document->Insert3DSketch();
  std::vector<std::string> names;
  for (const auto& p : s.document->FindFeature("3DSketch1")->Points())
    names.push_back(p->Name());
  EXPECT_THAT(names, ElementsAre("Point1", "Point2", "Point3"));
}

TEST(SimHostTest, FaultsRaiseOrShapeTheChosenCalls) {
  SimSession s = TwoParts();
  SimComponentPtr hull = s.Component("Hull-1");
  // The count starts at 1: the first call below succeeds, the second throws and the third succeeds
  // again.
  s.host->FailCall("GetSuppression", 2);
  EXPECT_EQ(kResolved, hull->GetSuppression());
  try {
    hull->GetSuppression();
    FAIL() << "second call should fail";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kHostCall, e.kind());
    EXPECT_STREQ("GetSuppression failed: the simulated host refused the call.",
                 e.what());
  }
  EXPECT_EQ(kResolved, hull->GetSuppression());  // only the 2nd fails

  // The last argument limits the fault to the object of that name, and the given error is thrown
  // in place of the standard refusal.
  s.host->FailCallWith("GetChildren",
                       Error(ErrorKind::kTypeMismatch, "not an array"), 0,
                       "Boat");
  EXPECT_TRUE(hull->GetChildren().empty());  // other objects unaffected
  EXPECT_THROW(s.Component("Boat")->GetChildren(), Error);

  // This fault does not throw: the caller gets a result of 12 values and has to check the length
  // itself.
  s.host->TruncateResult("GetXform", 12);
  EXPECT_EQ(12u, hull->GetXform().size());
  // Here the call seems to succeed but returns null.
  s.host->ReturnNothing("GetModelDoc");
  EXPECT_EQ(nullptr, hull->GetModelDoc());
  // Clearing the faults leaves the log alone, so the three GetSuppression calls are still counted
  // below.
  s.host->ClearFaults();
  EXPECT_NE(nullptr, hull->GetModelDoc());

  // Every call is still recorded, failed ones included.
  EXPECT_EQ(3u, s.host->CallTexts("GetSuppression").size());
}

TEST(SimHostTest, NonFiniteResultsRaiseTheFloatingPointError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Building with non-finite numbers is accepted; the error comes only when a call would return
  // them.
  SimSession s =
      SimDocumentBuilder()
          .Root(Assembly("Top", {Part("A", {nan, 0, 0}, 1),
                                 Part("B", {}, 1)
                                     .Transform({1, 0, 0, 0, 1, 0, 0, 0, 1, inf,
                                                 0, 0, 1})}))
          .Build();
  double density = 1000;
  try {
    s.Component("A")->GetBody()->GetMassProperties(density);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
    // NaN is reported with the invalid cause, so a caller can tell it from other floating-point
    // errors.
    EXPECT_EQ(FloatCause::kInvalid, e.cause());
  }
  EXPECT_THROW(s.Component("B")->GetXform(), Error);
}

TEST(SimHostTest, RecordingCanBePaused) {
  SimSession s = TwoParts();
  // The paused Name2 call leaves no trace, not even after recording resumes.
  s.host->SetRecording(false);
  s.Component("Hull-1")->Name2();
  s.host->SetRecording(true);
  s.document->GetTitle();
  EXPECT_THAT(s.host->CallTexts(), ElementsAre("Boat.GetTitle()"));
  EXPECT_EQ("document", s.host->Calls()[0].kind);
}

// Keeps the method names in the order they were called back. The application calls this very
// object, so it has to outlive every pick.
class RecordingCallbacks : public AddinCallbacks {
 public:
  void InvokeByName(const std::string& method) override {
    invoked.push_back(method);
  }
  std::vector<std::string> invoked;
};

TEST(SimApplicationTest, MenusAndPickingAnItemCallsBack) {
  SimSession s = SimDocumentBuilder("Boat").Build();
  SimApplication& app = *s.application;
  EXPECT_EQ(s.document, app.ActiveDoc());
  RecordingCallbacks callbacks;
  // No menu exists yet, so picking throws.
  EXPECT_THROW(app.PickMenuItem("Tarvenholm..."), Error);
  // The 5 given here is the number the menu calls below pass again, and 77 is read back through
  // ModuleHandle.
  EXPECT_TRUE(app.SetAddinCallbackInfo(77, callbacks, 5));
  app.AddMenu(kAssemblyDocumentType, "Quorvel", 5);
  EXPECT_TRUE(app.AddMenuItem2(2, 5, "Tarvenholm...@Quorvel", -1,
                               "OnTarvenholm", "", "Mass properties"));
  EXPECT_TRUE(app.AddMenuItem2(2, 5, "Options...@Quorvel", -1, "OnOptions", "",
                               "Options"));
  // An item names its menu after the @; with no such menu the call returns false and adds nothing,
  // so Quorvel ends up with two items.
  EXPECT_FALSE(app.AddMenuItem2(2, 5, "Other@Nowhere", -1, "X", "", ""));
  // An item can be picked by its text alone or with its menu after the @.
  app.PickMenuItem("Tarvenholm...");
  app.PickMenuItem("Options...@Quorvel");
  EXPECT_THAT(callbacks.invoked, ElementsAre("OnTarvenholm", "OnOptions"));
  ASSERT_EQ(1u, app.Menus().size());
  EXPECT_EQ(2u, app.Menus()[0].items.size());
  EXPECT_EQ(77, app.ModuleHandle());

  // Removing the menu takes its items along, so a pick that worked before now throws.
  EXPECT_TRUE(app.RemoveMenu(2, "Quorvel", ""));
  EXPECT_TRUE(app.Menus().empty());
  try {
    app.PickMenuItem("Options...");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ("No menu holds an item 'Options...'.", e.what());
  }
}

}  // namespace
}  // namespace tarvenholm
