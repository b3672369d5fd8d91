/*
 * Checks a command line scanner that accepts one positional argument and a help option. A scan
 * prints nothing itself: it returns an outcome whose queued output is later flushed to two
 * streams, which lets the tests compare exact text. The same small description feeds the usage
 * text, the scan and the later rejection, so all three have to agree on names and wording.
 */
#include "support/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velk::options {
namespace {

// A description whose argument accepts only the values "good" and "-".
Description testDescription() {
  return {"prog",
          "help",
          'h',
          "Prints this help message",
          {"<file>", "Input file", [](const std::string& value) -> std::optional<std::string> {
             // An empty result means the value is accepted; a string is the error to report.
             if (value == "good" || value == "-") return std::nullopt;
             return "Bad value";
           }}};
}

// The last line has no newline; the scan cases that print help add it themselves.
const std::string usageText =
    "Usage: prog [options] <file>\n"
    "\n"
    "  -h, --help  Prints this help message\n"
    "  <file>      Input file";

TEST(OptionsTest, UsageAlignsHelpTextsAtTheCommonWidth) {
  EXPECT_EQ(usage(testDescription()), usageText);

  // A first column longer than the widest allowed still keeps two blanks before its text.
  Description wide = testDescription();
  // With its two leading blanks this name takes 34 columns, more than the 27 at which help texts
  // start at the latest.
  wide.argument.name = "<a-very-long-argument-name-here>";
  // The help option is 12 characters wide, so 15 blanks bring its text to column 27, while the
  // long name pushes only its own text further right.
  EXPECT_EQ(usage(wide),
            "Usage: prog [options] <a-very-long-argument-name-here>\n\n"
            "  -h, --help" +
                std::string(27 - 12, ' ') + "Prints this help message\n" +
                "  <a-very-long-argument-name-here>  Input file");
}

// One command line with the outcome it must have and the complete text expected on each stream.
struct ScanCase {
  const char* name;
  std::vector<std::string> args;
  Outcome::Kind kind;
  std::string out;
  std::string err;
};

TEST(OptionsTest, ScanQueuesOutputInOrderAndEndsAtHelp) {
  const std::string hint = "Try --help for more information.\n";
  // Help ends the scan: errors queued before it are still printed, but without the hint, and later
  // arguments are not looked at. An invalid value still fills the positional slot, so "bad" is not
  // also reported missing and a following "x" is an unknown argument. A group of short options is
  // judged by its first letter: "-hz" is help, "-xh" is unknown. After "--" other dashed words are
  // positional, yet help keeps working.
  const ScanCase cases[] = {
      {"valid argument", {"good"}, Outcome::Kind::Accepted, "", ""},
      {"no arguments", {}, Outcome::Kind::Rejected, "", "Error: Missing argument <file>\n" + hint},
      {"invalid argument is not also missing",
       {"bad"},
       Outcome::Kind::Rejected,
       "",
       "Error: Bad value\n" + hint},
      {"unknown long option, then valid",
       {"--verbose", "good"},
       Outcome::Kind::Rejected,
       "",
       "Error: Unknown option --verbose\n" + hint},
      {"unknown short group",
       {"-xh", "good"},
       Outcome::Kind::Rejected,
       "",
       "Error: Unknown option -xh\n" + hint},
      {"second positional",
       {"good", "good"},
       Outcome::Kind::Rejected,
       "",
       "Error: Unknown argument 'good'\n" + hint},
      {"errors in scan order, hint once",
       {"-q", "bad", "x", "--w"},
       Outcome::Kind::Rejected,
       "",
       "Error: Unknown option -q\nError: Bad value\nError: Unknown argument 'x'\n"
       "Error: Unknown option --w\n" +
           hint},
      {"unknown option only: argument still missing",
       {"--x"},
       Outcome::Kind::Rejected,
       "",
       "Error: Unknown option --x\nError: Missing argument <file>\n" + hint},
      {"help alone", {"--help"}, Outcome::Kind::Help, usageText + "\n", ""},
      {"short help", {"-h"}, Outcome::Kind::Help, usageText + "\n", ""},
      {"help after a valid argument", {"good", "-h"}, Outcome::Kind::Help, usageText + "\n", ""},
      {"error before help is printed, later ones not",
       {"bad", "--help", "--nope", "extra"},
       Outcome::Kind::Help,
       usageText + "\n",
       "Error: Bad value\n"},
      {"help before an invalid argument",
       {"--help", "bad"},
       Outcome::Kind::Help,
       usageText + "\n",
       ""},
      {"group starting with h is help", {"-hz"}, Outcome::Kind::Help, usageText + "\n", ""},
      {"single dash is positional", {"-"}, Outcome::Kind::Accepted, "", ""},
      {"after -- a dash argument is positional",
       {"--", "-x"},
       Outcome::Kind::Rejected,
       "",
       "Error: Bad value\n" + hint},
      {"after -- a long-looking argument is positional",
       {"--", "--x"},
       Outcome::Kind::Rejected,
       "",
       "Error: Bad value\n" + hint},
      {"help still works after --", {"--", "--help"}, Outcome::Kind::Help, usageText + "\n", ""},
      {"a later -- is consumed too", {"--", "--", "good"}, Outcome::Kind::Accepted, "", ""},
      {"-- alone leaves the argument missing",
       {"--"},
       Outcome::Kind::Rejected,
       "",
       "Error: Missing argument <file>\n" + hint},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = scan(testDescription(), c.args);
    std::ostringstream out, err;
    // Errors and help text share one queue; flushing sorts them onto their streams.
    flush(outcome.queued, out, err);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    // The value is checked for accepted scans alone, since the other outcomes have none to offer.
    if (c.kind == Outcome::Kind::Accepted) {
      EXPECT_FALSE(outcome.value.empty());
    }
  }
}

// An argument found wrong only when it is used is rejected exactly as the scan would reject it.
TEST(OptionsTest, RejectingLaterQueuesWhatTheScanWould) {
  const Outcome scanned = scan(testDescription(), {"bad"});
  const Outcome rejected = reject(testDescription(), "Bad value");
  EXPECT_EQ(rejected.kind, Outcome::Kind::Rejected);
  // Comparing the whole queue covers the hint as well as the error line.
  EXPECT_EQ(rejected.queued, scanned.queued);
}

}  // namespace
}  // namespace velk::options
