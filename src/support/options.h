// A small command-line option parser: one help option and one required positional argument.
// Nothing is printed while the arguments are scanned: the usage text, the error lines and the hint
// are queued in the order they arise, and the queue is printed afterwards. Reaching the help
// option queues the usage text and ends the queue there, so whatever would come later is dropped.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velk::options {

// The one positional argument: its name in the usage (for example "<file>"), its help text, and a
// check that returns the message of the first rule the value breaks, or nothing when it is valid.
struct Argument {
  std::string name;
  std::string help;
  std::function<std::optional<std::string>(const std::string&)> validate;
};

// What a program's command line looks like.
struct Description {
  std::string program;
  std::string helpLong;  // without the leading "--"
  char helpShort;        // without the leading "-"
  std::string helpText;
  Argument argument;
};

// One queued text and the stream it belongs on.
struct Output {
  enum class Stream { Out, Err };
  Stream stream;
  std::string text;
  bool operator==(const Output&) const = default;
};

// The outcome of one scan. `Help`: the usage was reached, the process ends with success after
// printing the queue. `Rejected`: errors and the hint are queued. `Accepted`: `value` holds the
// positional argument and nothing is queued.
struct Outcome {
  enum class Kind { Accepted, Rejected, Help };
  Kind kind;
  std::string value;
  std::vector<Output> queued;
};

// The usage text, without its final newline.
std::string usage(const Description& description);

// Scans the arguments (without the program name) from left to right.
Outcome scan(const Description& description, const std::vector<std::string>& args);

// The rejection of an argument that the scan accepted but that breaks a rule when it is used (a
// file swapped for another kind meanwhile): its error and the hint, queued as the scan would.
Outcome reject(const Description& description, const std::string& message);

// Prints each queued text followed by one newline on its stream.
void flush(const std::vector<Output>& queued, std::ostream& out, std::ostream& err);

}  // namespace velk::options
