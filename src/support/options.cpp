#include "support/options.h"

#include <algorithm>

#include "support/text.h"

namespace velk::options {

namespace {

// The widest first column that still leaves room for the help texts.
constexpr std::size_t maxColumnWidth = 27;

// Collects the queue of one scan; once the help text is queued, nothing more is kept.
class Queue {
 public:
  explicit Queue(const Description& description) : description_(description) {}

  void error(const std::string& message) {
    if (ended_) return;
    queued_.push_back({Output::Stream::Err, "Error: " + message});
    ++errors_;
  }

  void help() {
    if (ended_) return;
    queued_.push_back({Output::Stream::Out, usage(description_)});
    ended_ = true;
  }

  bool ended() const { return ended_; }

  Outcome finish(std::string value) {
    if (ended_) return {Outcome::Kind::Help, "", std::move(queued_)};
    if (errors_ > 0) {
      queued_.push_back(
          {Output::Stream::Err, "Try --" + description_.helpLong + " for more information."});
      return {Outcome::Kind::Rejected, "", std::move(queued_)};
    }
    return {Outcome::Kind::Accepted, std::move(value), {}};
  }

 private:
  const Description& description_;
  std::vector<Output> queued_;
  std::size_t errors_ = 0;
  bool ended_ = false;
};

}  // namespace

std::string usage(const Description& description) {
  const std::string optionColumn =
      std::string("  -") + description.helpShort + ", --" + description.helpLong;
  const std::string argumentColumn = "  " + description.argument.name;
  const std::size_t width =
      std::min(maxColumnWidth, std::max(optionColumn.size(), argumentColumn.size()) + 2);
  // A column too wide for the common width still keeps two blanks before its help text.
  auto row = [width](const std::string& column, const std::string& help) {
    const std::size_t padded = std::max(width, column.size() + 2);
    return column + std::string(padded - column.size(), ' ') + help;
  };
  return "Usage: " + description.program + " [options] " + description.argument.name + "\n\n" +
         row(optionColumn, description.helpText) + "\n" +
         row(argumentColumn, description.argument.help);
}

Outcome scan(const Description& description, const std::vector<std::string>& args) {
  const std::string longHelp = "--" + description.helpLong;
  const std::string shortHelp = std::string("-") + description.helpShort;
  Queue queue(description);
  bool optionsEnded = false;
  bool seenArgument = false;
  std::string value;

  for (const std::string& arg : args) {
    if (queue.ended()) break;
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == longHelp || arg == shortHelp) {
      queue.help();
    } else if (!optionsEnded && arg.rfind("--", 0) == 0) {
      queue.error("Unknown option " + arg);
    } else if (!optionsEnded && arg.size() >= 2 && arg[0] == '-') {
      // A group of short options: only the help option exists, and it ends the scan, so a group
      // either starts with it or is unknown as a whole.
      if (arg[1] == description.helpShort) {
        queue.help();
      } else {
        queue.error("Unknown option -" + arg.substr(1));
      }
    } else if (!seenArgument) {
      // The first positional argument is the argument's one occurrence, valid or not.
      seenArgument = true;
      if (auto problem = description.argument.validate(arg)) {
        queue.error(*problem);
      } else {
        value = arg;
      }
    } else {
      queue.error("Unknown argument '" + arg + "'");
    }
  }
  if (!queue.ended() && !seenArgument) queue.error("Missing argument " + description.argument.name);
  return queue.finish(std::move(value));
}

Outcome reject(const Description& description, const std::string& message) {
  Queue queue(description);
  queue.error(message);
  return queue.finish("");
}

void flush(const std::vector<Output>& queued, std::ostream& out, std::ostream& err) {
  for (const Output& item : queued) {
    std::ostream& stream = item.stream == Output::Stream::Out ? out : err;
    // Error lines quote the arguments, which are bytes of any kind.
    stream << text::validUtf8(item.text) << '\n';
  }
  out.flush();
  err.flush();
}

}  // namespace velk::options
