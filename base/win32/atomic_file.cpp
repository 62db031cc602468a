// The Windows side of AtomicFile: the temporary file made with CREATE_NEW,
// flushed, then ReplaceFileW over an existing target (which keeps its
// attributes and security) or MoveFileExW for a new one. The target is
// never deleted first.

#include "base/atomic_file.h"

#include <random>
#include <vector>

#include "base/error.h"
#include "base/win32/system_error.h"
#include "base/win32/text_conversion.h"
#include "base/win32/unique_handle.h"
#include "base/win32/windows_api.h"

namespace tarvenholm {

namespace {

std::wstring Folder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L"";
  return path.substr(0, slash);
}

// The system's message without its final full stop, for the middle of a
// sentence.
std::string Cause(DWORD code) {
  std::string text = SystemMessage(code);
  while (!text.empty() && (text.back() == '.' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

struct AtomicFile::State {
  std::string path;
  std::string action;
  std::string target;
  std::wstring wide_target;
  std::wstring temporary;
  UniqueFileHandle file;
  bool owns_temporary = false;
  bool existed = false;
  bool committed = false;

  void Discard() {
    file.Reset();
    if (owns_temporary) DeleteFileW(temporary.c_str());
    owns_temporary = false;
  }

  [[noreturn]] void Fail(const std::string& cause) {
    Discard();
    throw Error(ErrorKind::kIo,
                path + ": cannot " + action + ": " + cause + ".");
  }

  [[noreturn]] void FailWith(DWORD code) { Fail(Cause(code)); }

  std::string Subject() const {
    return target == path ? std::string("it") : "its target " + target;
  }

  // A symbolic link (a reparse point) is replaced through its final
  // target; anything else is written where it stands.
  void FindTarget(DWORD attributes) {
    wide_target = Utf8ToWide(path);
    target = path;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return;
    const UniqueFileHandle linked(CreateFileW(
        wide_target.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!linked) return;  // dangling: the link's own name is written
    std::vector<wchar_t> final_path(32768);
    const DWORD length = GetFinalPathNameByHandleW(
        linked.Get(), final_path.data(), static_cast<DWORD>(final_path.size()),
        FILE_NAME_NORMALIZED);
    if (length == 0 || length >= final_path.size()) return;
    wide_target.assign(final_path.data(), length);
    target = WideToUtf8(wide_target);
  }

  // Refuses what a regular file may not replace; true when a file is there.
  bool CheckTarget() {
    const DWORD attributes = GetFileAttributesW(wide_target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD code = GetLastError();
      // A missing folder too: making the temporary file there names it.
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return false;
      FailWith(code);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      Fail(Subject() + " is a folder, not a regular file");
    const UniqueFileHandle probe(
        CreateFileW(wide_target.c_str(), 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
    if (probe) {
      const DWORD type = GetFileType(probe.Get());
      if (type == FILE_TYPE_CHAR)
        Fail(Subject() + " is a device, not a regular file");
      if (type == FILE_TYPE_PIPE)
        Fail(Subject() + " is a named pipe, not a regular file");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) Fail(Subject() + " is read-only");
    return true;
  }

  void MakeTemporary(const std::string& fixed) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      if (fixed.empty()) {
        wchar_t suffix[32];
        swprintf(suffix, ARRAYSIZE(suffix), L".%08x.writing",
                 static_cast<unsigned>(random()));
        temporary = wide_target + suffix;
      } else {
        temporary = Utf8ToWide(fixed);
      }
      file.Reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) break;
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS && fixed.empty() && attempt < 100) continue;
      const std::wstring folder = Folder(temporary);
      Fail("cannot create a file in " +
           (folder.empty() ? std::string("the working folder")
                           : WideToUtf8(folder)) +
           ": " + Cause(code));
    }
    owns_temporary = true;
  }
};

AtomicFile::AtomicFile(const std::string& path, const std::string& action,
                       const std::string& temporary_path)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = path;
  s.action = action;
  if (path.empty()) s.Fail("no file name was given");
  const std::wstring wide = Utf8ToWide(path);
  s.FindTarget(GetFileAttributesW(wide.c_str()));
  s.existed = s.CheckTarget();
  s.MakeTemporary(temporary_path);
}

AtomicFile::~AtomicFile() {
  if (state_ && !state_->committed) state_->Discard();
}

void AtomicFile::Write(std::string_view bytes) {
  State& s = *state_;
  if (!s.file) s.Fail("the file is no longer open");
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(
        bytes.size() < 0x40000000u ? bytes.size() : 0x40000000u);
    DWORD written = 0;
    if (!WriteFile(s.file.Get(), bytes.data(), chunk, &written, nullptr))
      s.FailWith(GetLastError());
    bytes.remove_prefix(written);
  }
}

void AtomicFile::Commit() {
  State& s = *state_;
  if (!s.file) s.Fail("the file is no longer open");
  if (!FlushFileBuffers(s.file.Get())) s.FailWith(GetLastError());
  if (!CloseHandle(s.file.Release())) s.FailWith(GetLastError());
  bool replaced = false;
  if (s.existed) {
    replaced =
        ReplaceFileW(s.wide_target.c_str(), s.temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    // The target went away since it was checked: the move below puts the
    // new file there.
    if (!replaced && GetLastError() != ERROR_FILE_NOT_FOUND)
      s.FailWith(GetLastError());
  }
  if (!replaced &&
      !MoveFileExW(s.temporary.c_str(), s.wide_target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    s.FailWith(GetLastError());
  }
  s.owns_temporary = false;
  s.committed = true;
}

const std::string& AtomicFile::Target() const { return state_->target; }

}  // namespace tarvenholm
