/*
 * Reads and writes settings as lines of an INI text. Both operations start from ReadIni, which
 * splits the file into lines and remembers its line end and byte-order mark; nothing is cached
 * between calls. GetSetting scans those lines for the first match, while SaveSetting edits one
 * line or inserts new ones, joins the text again and hands it to AtomicFile. Names are checked
 * before the file is touched, so that whatever is written can be found again by the same scan.
 */
#include "addin/ini_settings_store.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/error.h"

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// The file's text split into lines, with the line end it used.
struct IniText {
  std::vector<std::string> lines;
  std::string line_end = "\n";
  // A UTF-8 byte-order mark that an editor put before the first line; kept
  // when the file is written again.
  std::string byte_order_mark;
};

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

[[noreturn]] void RaiseIo(const std::string& doing, const std::string& path,
                          const std::string& cause) {
  throw Error(ErrorKind::kIo,
              "Cannot " + doing + " \"" + path + "\": " + cause + ".");
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Compares byte by byte; the cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes of UTF-8 text can be.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Blank lines count as comments too, which lets callers look at trimmed[0] once this has returned
// false.
bool IsComment(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#';
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  // The size test rejects a lone "[" or "]", for which the substr length below would wrap around.
  // "[]" passes and gives an empty name.
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
    return std::nullopt;
  return Trim(trimmed.substr(1, trimmed.size() - 2));
}

// The key of a "key=value" line, or nothing for any other line.
std::optional<std::string> KeyName(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (IsComment(trimmed) || trimmed[0] == '[') return std::nullopt;
  // The first '=' ends the key, so "a=b=c" has the key "a"; GetSetting cuts the value at the same
  // place.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

// Reads the file; a missing one gives no lines.
IniText ReadIni(const std::string& path) {
  IniText ini;
  std::error_code ec;
  // This has to come before fopen, which on Linux opens a folder for reading and fails only at the
  // first read, with a less helpful cause.
  if (fs::is_directory(path, ec))
    RaiseIo("read the settings file", path, "a folder stands at its path");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // ENOTDIR means that a parent in the path is a regular file: there is nothing to read, and
    // SaveSetting reports the problem when it creates the folder.
    if (errno == ENOENT || errno == ENOTDIR) return ini;
    RaiseIo("read the settings file", path, std::strerror(errno));
  }
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) RaiseIo("read the settings file", path, std::strerror(error));

  if (text.compare(0, 3, kUtf8ByteOrderMark) == 0) {
    ini.byte_order_mark = kUtf8ByteOrderMark;
    text.erase(0, 3);
  }
  // The first line break decides the line end for the whole file when it is written again.
  const size_t first_break = text.find('\n');
  if (first_break != std::string::npos && first_break > 0 &&
      text[first_break - 1] == '\r')
    ini.line_end = "\r\n";
  size_t start = 0;
  // A final line break adds no empty line: "a\nb\n" has length 4, start goes 0, 2, 4, and the loop
  // ends with two lines.
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(line);
    start = stop + 1;
  }
  return ini;
}

void CheckName(const std::string& what, const std::string& name,
               const char* forbidden) {
  // Readers trim names, so one with outer blanks would never match again. The leading characters
  // matter only for keys: KeyName skips such lines, whereas a section name stands behind its
  // bracket.
  if (Trim(name) != name || name.empty() ||
      name.find_first_of(forbidden) != std::string::npos ||
      (what == "key" && (name[0] == ';' || name[0] == '#' || name[0] == '['))) {
    throw Error(ErrorKind::kBadInput, "Cannot store the settings " + what +
                                          " \"" + name + "\" in an INI file.");
  }
}

}  // namespace

std::string IniSettingsStore::DefaultPath(const std::string& app) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path folder;
  // An empty value gives an empty path, which is not absolute, so this one test covers both empty
  // and relative values.
  if (config != nullptr && fs::path(config).is_absolute()) {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      throw Error(ErrorKind::kIo,
                  "Cannot find the settings folder: neither XDG_CONFIG_HOME "
                  "nor HOME is set.");
    }
    folder = fs::path(home) / ".config";
  }
  return (folder / app / "settings.ini").string();
}

std::string IniSettingsStore::PathFor(const std::string& app) const {
  return path_.empty() ? DefaultPath(app) : path_;
}

std::optional<std::string> IniSettingsStore::GetSetting(
    const std::string& app, const std::string& section,
    const std::string& key) {
  const IniText ini = ReadIni(PathFor(app));
  bool in_section = false;
  for (const std::string& line : ini.lines) {
    if (const auto name = SectionName(line)) {
      // Set anew at each section line, so a section that appears twice is searched in both places.
      in_section = SameName(*name, section);
    } else if (in_section) {
      const auto line_key = KeyName(line);
      // The value is returned untrimmed: "Units = 0" yields " 0".
      if (line_key && SameName(*line_key, key))
        return line.substr(line.find('=') + 1);
    }
  }
  return std::nullopt;
}

void IniSettingsStore::SaveSetting(const std::string& app,
                                   const std::string& section,
                                   const std::string& key,
                                   const std::string& value) {
  // All checks come before the file is read or any folder is created, so a refused call leaves the
  // disk unchanged.
  CheckName("section", section, "[]\r\n");
  CheckName("key", key, "=\r\n");
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw Error(ErrorKind::kBadInput,
                "Cannot store a settings value with a line break in an INI "
                "file.");
  }
  const std::string path = PathFor(app);
  IniText ini = ReadIni(path);

  // Replace the key's first line in the section; else add it after the
  // section's last entry; else add the section at the end.
  bool in_section = false;
  bool done = false;
  // Index at which a new key line would go; npos until the section has been seen.
  size_t insert_at = std::string::npos;
  for (size_t i = 0; i < ini.lines.size() && !done; ++i) {
    const std::string& line = ini.lines[i];
    if (const auto name = SectionName(line)) {
      in_section = SameName(*name, section);
      if (in_section && insert_at == std::string::npos) insert_at = i + 1;
    } else if (in_section) {
      const auto line_key = KeyName(line);
      if (line_key && SameName(*line_key, key)) {
        // The key keeps the spelling it has in the file, but indentation and blanks around '=' are
        // dropped.
        ini.lines[i] = *line_key + "=" + value;
        // Comments and blank lines do not move the insertion point, so a new key lands above those
        // that trail the section.
        done = true;
      } else if (!IsComment(Trim(line)) && insert_at != std::string::npos &&
                 insert_at <= i) {
        insert_at = i + 1;
      }
    }
  }
  if (!done) {
    if (insert_at != std::string::npos) {
      ini.lines.insert(ini.lines.begin() + static_cast<long>(insert_at),
                       key + "=" + value);
    } else {
      // Puts a blank line between the new section and the text before it, unless one is there or
      // the file is empty.
      if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
        ini.lines.push_back("");
      ini.lines.push_back("[" + section + "]");
      ini.lines.push_back(key + "=" + value);
    }
  }

  std::string text = ini.byte_order_mark;
  // The last line gets a line end too, even if the file had none there.
  for (const std::string& line : ini.lines) text += line + ini.line_end;

  const fs::path folder = fs::path(path).parent_path();
  // A bare file name has no parent folder, and there is nothing to create.
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      RaiseIo("create the settings folder", folder.string(), ec.message());
  }
  // The text is complete by now, so an error raised earlier leaves the existing file alone.
  AtomicFile file(path, "write the settings file", temporary_path_);
  file.Write(text);
  file.Commit();
}

}  // namespace tarvenholm
