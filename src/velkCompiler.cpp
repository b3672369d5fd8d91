// The executable: forwards the arguments, without the program name, to the driver.
#include <iostream>
#include <string>
#include <vector>

#include "driver/Main.h"
#include "support/addressSpace.h"

int main(int argc, char** argv) {
  velk::addressSpace::configureHeap();
  std::ios::sync_with_stdio(false);
  velk::Main::keepMemoryUntilExit();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return velk::Main::main(args, std::cout, std::cerr);
}
