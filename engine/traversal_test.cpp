/*
 * Runs the walk over small trees built from the recording host and checks two things: the exact
 * sequence of host calls and the records that reach the table. LeafCalls gives the eight calls of
 * a fully measured leaf, and tests join, trim or extend that list to describe larger trees and
 * early stops. Failure cases also check which call came last and how many records stayed.
 */
#include "engine/traversal.h"

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/testing/recording_host.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::RecordingAssembly;
using testing::RecordingComponent;

// The calls one measured leaf sees, in order.
std::vector<std::string> LeafCalls(const std::string& name,
                                   const std::string& density) {
  // The density must be written as the recording host prints it, such as "7800". The 0 is the
  // status the walk passes in, and a change to the order of calls in MeasureLeaf has to be
  // repeated here.
  return {name + ".GetSuppression",
          name + ".GetChildren",
          name + ".GetModelDoc",
          name + ".doc.GetMassProperties2(0)",
          name + ".doc.GetUserPreferenceDoubleValue(7)",
          name + ".GetBody",
          name + ".body.GetMassProperties(" + density + ")",
          name + ".GetXform"};
}

// Each test gets a new fixture, so log and table start empty. The settings start at 0, which lets
// in resolved components only.
class TraversalTest : public ::testing::Test {
 protected:
  std::vector<std::string>& Log() { return *host_.log; }

  RecordingAssembly host_;
  BodyTable table_;
  TraversalSettings settings_;
};

TEST_F(TraversalTest, ResolvedPartYieldsOneTransformedRecord) {
  // A component with an empty child array is a leaf.
  auto part = host_.Part("Keel", {1, 2, 3}, 0.25, 1950.0);
  part->document->density = 7800;
  // Elements 0 to 8 turn the point, 9 to 11 shift it and 12 scales it before the shift. For (1, 2,
  // 3), X is 2 x (2 x -1) + 0.5 = -3.5, Y is 2 x (1 x 1) + 0.25 = 2.25 and Z is 2 x 3 + 0.125 =
  // 6.125.
  part->xform = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0.5, 0.25, 0.125, 2.0};
  AccumulateComponent(part, settings_, table_);

  EXPECT_THAT(Log(), ElementsAreArray(LeafCalls("Keel", "7800")));
  ASSERT_EQ(1, table_.Count());
  EXPECT_EQ(-3.5, table_.At(0).Centroid.X);
  EXPECT_EQ(2.25, table_.At(0).Centroid.Y);
  EXPECT_EQ(6.125, table_.At(0).Centroid.Z);
  // Volume and mass stay as the body gave them, although the transform has a scale of 2.
  EXPECT_EQ(0.25, table_.At(0).Volume);
  EXPECT_EQ(1950.0, table_.At(0).Mass);
}

TEST_F(TraversalTest, SubAssemblyYieldsItsLeavesInOrder) {
  auto mast = host_.Part("Mast", {0, 0, 5}, 0.1, 10);
  auto boom = host_.Part("Boom", {1, 0, 2}, 0.2, 20);
  auto hidden = host_.Part("Hidden", {9, 9, 9}, 9, 9);
  // Placed between the two measured parts, so the test shows that a skipped child does not end the
  // loop over its siblings.
  hidden->suppression = kSuppressed;
  auto rig = host_.Assembly("Rig", {mast, hidden, boom});
  auto hull = host_.Part("Hull", {0, 0, 0}, 3, 300);
  auto root = host_.Assembly("Root", {rig, hull});
  AccumulateComponent(root, settings_, table_);

  std::vector<std::string> expected = {"Root.GetSuppression",
                                       "Root.GetChildren", "Rig.GetSuppression",
                                       "Rig.GetChildren"};
  for (const auto& call : LeafCalls("Mast", "1000")) expected.push_back(call);
  // A skipped component is asked for its state and nothing else.
  expected.push_back("Hidden.GetSuppression");
  for (const auto& call : LeafCalls("Boom", "1000")) expected.push_back(call);
  for (const auto& call : LeafCalls("Hull", "1000")) expected.push_back(call);
  EXPECT_THAT(Log(), ElementsAreArray(expected));

  // The records follow the depth-first order: both leaves of Rig come before Hull, its later
  // sibling.
  ASSERT_EQ(3, table_.Count());
  EXPECT_EQ(10, table_.At(0).Mass);
  EXPECT_EQ(20, table_.At(1).Mass);
  EXPECT_EQ(300, table_.At(2).Mass);
}

