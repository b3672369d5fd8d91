/*
 * Takes source or assembly through to a program's status and output. compileAndRun passes the text
 * from compileSource to assembleAndRun, which writes it to a file for linkAndRun to link and run.
 * The three stages each work in a temporary directory that is removed on return, so only text, or
 * a path the caller keeps alive, passes between them.
 */
#include "testing/runProgram.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/Main.h"
#include "testing/tempDir.h"

namespace velk::test {

RunResult linkAndRun(const std::filesystem::path& assemblyFile, const std::string& input,
                     const std::string& limits) {
  const TempDir dir("velk-run");
  const std::string program = (dir.path() / "prog").string();
  const std::string in = (dir.path() / "in").string();
  std::ofstream(in, std::ios::binary) << input;
  const std::string link =
      "gcc -z noexecstack -o '" + program + "' '" + assemblyFile.string() + "'";
  if (std::system(link.c_str()) != 0) {
    ADD_FAILURE() << "the generated program does not assemble and link";
    return {-1, ""};
  }
  // The limits are pasted directly before the program, so they must end with a separator such as a
  // semicolon. The parentheses keep them in the program's own subshell.
  FILE* const pipe = ::popen(("(" + limits + "'" + program + "' < '" + in + "')").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start the program";
    return {-1, ""};
  }
  std::string output;
  char buffer[4096];
  // The output is read to its end first, since closing the pipe early could kill a program that is
  // still printing.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  // pclose waits for the shell and returns a wait status, which has to be decoded to get the exit
  // code.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

RunResult assembleAndRun(std::string_view assembly, const std::string& input,
                         const std::string& limits) {
  const TempDir dir("velk-asm");
  const std::filesystem::path file = dir.path() / "prog.s";
  // The length is passed because a string view need not end in a nul.
  std::ofstream(file, std::ios::binary)
      .write(assembly.data(), static_cast<std::streamsize>(assembly.size()));
  return linkAndRun(file, input, limits);
}

std::string compileSource(const std::string& source) {
  const TempDir dir("velk-compile");
  std::ofstream(dir.path() / "prog.velk", std::ios::binary) << source;
  std::ostringstream reports;
  const int status = Main::compile(dir.path() / "prog.velk", dir.path() / "prog.s", reports);
  if (status != Main::success) {
    ADD_FAILURE() << "status " << status << " compiling\n" << source << "\n" << reports.str();
    return "";
  }
  std::ifstream in(dir.path() / "prog.s", std::ios::binary);
  std::stringstream assembly;
  assembly << in.rdbuf();
  return assembly.str();
}

RunResult compileAndRun(const std::string& source, const std::string& input,
                        const std::string& limits) {
  const std::string assembly = compileSource(source);
  // Empty text means that compileSource has already added a test failure, so none is added here.
  if (assembly.empty()) return {-1, ""};
  return assembleAndRun(assembly, input, limits);
}

}  // namespace velk::test
