// Times whole processes for the benchmark: runs each command a number of times, the commands
// taking turns so that a change in the machine's load falls on all of them alike, and prints for
// each the median wall time, the median CPU time (user and system, all threads), the median
// system time and the median peak resident memory, read from wait4 (nanosecond wall clock,
// microsecond CPU times). One untimed run of each command comes first, so every timed run of a
// compiler writes over an earlier output, as a user's repeated compile does.
//   velk-bench-time RUNS -- [--status N] COMMAND [ARGS...] [-- [--status N] COMMAND...]...
// Prints one line per command: "wall MS cpu MS sys MS peak KB" (milliseconds and KiB). A command
// that cannot be started or ends otherwise than with its status (0 unless given) ends the timer
// with status 1 and a message; the commands' standard output goes to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<char*> argv;
  int status = 0;
};

struct Sample {
  double wallMs;
  double cpuMs;
  double sysMs;
  long peakKb;
};

double milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs the command once; false, with a message on standard error, when it failed.
bool runOnce(const Command& command, Sample& sample) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  char* const* argv = command.argv.data();
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::fprintf(stderr, "velk-bench-time: cannot start %s: %s\n", argv[0], std::strerror(failed));
    return false;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::fprintf(stderr, "velk-bench-time: wait4: %s\n", std::strerror(errno));
    return false;
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != command.status) {
    std::fprintf(stderr, "velk-bench-time: %s ended with %s %d\n", argv[0],
                 WIFEXITED(status) ? "status" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return false;
  }
  sample.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  sample.sysMs = milliseconds(usage.ru_stime);
  sample.cpuMs = milliseconds(usage.ru_utime) + sample.sysMs;
  sample.peakKb = usage.ru_maxrss;
  return true;
}

template <class T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 0;
  std::vector<Command> commands;
  bool understood = runs >= 1 && argc > 2 && std::strcmp(argv[2], "--") == 0;
  for (int k = 2; understood && k < argc; ++k) {
    if (std::strcmp(argv[k], "--") == 0) {
      commands.emplace_back();
      if (k + 2 < argc && std::strcmp(argv[k + 1], "--status") == 0) {
        commands.back().status = std::atoi(argv[k + 2]);
        k += 2;
      }
    } else {
      commands.back().argv.push_back(argv[k]);
    }
  }
  for (Command& command : commands) {
    understood = understood && !command.argv.empty();
    command.argv.push_back(nullptr);
  }
  if (!understood) {
    std::fprintf(stderr,
                 "usage: velk-bench-time RUNS -- [--status N] COMMAND [ARGS...] "
                 "[-- [--status N] COMMAND...]\n");
    return 2;
  }

  std::vector<std::vector<Sample>> samples(commands.size());
  for (int run = 0; run <= runs; ++run) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      Sample sample{};
      if (!runOnce(commands[c], sample)) return 1;
      if (run > 0) samples[c].push_back(sample);
    }
  }
  for (const std::vector<Sample>& taken : samples) {
    std::vector<double> wall, cpu, sys;
    std::vector<long> peak;
    for (const Sample& s : taken) {
      wall.push_back(s.wallMs);
      cpu.push_back(s.cpuMs);
      sys.push_back(s.sysMs);
      peak.push_back(s.peakKb);
    }
    std::printf("wall %.3f cpu %.3f sys %.3f peak %ld\n", median(wall), median(cpu), median(sys),
                median(peak));
  }
  return 0;
}
