/*
 * Keeps one folder path per test, set in SetUp, and resolves the names given to Path, Write and
 * WriteCube against it, so these need SetUp to have run. WriteCube builds its bytes in memory and
 * hands them to Write. Read and ReadError take a full path, such as the one Write returns.
 */
#include "formats/testing/scratch_folder.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "formats/assembly_file.h"

namespace tarvenholm {

namespace fs = std::filesystem;

void ScratchFolderTest::SetUp() {
  dir_ = fs::temp_directory_path() /
         ("tarvenholm_asm_" +
          std::string(
              ::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // A run that stopped before TearDown can leave this folder behind under the same name;
  // remove_all does nothing when it is absent.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void ScratchFolderTest::TearDown() { fs::remove_all(dir_); }

std::string ScratchFolderTest::Path(const std::string& name) const {
  return (dir_ / name).string();
}

std::string ScratchFolderTest::Write(const std::string& name,
                                     const std::string& text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is returned.
  std::ofstream(Path(name), std::ios::binary) << text;
  return Path(name);
}

std::string ScratchFolderTest::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ScratchFolderTest::WriteCube(const std::string& name) {
  const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  std::string out(80, ' ');
  const uint32_t n = 12;
  out.append(reinterpret_cast<const char*>(&n), 4);
  // Each quad is split along its first diagonal with its winding kept: {0, 3, 2, 1} gives 0, 3, 2
  // and 0, 2, 1, both facing -z.
  for (const auto& q : quads) {
    const int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (const auto& t : tri) {
      out.append(12, '\0');
      for (int v : t) out.append(reinterpret_cast<const char*>(p[v]), 12);
      out.append(2, '\0');
    }
  }
  return Write(name, out);
}

std::string ScratchFolderTest::ReadError(const std::string& path) {
  try {
    ReadAssemblyFile(path);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace tarvenholm
