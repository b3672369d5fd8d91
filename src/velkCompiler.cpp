// The executable: forwards the arguments, without the program name, to the driver.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "driver/Main.h"
#include "support/addressSpace.h"

int main(int argc, char** argv) {
  velk::addressSpace::configureHeap();
  velk::Main::keepMemoryUntilExit();
  // The standard streams stay in step with the C library's: the reports reach them in large
  // pieces, and leaving that mode would allocate before anything could report running out of
  // memory.
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velk::Main::main(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "velk-compiler: out of memory\n";
    return velk::Main::unexpectedFailure;
  }
}
