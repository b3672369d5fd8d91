// Writes the valid program of one seed to standard output, for assembling and running samples of
// the back-end fuzzer's programs outside the fuzzer:  velk-generate-valid SEED [SIZE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "validProgram.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velk-generate-valid SEED [SIZE]\n");
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const unsigned size = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 8;
  velk::fuzz::Choices choices = velk::fuzz::Choices::fromSeed(seed);
  const std::string program = velk::fuzz::generateValidProgram(choices, size);
  std::fwrite(program.data(), 1, program.size(), stdout);
  return 0;
}
