// The executable: forwards the arguments, without the program name, to the driver.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "driver/Main.h"

int main(int argc, char** argv) {
  // One malloc arena for both threads: the compile thread's allocations then grow the main heap
  // instead of a thread arena that is extended a few pages at a time.
  mallopt(M_ARENA_MAX, 1);
  std::ios::sync_with_stdio(false);
  velk::Main::keepMemoryUntilExit();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velk::Main::main(args, std::cout, std::cerr);
}
