// A valid program large enough to be generated and written in many pieces on several threads.
#pragma once

#include <string>

namespace velk::test {

// A main body of thousands of statements, a declaration among them every other one (so the stack
// model grows as it goes), branches and loops (local labels) and prints of texts met for the
// first time (string constants), and two hundred functions doing the same, in several runs of
// functions.
std::string manyPieces();

}  // namespace velk::test
