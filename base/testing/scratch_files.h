// A test fixture with an empty scratch folder of its own for each test,
// removed after it, and the few file operations the tests of file writing
// need: writing, reading back and listing what the folder holds.

#ifndef TARVENHOLM_BASE_TESTING_SCRATCH_FILES_H_
#define TARVENHOLM_BASE_TESTING_SCRATCH_FILES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tarvenholm {

class ScratchFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    // A random part keeps runs of two builds at once apart.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tarvenholm_" + std::string(test->test_suite_name()) + "_" +
            test->name() + "_" + std::to_string(std::random_device()()));
    Clear();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { Clear(); }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The names in the folder (or in `sub` below it), sorted.
  std::vector<std::string> Entries(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / sub))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;

 private:
  // Tests take write permission away from files and folders; removal
  // needs it back.
  void Clear() {
    std::error_code ec;
    if (!std::filesystem::exists(dir_, ec)) return;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir_, ec)) {
      if (!entry.is_symlink(ec))
        std::filesystem::permissions(entry.path(),
                                     std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_TESTING_SCRATCH_FILES_H_