TEST_F(TraversalTest, SuppressionStateAndSettingsDecideWhoTakesPart) {
  struct Case {
    int32_t code;
    int16_t use_lightweight;
    int16_t use_suppressed;
    bool resolves;
    bool measured;
  };
  // Each setting admits only its own state, and any nonzero value turns it on, hence the -1. Codes
  // 3 and -1 stay out even with both settings on.
  const Case kCases[] = {
      {kResolved, 0, 0, false, true},    {kLightweight, 0, 1, false, false},
      {kLightweight, 1, 0, true, true},  {kLightweight, -1, 0, true, true},
      {kSuppressed, 1, 0, false, false}, {kSuppressed, 0, 1, true, true},
      {3, 1, 1, false, false},           {-1, 1, 1, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "code " << c.code << " lightweight " << c.use_lightweight
                 << " suppressed " << c.use_suppressed);
    // A local host and table keep the log and count of one case out of the next.
    RecordingAssembly host;
    auto part = host.Part("P", {0, 0, 0}, 1, 1);
    part->suppression = c.code;
    BodyTable table;
    TraversalSettings settings;
    settings.UseLightweight = c.use_lightweight;
    settings.UseSuppressed = c.use_suppressed;
    AccumulateComponent(part, settings, table);

    std::vector<std::string> expected = {"P.GetSuppression"};
    if (c.resolves) expected.push_back("P.SetSuppression(2)");
    if (c.measured) {
      const auto leaf = LeafCalls("P", "1000");
      // Skips the leaf's first call, GetSuppression, which is already in the list, because
      // SetSuppression comes between it and GetChildren when a component is resolved.
      expected.insert(expected.end(), leaf.begin() + 1, leaf.end());
    }
    EXPECT_THAT(*host.log, ElementsAreArray(expected));
    EXPECT_EQ(c.measured ? 1 : 0, table.Count());
    // A component let in by a setting stays resolved.
    if (c.resolves) {
      EXPECT_EQ(kResolved, part->suppression);
    }
  }
}

// The part is resolved and could be measured, but its parent is lightweight and the setting is
// off. The walk never asks for the children, so nothing of the part shows in the log.
TEST_F(TraversalTest, SkippedAssemblyHidesEverythingBelowIt) {
  auto part = host_.Part("P", {0, 0, 0}, 1, 1);
  auto sub = host_.Assembly("Sub", {part});
  sub->suppression = kLightweight;
  AccumulateComponent(sub, settings_, table_);
  EXPECT_THAT(Log(), ElementsAre("Sub.GetSuppression"));
  EXPECT_EQ(0, table_.Count());
}

TEST_F(TraversalTest, UnmeasurableOrBodilessLeafIsLeftOutSilently) {
  auto unmeasurable = host_.Part("U", {0, 0, 0}, 1, 1);
  // Any status other than 0 means no measurement, and the walk stops at this leaf before reading
  // the density.
  unmeasurable->document->status = 2;
  AccumulateComponent(unmeasurable, settings_, table_);
  EXPECT_THAT(Log(),
              ElementsAre("U.GetSuppression", "U.GetChildren", "U.GetModelDoc",
                          "U.doc.GetMassProperties2(0)"));

  // The log is shared by the whole fixture, so the calls of the first leaf must go before the
  // second is checked.
  Log().clear();
  auto bodiless = host_.Part("B", {0, 0, 0}, 1, 1);
  // A missing body is found only after the density has been read, so two more calls appear than
  // for the bad status.
  bodiless->body = nullptr;
  AccumulateComponent(bodiless, settings_, table_);
  EXPECT_THAT(
      Log(), ElementsAre("B.GetSuppression", "B.GetChildren", "B.GetModelDoc",
                         "B.doc.GetMassProperties2(0)",
                         "B.doc.GetUserPreferenceDoubleValue(7)", "B.GetBody"));
  EXPECT_EQ(0, table_.Count());
}

