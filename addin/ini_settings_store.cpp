/*
 * Keeps settings in an INI file that people may also edit by hand. Both reading and saving go
 * through ReadIni, which turns the file into UTF-8 lines and remembers its encoding, byte-order
 * mark and line end. GetSetting scans those lines; SaveSetting changes or adds one line and writes
 * the whole text back in the same form, so comments and unknown lines survive. Nothing is cached
 * between calls, so each call works on what the file holds at that moment.
 */
#include "addin/ini_settings_store.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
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

// How the file's text is stored. Notepad saves INI files as UTF-16 with a
// byte-order mark ("Unicode"), as the Windows profile functions read them.
enum class Encoding { kUtf8, kUtf16Le, kUtf16Be };

// The file's text split into lines, with the line end it used.
struct IniText {
  std::vector<std::string> lines;  // UTF-8 whatever the file's encoding
  std::string line_end = "\n";
  // A UTF-8 byte-order mark that an editor put before the first line; kept
  // when the file is written again, as its encoding is.
  std::string byte_order_mark;
  Encoding encoding = Encoding::kUtf8;
};

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Picks the shortest form that holds the code point and fills it from the top bits down: U+20AC
// takes three bytes, E2 82 AC. Surrogates have to be combined or replaced by the caller.
void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 bytes after the byte-order mark as UTF-8; an unpaired surrogate
// or an odd last byte becomes U+FFFD.
std::string Utf8OfUtf16(const std::string& bytes, bool little_endian) {
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<uint32_t>(little_endian ? a | (b << 8) : (a << 8) | b);
  };
  std::string out;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    // The bound i + 3 makes sure that the second unit is complete before it is read.
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() &&
        unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      // Each half carries ten bits. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      // Only this unit is replaced; the one after it is read on its own in the next round.
      code = 0xFFFD;
    }
    AppendUtf8(code, out);
  }
  if (i < bytes.size()) AppendUtf8(0xFFFD, out);
  return out;
}

// UTF-8 text as UTF-16 bytes with a byte-order mark; a byte that is not
// UTF-8 becomes U+FFFD.
std::string Utf16OfUtf8(const std::string& text, bool little_endian) {
  std::string out;
  auto put = [&](uint32_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += little_endian ? low : high;
    out += little_endian ? high : low;
  };
  // Written in the file's byte order, this comes out as FF FE or FE FF, the marks ReadIni looks
  // for.
  put(0xFEFF);
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the sequence; 0 marks a continuation byte that has no lead
    // before it.
    const int length = lead < 0x80    ? 1
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 0;
    uint32_t code = 0xFFFD;
    // A bad or cut-off sequence advances by one byte, so reading picks up again at the next one.
    // E2 82 at the end of the text becomes two U+FFFD.
    int used = 1;
    if (length == 1) {
      code = lead;
    } else if (length > 1 && i + length <= text.size()) {
      // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
      // four.
      code = lead & (0xFF >> (length + 1));
      bool ok = true;
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        ok = ok && (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      if (ok) {
        used = length;
      } else {
        code = 0xFFFD;
      }
    }
    i += used;
    if (code >= 0x10000) {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

// `doing` follows "Cannot" and `cause` comes without a full stop, as in: Cannot read the settings
// file "a.ini": Permission denied.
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

// Compares names without regard to case, one byte at a time. The casts are needed because tolower
// is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Blank lines count as comments, so SaveSetting does not place a new entry after the blank lines
// that close a section.
bool IsComment(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#';
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  // The size test comes first because front() and back() are undefined on an empty string. "[
  // Startup ]" gives "Startup", while "[Startup] ; note" is no section line.
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']')
    return std::nullopt;
  return Trim(trimmed.substr(1, trimmed.size() - 2));
}

// The key of a "key=value" line, or nothing for any other line.
std::optional<std::string> KeyName(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (IsComment(trimmed) || trimmed[0] == '[') return std::nullopt;
  // The first '=' ends the key, the same one GetSetting cuts at: "a=b=c" has the key "a" and the
  // value "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

// Reads the file; a missing one gives no lines.
IniText ReadIni(const std::string& path) {
  IniText ini;
  std::error_code ec;
  // On Linux fopen can open a folder for reading and only the read fails; this check gives a
  // clearer message.
  if (fs::is_directory(path, ec))
    RaiseIo("read the settings file", path, "a folder stands at its path");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // ENOTDIR means that a part of the path is a file, so the settings file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return ini;
    RaiseIo("read the settings file", path, std::strerror(errno));
  }
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  // fread returns 0 both at the end and on an error; ferror tells them apart. errno is saved
  // before fclose, which may change it.
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) RaiseIo("read the settings file", path, std::strerror(error));

  if (text.compare(0, 3, kUtf8ByteOrderMark) == 0) {
    ini.byte_order_mark = kUtf8ByteOrderMark;
    text.erase(0, 3);
  } else if (text.compare(0, 2, "\xFF\xFE") == 0) {
    ini.encoding = Encoding::kUtf16Le;
    text = Utf8OfUtf16(text.substr(2), true);
  } else if (text.compare(0, 2, "\xFE\xFF") == 0) {
    ini.encoding = Encoding::kUtf16Be;
    text = Utf8OfUtf16(text.substr(2), false);
  }
  // Lines end in LF, CR LF or a lone CR (as old Mac editors leave them);
  // the first says how new lines end.
  const size_t first_break = text.find_first_of("\r\n");
  if (first_break != std::string::npos && text[first_break] == '\r')
    ini.line_end = text.compare(first_break, 2, "\r\n") == 0 ? "\r\n" : "\r";
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string::npos) stop = text.size();
    ini.lines.push_back(text.substr(start, stop - start));
    // At the end of the text `stop` equals its size, where compare sees an empty string, so
    // `start` moves past the end and the loop stops. A final line break adds no empty line.
    start = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
  }
  return ini;
}

