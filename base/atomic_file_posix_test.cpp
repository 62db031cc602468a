// What a file replacement meets on a POSIX system: links, devices, named
// pipes, sockets, modes, folders it may not write and writes that fail half
// way.

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/testing/scratch_files.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

namespace fs = std::filesystem;

// Runs file replacement against a real POSIX file system inside the scratch folder that the base
// fixture makes for each test. The tests set up targets, call WriteFileAtomically or AtomicFile,
// then compare the error text, the bytes, the mode and the folder listing, since a leftover
// temporary would appear there as an extra name. Some tests change state of the whole process,
// namely the umask, the file-size limit and a signal's handling, and put it back before they end.
class AtomicFilePosixTest : public ScratchFilesTest {
 protected:
  // Turns the outcome into text, so one comparison covers both failure and unexpected success: a
  // write that goes through yields "no error", which matches no expected message. Only Error is
  // caught; another exception type escapes and fails the test.
  static std::string WriteError(const std::string& path,
                                const std::string& bytes) {
    try {
      WriteFileAtomically(path, bytes, "write the drawing");
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kIo, e.kind());
      return e.what();
    }
    return "no error";
  }
  // stat follows links, so this is the mode of the file at the end. The mask drops the file-type
  // bits and keeps the permission, set-id and sticky bits.
  static mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(0, ::stat(path.c_str(), &status));
    return status.st_mode & 07777;
  }
};

TEST_F(AtomicFilePosixTest, WritesThroughLinksToTheirTargets) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "links");
  const std::string target = Write("data/model.json", "old");
  // Relative links are read from their own folder; a chain is followed to
  // its end; a dangling link gets its target made.
  fs::create_symlink("../data/model.json", dir_ / "links/relative");
  fs::create_symlink(target, dir_ / "links/absolute");
  fs::create_symlink("relative", dir_ / "links/chain");
  fs::create_symlink("../data/new.json", dir_ / "links/dangling");
  struct Case {
    const char* link;
    const char* target;
  };
  const Case kCases[] = {
      {"links/relative", "data/model.json"},
      {"links/absolute", "data/model.json"},
      {"links/chain", "data/model.json"},
      {"links/dangling", "data/new.json"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.link);
    // Three of the links end at model.json, so each pass writes its own text; bytes left by the
    // previous pass could not satisfy the check.
    const std::string text = std::string("through ") + c.link;
    WriteFileAtomically(Path(c.link), text, "save the assembly file");
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    EXPECT_EQ(text, Read(Path(c.target)));
  }
  // Exactly one file per target: new.json was made through the dangling link, and no temporary
  // stayed behind in either folder.
  EXPECT_EQ((std::vector<std::string>{"model.json", "new.json"}),
            Entries("data"));
  EXPECT_EQ(
      (std::vector<std::string>{"absolute", "chain", "dangling", "relative"}),
      Entries("links"));
}

TEST_F(AtomicFilePosixTest, RefusesWhatIsNoRegularFileAndTouchesNothing) {
  ASSERT_EQ(0, ::mkfifo(Path("pipe").c_str(), 0644));
  const std::string socket_path = Path("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strcpy also copies the terminating null, so the length must be strictly less than the fixed
  // array's size.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address),
                      sizeof address));
  fs::create_symlink("/dev/null", dir_ / "to-null");
  // A link to a link: the expected message names the end of the chain, /dev/null, and not to-null
  // in between.
  fs::create_symlink("to-null", dir_ / "to-link");
  // Each of the two links points at the other, so following them never reaches a file and the
  // system reports ELOOP.
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  // Read-only for everyone: refused even for root, who could write it.
  const std::string locked = Write("locked.svg", "kept");
  ::chmod(locked.c_str(), 0444);
  struct Case {
    std::string path;
    std::string cause;
  };
  const Case kCases[] = {
      {"/dev/null", "it is a device, not a regular file"},
      {Path("pipe"), "it is a named pipe (FIFO), not a regular file"},
      {socket_path, "it is a socket, not a regular file"},
      {Path("to-null"), "its target /dev/null is a device, not a regular file"},
      {Path("to-link"), "its target /dev/null is a device, not a regular file"},
      {locked, "it is read-only"},
      {Path("loop-a"), std::strerror(ELOOP)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    // The message starts with the path as the caller gave it, even where the cause names a
    // different target.
    EXPECT_EQ(c.path + ": cannot write the drawing: " + c.cause + ".",
              WriteError(c.path, "new"));
  }
  ::close(listener);
  struct stat null_status;
  ASSERT_EQ(0, ::stat("/dev/null", &null_status));
  // A rename over the path would have left a regular file here; it must still be a character
  // device.
  EXPECT_TRUE(S_ISCHR(null_status.st_mode));
  EXPECT_EQ("kept", Read(locked));
  EXPECT_EQ(0444u, ModeOf(locked));
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_TRUE(fs::is_socket(dir_ / "socket"));
  EXPECT_EQ((std::vector<std::string>{"locked.svg", "loop-a", "loop-b", "pipe",
                                      "socket", "to-link", "to-null"}),
            Entries());
}

