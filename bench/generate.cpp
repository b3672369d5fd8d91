// Writes a large valid program of about the requested number of lines to standard output: many
// small functions (loops, arrays, pairs, branches, blocks, calls) and a main body that calls
// them. The benchmark compiles such programs at several sizes; the shapes mirror ordinary code.
//   velk-bench-generate LINES
#include <cstdio>
#include <cstdlib>

namespace {

// One function of 24 lines; every name is local, so functions can be stamped out freely.
long writeFunction(long n) {
  std::printf(
      "  int f%ld(int a, int b) is\n"
      "    int[] xs = [a, b, 3, 4, 5];\n"
      "    pair(int, int) p = newpair(a, b);\n"
      "    int i = 0;\n"
      "    int s = 0;\n"
      "    while i < len xs do\n"
      "      if xs[i] > 2 && i != 3 then\n"
      "        s = s + xs[i] %% 7\n"
      "      else\n"
      "        s = s - 1\n"
      "      fi;\n"
      "      i = i + 1\n"
      "    done;\n"
      "    fst p = s;\n"
      "    char c = chr (s %% 26 + 65);\n"
      "    bool ok = ord c >= 65 || false;\n"
      "    string msg = \"done\";\n"
      "    begin\n"
      "      int t = snd p;\n"
      "      s = s + t * 2 / 3\n"
      "    end;\n"
      "    free p;\n"
      "    return s\n"
      "  end\n",
      n);
  return 24;
}

}  // namespace

int main(int argc, char** argv) {
  const long target = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  const long functions = target / 30 > 0 ? target / 30 : 1;
  long lines = 2;
  std::printf("# generated benchmark program\nbegin\n");
  for (long f = 0; f < functions; ++f)
    lines += writeFunction(f);
  std::printf("  int total = 0;\n");
  ++lines;
  for (long f = 0; lines < target - 1; f = (f + 1) % functions, ++lines)
    std::printf("  total = call f%ld(total %% 100, %ld);\n", f, f % 13);
  std::printf("  println total\nend\n");
  return 0;
}
