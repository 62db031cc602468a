// Notes each start in a file, prints a line if given one, and exits with a
// given code, for the test of the Wine launcher:
//   exit_code FILE CODE [LINE]

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::FILE* starts = std::fopen(argv[1], "a");
  if (starts == nullptr) return 101;
  std::fputs("started\n", starts);
  std::fclose(starts);
  if (argc > 3) std::puts(argv[3]);
  return std::atoi(argv[2]);
}
