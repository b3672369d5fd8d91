/*
 * Builds the program text by concatenation, functions first and then the main body, with the same
 * result on every call.
 */
#include "testing/largeProgram.h"

namespace velk::test {

std::string manyPieces() {
  std::string source = "begin\n";
  for (int f = 0; f < 200; ++f) {
    const std::string n = std::to_string(f);
    source += "int f" + n + "(int a) is\n  if a > " + n + " then println \"f" + n +
              "\" else skip fi;\n  int i = 0;\n  while i < a do i = i + 1; print \"w" + n +
              "\" done;\n  return i\nend\n";
  }
  for (int k = 0; k < 3000; ++k) {
    const std::string n = std::to_string(k);
    source += "int x" + n + " = " + n + ";\n";
    // With k = 3 this tests x3 and prints m3; with k = 4 it calls f4. The remainder by 40 keeps
    // calls within f0 to f39.
    source += k % 3 == 0 ? "if x" + n + " > 1 then print \"m" + n + "\" else skip fi;\n"
                         : "x" + n + " = call f" + std::to_string(k % 40) + "(x" + n + ");\n";
  }
  return source + "println x0 + x1500 + x2999\nend\n";
}

}  // namespace velk::test
