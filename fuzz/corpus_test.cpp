// Replays every committed fuzz input through its target: the seeds, and each
// input that once broke a property (named crash-*, after libFuzzer's habit).
// A target aborts on a broken property, so a regression fails this test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace tarvenholm {
namespace fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"assembly_file", AssemblyFileOneInput},
    {"stl_reader", StlReaderOneInput},
    {"setting_text", SettingTextOneInput},
    {"number_format", NumberFormatOneInput},
    {"floating", FloatingOneInput},
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusTest, EveryCommittedInputKeepsTheProperties) {
  const fs::path folder = fs::path(TARVENHOLM_FUZZ_CORPUS) / GetParam().name;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  ASSERT_FALSE(inputs.empty()) << "no seeds in " << folder;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    EXPECT_EQ(0, GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace fuzz
}  // namespace tarvenholm
