// Runs a command line split from the input at NUL bytes through resolution,
// flag parsing, help and suggestions of a small tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cli::Args args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  cli::testing::Tree tree;
  tree.Run(args);
  return 0;
}
