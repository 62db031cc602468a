/*
 * Checks, against real files in a scratch folder, that replacing a file is all or nothing, both
 * through the one-call WriteFileAtomically and through an AtomicFile written in pieces and then
 * committed. The tests compare the target's bytes, and all but the last also list the folder, so a
 * leftover temporary file fails them as surely as wrong contents. Errors are compared by message
 * text, since the message must name the path, the action and the cause.
 */
#include "base/atomic_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/testing/scratch_files.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ScratchFilesTest {
 protected:
  // The message writing `bytes` to `path` raised, or "no error".
  static std::string WriteError(const std::string& path,
                                const std::string& bytes) {
    try {
      WriteFileAtomically(path, bytes, "write the drawing");
    } catch (const Error& e) {
      // A non-fatal EXPECT is needed here: the ASSERT macros return without a value, which a
      // function returning a string cannot do.
      EXPECT_EQ(ErrorKind::kIo, e.kind());
      return e.what();
    }
    return "no error";
  }
};

TEST_F(AtomicFileTest, CreatesAndReplacesLeavingOnlyTheFile) {
  const std::string path = Path("out.svg");
  WriteFileAtomically(path, "first", "write the drawing");
  EXPECT_EQ("first", Read(path));
  // The explicit length of 11 (6 + 1 + 4) carries the embedded NUL and what follows it; built from
  // the literal alone, the string would stop at "second".
  WriteFileAtomically(path, std::string("second\0line", 11),
                      "write the drawing");
  EXPECT_EQ(std::string("second\0line", 11), Read(path));
  WriteFileAtomically(path, "", "write the drawing");
  EXPECT_EQ("", Read(path));
  EXPECT_EQ(std::vector<std::string>{"out.svg"}, Entries());
}

TEST_F(AtomicFileTest, RefusesAFolderOrAReadOnlyFileAndTouchesNothing) {
  fs::create_directory(dir_ / "folder");
  const std::string read_only = Write("locked.json", "kept");
  // The permissions change only after Write has filled the file; the fixture restores them before
  // it removes the folder.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read |
                                 fs::perms::others_read);
  struct Case {
    std::string path;
    std::string cause;
  };
  const Case kCases[] = {
      {Path("folder"), "it is a folder, not a regular file"},
      {read_only, "it is read-only"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.path + ": cannot write the drawing: " + c.cause + ".",
              WriteError(c.path, "new"));
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_EQ("kept", Read(read_only));
  EXPECT_EQ((std::vector<std::string>{"folder", "locked.json"}), Entries());
}

TEST_F(AtomicFileTest, MissingFolderNamesItAndLeavesNothing) {
  const std::string path = Path("missing/out.svg");
  const std::string message = WriteError(path, "x");
  // Only the start of the message is fixed. The system's own text follows the last colon and is
  // left uncompared.
  EXPECT_EQ(0u, message.find(path +
                             ": cannot write the drawing: cannot "
                             "create a file in " +
                             Path("missing") + ": "))
      << message;
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AtomicFileTest, UncommittedFileLeavesTheTargetAsItWas) {
  const std::string path = Write("out.svg", "old");
  {
    // Leaving this scope without Commit makes the destructor discard the temporary file.
    AtomicFile file(path, "write the drawing");
    file.Write("new ");
    file.Write("contents");
    EXPECT_EQ("old", Read(path));
    // The two entries are the target and the temporary file, which stands beside it until Commit.
    EXPECT_EQ(2u, Entries().size());
  }
  EXPECT_EQ("old", Read(path));
  EXPECT_EQ(std::vector<std::string>{"out.svg"}, Entries());

  AtomicFile file(path, "write the drawing");
  file.Write("new ");
  file.Write("contents");
  file.Commit();
  EXPECT_EQ("new contents", Read(path));
  EXPECT_EQ(std::vector<std::string>{"out.svg"}, Entries());
}

TEST_F(AtomicFileTest, TemporaryPathInTheWayIsNeverRemoved) {
  const std::string path = Write("settings.ini", "old");
  const std::string temporary = Write("settings.ini.new", "someone else's");
  try {
    // With the temporary path given, a name already taken is an error at once, with no retry under
    // another name.
    AtomicFile file(path, "write the settings file", temporary);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    EXPECT_EQ(0u, std::string(e.what()).find(
                      path +
                      ": cannot write the settings file: cannot "
                      "create a file in " +
                      dir_.string() + ": "))
        << e.what();
  }
  EXPECT_EQ("old", Read(path));
  // The temporary file is deleted on failure only once this object has created it, so the one
  // already there survives.
  EXPECT_EQ("someone else's", Read(temporary));
}

}  // namespace
}  // namespace tarvenholm
