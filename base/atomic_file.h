// Replacing a file whole, so that readers see the old contents or the new,
// never a half-written file, and nothing else that stands at the path is
// lost. Every file the program writes goes through here.
//
// The new contents go to a fresh temporary file in the folder of the file
// to be replaced, which is made durable and then moved over it in one step;
// the old file stays in place until then. A symbolic link is followed to
// its final target, which is written in its own folder, and the link is
// kept; a dangling link gets its target created. An existing target keeps
// its mode (and, where the system lets the program, its owner); a new file
// gets the default mode for new files. A folder, a device, a named pipe, a
// socket or a read-only file at the path is refused before anything is
// touched. On any failure the temporary file is removed, the target is left
// as it was, and the error (kIo) names the path, what was being done and the
// system's cause: "out.svg: cannot write the drawing: No space left on
// device."

#ifndef TARVENHOLM_BASE_ATOMIC_FILE_H_
#define TARVENHOLM_BASE_ATOMIC_FILE_H_

#include <memory>
#include <string>
#include <string_view>

namespace tarvenholm {

// One replacement in two steps, for callers that replace several files and
// want none replaced when any of them fails: Write the new contents of
// each, then Commit each. Dropping an uncommitted file removes its
// temporary file and leaves the target alone.
class AtomicFile {
 public:
  // Checks what stands at `path` and makes the temporary file. `action`
  // says what the caller is doing, for messages: "write the drawing" gives
  // "PATH: cannot write the drawing: CAUSE.". `temporary_path`, when not
  // empty, is used instead of a fresh name beside the target, so that
  // tests can make that step fail; a file already there is never removed.
  AtomicFile(const std::string& path, const std::string& action,
             const std::string& temporary_path = "");
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends `bytes` to the new contents.
  void Write(std::string_view bytes);
  // Makes the new contents durable and moves them over the target. Once
  // only; after a failure the target is as it was.
  void Commit();

  // The file that is replaced: the path, or the final target of the link
  // standing there.
  const std::string& Target() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Replaces the file at `path` with `bytes` as AtomicFile does.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::string& action);

#ifndef _WIN32
// Removes the temporary file of every AtomicFile neither committed nor
// dropped yet. Safe in a signal handler: it reads a fixed table and calls
// only unlink(2), so a program ended by a signal leaves no temporary
// behind. Temporaries beyond the table's 64 are not removed.
void RemoveUncommittedTemporaries();
#endif

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_ATOMIC_FILE_H_
