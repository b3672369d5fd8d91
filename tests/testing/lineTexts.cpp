/*
 * Turns generated lines into text through the compiler's own writer, collecting its pieces in a
 * string, and cuts that text into lines on request.
 */
#include "testing/lineTexts.h"

#include <string_view>

#include "driver/writer.h"

namespace velk::test {

namespace {

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". A last line
// without a newline is kept.
std::vector<std::string> cut(const std::string& text) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return lines;
}

}  // namespace

std::string writtenText(const assemblyIR::Listing& listing) {
  std::string out;
  writer::writeText(
      listing,
      [&out](std::string_view piece) {
        out += piece;
        return true;
      },
      1);
  return out;
}

// Wraps the lines in a listing, the form the writer takes.
std::string writtenText(const assemblyIR::Lines& lines) {
  assemblyIR::Listing listing;
  listing.add(lines);
  return writtenText(listing);
}

std::vector<std::string> lineTexts(const assemblyIR::Listing& listing) {
  return cut(writtenText(listing));
}

std::vector<std::string> lineTexts(const assemblyIR::Lines& lines) {
  return cut(writtenText(lines));
}

}  // namespace velk::test