// Refuses names that would not be read back as written: Trim drops outer blanks, '=' would end a
// key early, and a key starting with ';', '#' or '[' would be taken for a comment or a section.
void CheckName(const std::string& what, const std::string& name,
               const char* forbidden) {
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
  // An empty or relative XDG_CONFIG_HOME is passed over in favour of HOME. With HOME=/home/u and
  // the app "Demo" the result is /home/u/.config/Demo/settings.ini.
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

// A path set on the store serves every app; the app name then plays no part in the lookup.
std::string IniSettingsStore::PathFor(const std::string& app) const {
  return path_.empty() ? DefaultPath(app) : path_;
}

std::optional<std::string> IniSettingsStore::GetSetting(
    const std::string& app, const std::string& section,
    const std::string& key) {
  const IniText ini = ReadIni(PathFor(app));
  bool in_section = false;
  // The first matching key wins, and sections with the same name are searched as one.
  for (const std::string& line : ini.lines) {
    if (const auto name = SectionName(line)) {
      in_section = SameName(*name, section);
    } else if (in_section) {
      const auto line_key = KeyName(line);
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
  // Names and value are checked before the file is read, so bad input changes nothing on disk.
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
  // The index where a new line goes; npos means the section has not been seen. For "[Startup]",
  // "Units=2", "", "[Other]" it becomes 1, then 2, so a new key lands before the blank line.
  size_t insert_at = std::string::npos;
  for (size_t i = 0; i < ini.lines.size() && !done; ++i) {
    const std::string& line = ini.lines[i];
    if (const auto name = SectionName(line)) {
      in_section = SameName(*name, section);
      if (in_section && insert_at == std::string::npos) insert_at = i + 1;
    } else if (in_section) {
      const auto line_key = KeyName(line);
      if (line_key && SameName(*line_key, key)) {
        // Keeps the key's spelling from the file. Later duplicates stay as they are, since
        // GetSetting reads the first one.
        ini.lines[i] = *line_key + "=" + value;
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
      // Sets the new section off with a blank line unless the file is empty or already ends in
      // one.
      if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
        ini.lines.push_back("");
      ini.lines.push_back("[" + section + "]");
      ini.lines.push_back(key + "=" + value);
    }
  }

  std::string text = ini.byte_order_mark;
  // Every line gets the line end found first in the file, so mixed ends become uniform and an
  // unfinished last line is closed.
  for (const std::string& line : ini.lines) text += line + ini.line_end;
  // Utf16OfUtf8 writes its own mark; byte_order_mark is set only for UTF-8 files, so there are
  // never two.
  if (ini.encoding != Encoding::kUtf8)
    text = Utf16OfUtf8(text, ini.encoding == Encoding::kUtf16Le);

  const fs::path folder = fs::path(path).parent_path();
  // A bare file name has no parent path and needs no folder. A folder that already exists is not
  // an error for create_directories.
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      RaiseIo("create the settings folder", folder.string(), ec.message());
  }
  AtomicFile file(path, "write the settings file", temporary_path_);
  file.Write(text);
  file.Commit();
}

}  // namespace tarvenholm
