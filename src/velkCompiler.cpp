// The executable: forwards the arguments, without the program name, to the driver.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "driver/Main.h"

int main(int argc, char** argv) {
  // The heap grows in large steps: a run allocates hundreds of megabytes in small pieces, and
  // growing it a few pages at a time costs a system call and a page-table update each. (Every
  // thread keeps its own malloc arena: the code generation threads allocate at the same time.)
  mallopt(M_TOP_PAD, 64 << 20);
  std::ios::sync_with_stdio(false);
  velk::Main::keepMemoryUntilExit();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velk::Main::main(args, std::cout, std::cerr);
}
