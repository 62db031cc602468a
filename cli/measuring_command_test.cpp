/*
 * Checks which notes GroupedNotes takes as alike and where the line counting the rest appears.
 * Each case pairs note texts with the exact lines expected, and one loop runs them all.
 */
#include "cli/measuring_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvenholm {
namespace {

// The kind and the middle field are the same for every note, because grouping looks at the text
// alone.
std::vector<Note> NotesOf(const std::vector<std::string>& texts) {
  std::vector<Note> notes;
  for (const std::string& text : texts)
    notes.push_back(Note{NoteKind::kInput, "", text});
  return notes;
}

// The cases cover both sides of the threshold of three. In the first, four of five notes share a
// shape, so the lines are F1's note, "3 more like this." and then the note on inches, although
// that one came second. The name with an escaped quote checks that the backslash does not end the
// quotation early. The case of other words has two notes of one shape, too few to group.
TEST(GroupedNotesTest, ShowsTheFirstOfThreeOrMoreAlikeAndCountsTheRest) {
  struct Case {
    const char* what;
    std::vector<std::string> notes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"one STEP file's components, each without a body, among others",
       {"a.stp: component \"F1\" has no solid and no surface; it is read as "
        "a component without a body.",
        "a.stp: the file's units are inches.",
        "a.stp: component \"F2\" has no solid and no surface; it is read as "
        "a component without a body.",
        "a.stp: component \"F\\\"3\" has no solid and no surface; it is read "
        "as a component without a body.",
        "a.stp: component \"F4\" has no solid and no surface; it is read as "
        "a component without a body."},
       {"a.stp: component \"F1\" has no solid and no surface; it is read as "
        "a component without a body.",
        "3 more like this.", "a.stp: the file's units are inches."}},
      {"numbers differ",
       {"solid 1 of 'A' is open.", "solid 22 of 'B' is open.",
        "solid 3 of 'C' is open."},
       {"solid 1 of 'A' is open.", "2 more like this."}},
      {"two alike are both shown",
       {"component \"A\" has no body.", "component \"B\" has no body."},
       {"component \"A\" has no body.", "component \"B\" has no body."}},
      {"other words are other notes",
       {"component \"A\" has no body.", "component \"B\" has no solid.",
        "component \"C\" has no body.", "component \"D\" has no surface."},
       {"component \"A\" has no body.", "component \"B\" has no solid.",
        "component \"C\" has no body.", "component \"D\" has no surface."}},
      // An apostrophe in a word quotes nothing: the words after it still
      // tell these apart.
      {"apostrophes",
       {"the file's units are inches.", "the file's parts are one.",
        "the file's name is long."},
       {"the file's units are inches.", "the file's parts are one.",
        "the file's name is long."}},
  };
  // The trace names the failing case, and EXPECT_EQ lets the remaining ones run.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, GroupedNotes(NotesOf(c.notes)));
  }
}

}  // namespace
}  // namespace tarvenholm
