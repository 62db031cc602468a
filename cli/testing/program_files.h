// Files the program tests write and read: boxes as ASCII STL, and a file
// read back whole.

#ifndef TARVENHOLM_CLI_TESTING_PROGRAM_FILES_H_
#define TARVENHOLM_CLI_TESTING_PROGRAM_FILES_H_

#include <array>
#include <filesystem>
#include <string>

namespace tarvenholm {

// An ASCII STL of the box between the corners `low` and `high`, every face
// split into two triangles wound outward.
std::string BoxStlBetween(const std::array<double, 3>& low,
                          const std::array<double, 3>& high);

// The same of the box x in [0, l], y in [-b/2, b/2], z in [0, h], every
// face split into two triangles wound outward.
std::string BoxStl(double l, double b, double h);

// The bytes of the file at `path`; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_TESTING_PROGRAM_FILES_H_
