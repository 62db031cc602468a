// A test fixture with a scratch folder of its own, made empty before each
// test and removed after it, and the files the assembly-file tests write
// into it and read back.

#ifndef TARVENHOLM_FORMATS_TESTING_SCRATCH_FOLDER_H_
#define TARVENHOLM_FORMATS_TESTING_SCRATCH_FOLDER_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarvenholm {

class ScratchFolderTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests never share one.
  void SetUp() override;
  void TearDown() override;

  // `name` inside the folder.
  std::string Path(const std::string& name) const;
  // Writes `text` byte for byte to `name` and returns its path.
  std::string Write(const std::string& name, const std::string& text);
  static std::string Read(const std::string& path);
  // A binary STL of the unit cube at the origin, outward wound.
  std::string WriteCube(const std::string& name);
  // The message reading the assembly file at `path` raises, or "no error".
  static std::string ReadError(const std::string& path);

  std::filesystem::path dir_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_TESTING_SCRATCH_FOLDER_H_