// Each case builds one faulty tree and names the error, the last host call made before it and the
// number of records that remain.
TEST_F(TraversalTest, FailuresStopTheWalkAtTheirStep) {
  struct Case {
    const char* name;
    std::function<HostComponentPtr(RecordingAssembly&)> build;
    ErrorKind kind;
    const char* message;
    const char* last_call;
    int16_t records;
  };
  const Case kCases[] = {
      {"document missing",
       [](RecordingAssembly& host) {
         auto part = host.Part("P", {0, 0, 0}, 1, 1);
         part->document = nullptr;
         return part;
       },
       ErrorKind::kObjectRequired,
       "Object required: the document of a leaf component is missing, so its "
       "GetMassProperties2 cannot be called.",
       "P.GetModelDoc", 0},
      {"property array too short",
       [](RecordingAssembly& host) {
         auto part = host.Part("P", {0, 0, 0}, 1, 1);
         // Leaves indices 0 to 4, so centroid and volume can be read and the mass at index 5
         // fails. GetXform is still the last call, because the array is read only after it.
         part->body->properties.resize(5);
         return part;
       },
       ErrorKind::kSubscript,
       "Subscript out of range: index 5 of the mass properties of a body, "
       "which holds 5 elements.",
       "P.GetXform", 0},
      {"transform too short",
       [](RecordingAssembly& host) {
         auto part = host.Part("P", {0, 0, 0}, 1, 1);
         // Cuts the array just before the scale at index 12.
         part->xform.resize(12);
         return part;
       },
       ErrorKind::kSubscript,
       "Subscript out of range: index 12 of the component transform, which "
       "holds 12 elements.",
       "P.GetXform", 0},
      {"child is nothing",
       [](RecordingAssembly& host) {
         // Child 0 is measured before the walk reaches the null child 1, so its record stays and
         // the count is 1.
         return host.Assembly("A", {host.Part("P", {0, 0, 0}, 1, 1), nullptr});
       },
       ErrorKind::kObjectRequired,
       "Object required: child 1 of a component is nothing.", "P.GetXform", 1},
      {"suppression code beyond 16 bits",
       [](RecordingAssembly& host) {
         auto part = host.Part("P", {0, 0, 0}, 1, 1);
         // 65538 is 65536 + 2. Cut to 16 bits it would become 2, the resolved state, and the part
         // would be measured by mistake; the checked narrowing raises instead.
         part->suppression = 65538;
         return part;
       },
       ErrorKind::kOverflow,
       "Overflow while reading the suppression state of a component: 65538 "
       "does not fit a 16-bit integer (-32768 to 32767).",
       "P.GetSuppression", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingAssembly host;
    BodyTable table;
    try {
      AccumulateComponent(c.build(host), settings_, table);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(c.kind, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
    // Guards the call to back() below, which needs a log that is not empty.
    ASSERT_FALSE(host.log->empty());
    EXPECT_EQ(c.last_call, host.log->back());
    EXPECT_EQ(c.records, table.Count());
  }
}

TEST_F(TraversalTest, MoreThan32768ChildrenOverflowBeforeAnyIsVisited) {
  auto skipped = host_.Part("C", {0, 0, 0}, 1, 1);
  skipped->suppression = 3;
  // All 32,769 entries point to the same component. The upper bound of 32,768 already fails to
  // fit, so the log holds no call to C.
  auto parent =
      host_.Assembly("A", std::vector<HostComponentPtr>(32769, skipped));
  try {
    AccumulateComponent(parent, settings_, table_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while taking the upper bound of the child array of a "
        "component: 32768 does not fit a 16-bit integer (-32768 to 32767).",
        e.what());
  }
  EXPECT_THAT(Log(), ElementsAre("A.GetSuppression", "A.GetChildren"));
}

// With 32,768 children the bound of 32,767 still fits, so each child is visited. The step from
// index 32,767 to 32,768 then raises, after the last child's record has been written.
TEST_F(TraversalTest, Exactly32768ChildrenOverflowAfterTheLast) {
  auto skipped = host_.Part("C", {0, 0, 0}, 1, 1);
  skipped->suppression = 3;
  std::vector<HostComponentPtr> children(32767, skipped);
  children.push_back(host_.Part("Last", {0, 0, 0}, 1, 1));
  auto parent = host_.Assembly("A", children);
  try {
    AccumulateComponent(parent, settings_, table_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while stepping to the next child of a component: 32768 "
        "does not fit a 16-bit integer (-32768 to 32767).",
        e.what());
  }
  // Two calls for A, one GetSuppression for each of the 32,767 skipped children and eight for the
  // measured last one.
  ASSERT_EQ(2u + 32767u + 8u, Log().size());
  EXPECT_EQ("Last.GetXform", Log().back());
  EXPECT_EQ(1, table_.Count());
}

TEST_F(TraversalTest, FullTableStopsBeforeGetXform) {
  BodyRecord filler;
  // Fills the table directly, so the log holds only the calls made for the one part that no longer
  // fits.
  for (int i = 0; i < 32750; ++i) {
    table_.GrowIfNeeded();
    table_.Write(filler);
  }
  auto part = host_.Part("P", {0, 0, 0}, 1, 1);
  try {
    AccumulateComponent(part, settings_, table_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while adding a record to the body table: the body limit "
        "of 32,750 was reached.",
        e.what());
  }
  auto expected = LeafCalls("P", "1000");
  // Drops GetXform: the body has been measured by then, but the check for room fails before the
  // transform is asked for.
  expected.pop_back();
  EXPECT_THAT(Log(), ElementsAreArray(expected));
  EXPECT_EQ(32750, table_.Count());
}

// Keeps a copy of each record, because the reference it receives is to a local variable of the
// walk and ends with that call.
class RecordingObserver : public RecordObserver {
 public:
  struct Seen {
    BodyRecord record;
    HostComponentPtr component;
    HostBodyPtr body;
  };
  void OnRecord(const BodyRecord& record, const HostComponentPtr& component,
                const HostBodyPtr& body) override {
    seen.push_back({record, component, body});
  }
  std::vector<Seen> seen;
};

TEST_F(TraversalTest, ObserverIsToldOfEachRecordWithItsOrigin) {
  auto a = host_.Part("A", {1, 0, 0}, 1, 10);
  // Element 9 is the shift along X, so A's centroid moves from 1 to 1 + 4 = 5. This shows that the
  // observer gets the transformed record.
  a->xform[9] = 4;
  auto skipped = host_.Part("S", {0, 0, 0}, 1, 1);
  skipped->suppression = kSuppressed;
  auto b = host_.Part("B", {2, 0, 0}, 2, 20);
  auto root = host_.Assembly("Root", {a, skipped, b});
  RecordingObserver observer;
  AccumulateComponent(root, settings_, table_, &observer);

  ASSERT_EQ(2u, observer.seen.size());
  // Compares pointers: the observer must get the very component that was measured, not one equal
  // to it. The skipped part between A and B yields no entry.
  EXPECT_EQ(a, observer.seen[0].component);
  EXPECT_EQ(a->body, observer.seen[0].body);
  EXPECT_EQ(5.0, observer.seen[0].record.Centroid.X);
  EXPECT_EQ(10, observer.seen[0].record.Mass);
  EXPECT_EQ(b, observer.seen[1].component);
  EXPECT_EQ(b->body, observer.seen[1].body);
  EXPECT_EQ(2, observer.seen[1].record.Volume);
  // The observer makes no host call of its own.
  EXPECT_EQ(2u + 1u + 8u + 8u, Log().size());
}

}  // namespace
}  // namespace tarvenholm
