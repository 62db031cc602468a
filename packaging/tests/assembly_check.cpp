// Reads each assembly file named on the command line with the console host's
// loader and prints one verdict per file: "ok" or "rejected: <message>".
// The schema tests compare these verdicts with the schema's.

#include <exception>
#include <iostream>

#include "formats/assembly_file.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    try {
      tarvenholm::ReadAssemblyFile(argv[i]);
      std::cout << "ok\n";
    } catch (const std::exception& error) {
      std::cout << "rejected: " << error.what() << "\n";
    }
  }
  return 0;
}
