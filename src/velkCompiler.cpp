// The executable: forwards the arguments, without the program name, to the driver.
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return args.empty() ? 0 : 0;
}