TEST_F(AtomicFilePosixTest, KeepsTheModeOfTheFileItReplaces) {
  // The umask belongs to the process, so the old one is kept for the end of the test. Under 022 a
  // new file asked for with 0666 gets 0644.
  const mode_t old_mask = ::umask(022);
  const std::string fresh = Path("fresh.svg");
  WriteFileAtomically(fresh, "new", "write the drawing");
  EXPECT_EQ(0644u, ModeOf(fresh));
  ::umask(077);
  // Under mask 077 a plain creation would cut 0640 to 0600 and 0755 to 0700, so a match shows the
  // old mode was carried over. Each mode keeps the owner's write bit, which lets the next pass
  // rewrite the same file.
  for (mode_t mode : {0600, 0640, 0755, 0664}) {
    SCOPED_TRACE(mode);
    const std::string path = Write("kept.svg", "old");
    ::chmod(path.c_str(), mode);
    WriteFileAtomically(path, "new", "write the drawing");
    EXPECT_EQ("new", Read(path));
    EXPECT_EQ(mode, ModeOf(path));
  }
  ::umask(old_mask);
}

TEST_F(AtomicFilePosixTest, WriteFailingHalfWayLeavesTheOldFileAlone) {
  // A file-size limit makes write(2) stop part way, as a full disk does.
  const std::string path = Write("out.json", "the old contents");
  rlimit old_limit;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old_limit));
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return EFBIG
  // instead.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Of the 10000 bytes at most 4096 fit. Only the soft limit is lowered, because an unprivileged
  // process could not raise the hard one again.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  // The message is kept and compared after the limit is restored, since the limit covers every
  // file this process writes, test output included.
  const std::string message = WriteError(path, std::string(10000, 'x'));
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &old_limit));
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(path + ": cannot write the drawing: " + std::strerror(EFBIG) + ".",
            message);
  EXPECT_EQ("the old contents", Read(path));
  EXPECT_EQ(std::vector<std::string>{"out.json"}, Entries());
}

TEST_F(AtomicFilePosixTest, UncommittedTemporariesAreRemovedOnRequest) {
  // What a signal handler does: the temporary of a file being written goes,
  // a committed or dropped one was gone already, and a file that stood at
  // a fixed temporary's place first is never touched.
  const std::string old_path = Write("old.json", "the old contents");
  const std::string foreign = Write("foreign.tmp", "someone else's");
  AtomicFile pending(old_path, "write the file");
  pending.Write("new");
  {
    // The inner block destroys this object before the removal below, so its committed file must
    // survive both.
    AtomicFile done(Path("done.json"), "write the file");
    done.Write("done");
    done.Commit();
  }
  // The third argument fixes the temporary's name, and a file already stands there, so
  // construction itself must throw.
  EXPECT_THROW(AtomicFile(Path("x.json"), "write the file", foreign), Error);
  ASSERT_EQ(4u, Entries().size());  // old, done, foreign and the temporary

  RemoveUncommittedTemporaries();
  EXPECT_EQ((std::vector<std::string>{"done.json", "foreign.tmp", "old.json"}),
            Entries());
  EXPECT_EQ("the old contents", Read(old_path));
  EXPECT_EQ("someone else's", Read(foreign));
  // The file being written fails cleanly afterwards; nothing is left.
  EXPECT_THROW(pending.Commit(), Error);
  EXPECT_EQ("the old contents", Read(old_path));
}

TEST_F(AtomicFilePosixTest, FolderWithoutWritePermissionIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  fs::create_directory(dir_ / "shut");
  // Written before the folder is shut. The file itself stays writable; what fails is creating the
  // temporary beside it, hence a message that names the folder too.
  const std::string path = Write("shut/out.svg", "old");
  ::chmod(Path("shut").c_str(), 0555);
  EXPECT_EQ(path + ": cannot write the drawing: cannot create a file in " +
                Path("shut") + ": " + std::strerror(EACCES) + ".",
            WriteError(path, "new"));
  // Mode 0555 still allows entering and listing the folder, so both checks work without restoring
  // its write permission.
  EXPECT_EQ("old", Read(path));
  EXPECT_EQ(std::vector<std::string>{"out.svg"}, Entries("shut"));
}

}  // namespace
}  // namespace tarvenholm
