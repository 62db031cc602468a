/*
 * Runs GatherSelection against a simulated boat assembly and checks the list lines, the volumes in
 * the table and the order of the host calls. Gather does the common setup and returns all three;
 * the tests for a missing root, a failing call and an oversized count build their own session
 * because they have to disturb the host or replace the selection manager.
 */
#include "ui/selection.h"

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
using ::testing::Return;

// Three parts with distinct volumes, 2.0, 0.05 and 0.01, so a volume in the table identifies the
// part it came from. Two of them sit one level down, under Rig-1.
SimDocumentBuilder Boat() {
  SimDocumentBuilder builder("Boat");
  builder.Root(
      Assembly("Boat", {Part("Hull-1", {0, 0, 0}, 2.0),
                        Assembly("Rig-1", {Part("Mast-1", {0, 0, 5}, 0.05),
                                           Part("Boom-1", {1, 0, 2}, 0.01)})}));
  return builder;
}

struct Gathered {
  std::vector<std::string> lines;
  std::vector<double> volumes;
  std::vector<std::string> calls;
};

// Recording is off while the selection manager is fetched, so the returned calls are those made by
// GatherSelection alone.
Gathered Gather(const SimDocumentBuilder& builder) {
  SimSession s = builder.Build();
  s.host->SetRecording(false);
  HostSelectionManagerPtr sel_mgr = s.document->SelectionManager();
  s.host->SetRecording(true);
  ListBox list("lbSelItems", {});
  BodyTable table;
  GatherSelection(s.document, sel_mgr, list, TraversalSettings{}, table);
  Gathered g{list.Items(), {}, s.host->CallTexts()};
  for (int16_t i = 0; i < table.Count(); ++i)
    g.volumes.push_back(table.At(i).Volume);
  return g;
}

TEST(GatherSelectionTest, WhatIsListedAndMeasured) {
  struct Case {
    const char* name;
    SimDocumentBuilder document;
    std::vector<std::string> lines;
    std::vector<double> volumes;
  };
  // Overlapping selections are not merged: Rig-1 brings in Mast-1 (0.05) and Boom-1 (0.01), and
  // Boom-1 selected by itself adds a second 0.01. Lines follow the order of selection, so Mast-1
  // comes before Hull-1 although the assembly holds them the other way round.
  const Case kCases[] = {
      {"nothing selected", Boat(), {"Boat"}, {2.0, 0.05, 0.01}},
      {"only faces",
       Boat().SelectFace().SelectFace(),
       {"Boat"},
       {2.0, 0.05, 0.01}},
      {"two components and a face",
       Boat().Select("Mast-1").SelectFace().Select("Hull-1"),
       {"Mast-1", "Hull-1"},
       {0.05, 2.0}},
      {"a sub-assembly with its own part",
       Boat().Select("Rig-1").Select("Boom-1"),
       {"Rig-1", "Boom-1"},
       {0.05, 0.01, 0.01}},
      {"a component entry without an object",
       Boat().SelectNothing(),
       {"Boat"},
       {2.0, 0.05, 0.01}},
      {"an empty entry before a component",
       Boat().SelectNothing().Select("Boom-1"),
       {"Boom-1"},
       {0.01}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Gathered g = Gather(c.document);
    EXPECT_EQ(c.lines, g.lines);
    EXPECT_EQ(c.volumes, g.volumes);
  }
}

TEST(GatherSelectionTest, ReadsEachEntryBeforeItsTypeAndListsBeforeWalking) {
  Gathered g = Gather(Boat().SelectFace().Select("Hull-1"));
  // Checked first, because the range of seven calls below would run past the end of a shorter
  // list.
  ASSERT_LE(7u, g.calls.size());
  EXPECT_THAT(std::vector<std::string>(g.calls.begin(), g.calls.begin() + 7),
              ElementsAre("SelectionManager of Boat.GetSelectedObjectCount()",
                          "SelectionManager of Boat.GetSelectedObject2(1)",
                          "SelectionManager of Boat.GetSelectedObjectType(1)",
                          "SelectionManager of Boat.GetSelectedObject2(2)",
                          "SelectionManager of Boat.GetSelectedObjectType(2)",
                          "Hull-1.Name2()", "Hull-1.GetSuppression()"));
  // A component was found, so the fallback that reads the title must not run.
  EXPECT_THAT(g.calls, ::testing::Not(::testing::Contains("Boat.GetTitle()")));
}

TEST(GatherSelectionTest, MissingRootListsTheTitleAndWalksNothing) {
  SimSession s = Boat().Build();
  s.host->ReturnNothing("GetRootComponent");
  ListBox list("lbSelItems", {});
  BodyTable table;
  GatherSelection(s.document, s.document->SelectionManager(), list,
                  TraversalSettings{}, table);
  EXPECT_THAT(list.Items(), ElementsAre("Boat"));
  EXPECT_EQ(0, table.Count());
  // No component was asked for its state, which shows that no walk was begun.
  EXPECT_TRUE(s.host->CallTexts("GetSuppression").empty());
}

TEST(GatherSelectionTest, FailureKeepsTheLinesAndRecordsSoFar) {
  SimSession s = Boat().Select("Hull-1").Select("Mast-1").Build();
  // The first GetXform call serves Hull-1 and the second Mast-1. Mast-1 is therefore already
  // listed when its walk fails, which gives two lines but one record.
  s.host->FailCall("GetXform", 2);
  ListBox list("lbSelItems", {});
  BodyTable table;
  EXPECT_THROW(GatherSelection(s.document, s.document->SelectionManager(), list,
                               TraversalSettings{}, table),
               Error);
  EXPECT_THAT(list.Items(), ElementsAre("Hull-1", "Mast-1"));
  EXPECT_EQ(1, table.Count());
}

class MockSelectionManager : public HostSelectionManager {
 public:
  MOCK_METHOD(int32_t, GetSelectedObjectCount, (), (override));
  MOCK_METHOD(HostObjectPtr, GetSelectedObject2, (int16_t&), (override));
  MOCK_METHOD(int32_t, GetSelectedObjectType, (int16_t&), (override));
  MOCK_METHOD(HostObjectPtr, GetSelectedObject3, (int16_t), (override));
};

TEST(GatherSelectionTest, CountAboveTheIndexRangeOverflowsBeforeAnyEntry) {
  // A strict mock fails the test on a call without an expectation, so reading even one entry would
  // be noticed.
  auto sel_mgr =
      std::make_shared<::testing::StrictMock<MockSelectionManager>>();
  // 32768 is one more than the largest 16-bit index, 32767.
  EXPECT_CALL(*sel_mgr, GetSelectedObjectCount()).WillOnce(Return(32768));
  SimSession s = Boat().Build();
  ListBox list("lbSelItems", {});
  BodyTable table;
  try {
    GatherSelection(s.document, sel_mgr, list, TraversalSettings{}, table);
    FAIL() << "the count was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while counting the selected entries: 32768 does not fit a "
        "16-bit integer (-32768 to 32767).",
        e.what());
  }
  EXPECT_TRUE(list.Items().empty());
  // The document was not asked for its title either: the overflow leaves the function before the
  // fallback.
  EXPECT_TRUE(s.host->CallTexts().empty());
}

}  // namespace
}  // namespace tarvenholm
