// Assembles and links generated assembly with gcc, as a user of the compiler does, and runs the
// program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk::test {

struct RunResult {
  // The program's exit status, or -1 when it did not end by itself or could not be built.
  int status;
  // Everything it printed on standard output.
  std::string output;
};

// Links the assembly file and runs the program with `input` on its standard input. `limits` are
// shell commands run before it in the same shell, such as "ulimit -v 100000; ". Adds a test
// failure when the assembly does not assemble and link.
RunResult linkAndRun(const std::filesystem::path& assemblyFile, const std::string& input = "",
                     const std::string& limits = "");

// The same for assembly text.
RunResult assembleAndRun(std::string_view assembly, const std::string& input = "",
                         const std::string& limits = "");

// The assembly the whole compiler writes for `source`. Adds a test failure, and gives "", when
// the source does not compile.
std::string compileSource(const std::string& source);

// Compiles `source` with the whole compiler, then links and runs it as linkAndRun does.
RunResult compileAndRun(const std::string& source, const std::string& input = "",
                        const std::string& limits = "");

}  // namespace velk::test
