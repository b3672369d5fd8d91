#include "driver/Error.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

#include "support/Failure.h"
#include "support/variant.h"

namespace velk {

namespace {

void appendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The UTF-8 of `units`. Source lines and names are mostly ASCII: that part is copied unit by unit.
void appendUtf8(std::string& out, std::u16string_view units) {
  const std::size_t begin = out.size();
  out.resize(begin + units.size());
  char* const to = out.data() + begin;
  std::size_t ascii = 0;
  for (; ascii < units.size() && units[ascii] < 0x80; ++ascii)
    to[ascii] = static_cast<char>(units[ascii]);
  out.resize(begin + ascii);
  // The rest starts at a unit outside ASCII, so no surrogate pair is cut.
  if (ascii < units.size()) out += text::encodeUtf8(units.substr(ascii));
}

void appendPosition(std::string& out, ast::Position pos) {
  out += "(line ";
  appendNumber(out, pos.line);
  out += ", column ";
  appendNumber(out, pos.column);
  out += "):\n";
}

// The reports' text on its way to the stream: rendered into one buffer, kept from report to report,
// and written whenever it holds `spillSize` bytes, so that no run holds more than about that much
// of its reports at once, however many there are and however long their lines.
class ReportSink {
 public:
  static constexpr std::size_t spillSize = std::size_t{1} << 16;

  explicit ReportSink(std::ostream& out) : out_(out) { text_.reserve(2 * spillSize); }

  std::string& text() { return text_; }

  void spillIfFull() {
    if (text_.size() >= spillSize) spill();
  }

  // Writes what is held; a stream that does not take it ends the run, so that no report is cut off
  // unnoticed.
  void spill() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
    if (!out_) throw UnexpectedFailure("cannot write the reports to standard output");
  }

 private:
  std::ostream& out_;
  std::string text_;
};

// `units` in pieces of at most `spillSize` units, none ending inside a surrogate pair.
void appendLongUtf8(ReportSink& sink, std::u16string_view units) {
  while (!units.empty()) {
    std::size_t piece = std::min(units.size(), ReportSink::spillSize);
    if (piece < units.size() && units[piece - 1] >= 0xD800 && units[piece - 1] < 0xDC00) --piece;
    appendUtf8(sink.text(), units.substr(0, piece));
    units.remove_prefix(piece);
    sink.spillIfFull();
  }
}

// `count` copies of `c`, in pieces.
void appendRepeated(ReportSink& sink, std::size_t count, char c) {
  while (count > 0) {
    const std::size_t piece = std::min(count, ReportSink::spillSize);
    sink.text().append(piece, c);
    count -= piece;
    sink.spillIfFull();
  }
}

void appendExcerptLine(ReportSink& sink, const text::LineIndex& source, std::int32_t line) {
  sink.text() += "  >";
  appendLongUtf8(sink, source.line(line));
  sink.text() += '\n';
}

// The excerpt at `pos`: the previous, current and next source lines behind "  >", with `width`
// carets under the current one, column + 2 blanks in. Source lines are printed as they are (tabs
// and carriage returns kept); the caret line is computed from the column alone.
void appendHighlight(ReportSink& sink, ast::Position pos, std::int32_t width,
                     const text::LineIndex& source) {
  const std::int64_t blanks = std::int64_t{pos.column} + 2;
  appendExcerptLine(sink, source, pos.line - 1);
  appendExcerptLine(sink, source, pos.line);
  appendRepeated(sink, static_cast<std::size_t>(std::max<std::int64_t>(blanks, 0)), ' ');
  appendRepeated(sink, static_cast<std::size_t>(std::max(width, 0)), '^');
  sink.text() += '\n';
  appendExcerptLine(sink, source, pos.line + 1);
}

// Where a report underlines, and how many columns wide.
struct Underline {
  ast::Position pos;
  std::int32_t width;
};

// Identifier errors underline the whole name: its length in UTF-16 code units, as columns count.
Underline appendNamed(std::string& out, const ast::Ident* ident, std::string_view prefix) {
  appendPosition(out, ident->pos);
  out += prefix;
  appendUtf8(out, ident->v);
  return {ident->pos, static_cast<std::int32_t>(ident->v.size())};
}

// "(int, char[]) -> bool"
void appendFunctionType(std::string& out, const types::FuncType& type) {
  out += '(';
  for (std::size_t i = 0; i < type.params.size(); ++i) {
    if (i > 0) out += ", ";
    out += type.params[i].toString();
  }
  out += ") -> ";
  out += type.returnType.toString();
}

// The position line and the message lines of `error`, without the last newline.
Underline appendMessage(std::string& out, const Error& error) {
  return std::visit(overloaded{
                        [&](const Error::DuplicateDeclaration& x) {
                          return appendNamed(out, x.ident, "Duplicate declaration of identifier ");
                        },
                        [&](const Error::UndeclaredVariable& x) {
                          return appendNamed(out, x.ident, "Undeclared variable ");
                        },
                        [&](const Error::UndefinedFunction& x) {
                          return appendNamed(out, x.ident, "Undefined function ");
                        },
                        [&](const Error::FunctionParamsMismatch& x) {
                          appendPosition(out, x.ident->pos);
                          out += "Function expects ";
                          appendNumber(out, x.expected);
                          out += " parameters, got ";
                          appendNumber(out, x.got);
                          out += "\n(function ";
                          appendUtf8(out, x.ident->v);
                          out += " has type ";
                          appendFunctionType(out, x.funcType);
                          out += ')';
                          return Underline{x.ident->pos, 1};
                        },
                        [&](const Error::SemanticError& x) {
                          appendPosition(out, x.pos);
                          out += x.msg;
                          return Underline{x.pos, 1};
                        },
                        [&](const Error::TypeMismatch& x) {
                          appendPosition(out, x.pos);
                          out += "Type mismatch: ";
                          out += x.msg;
                          out += "\nExpected: ";
                          out += x.expected.toString();
                          out += "\nGot: ";
                          out += x.got.toString();
                          return Underline{x.pos, 1};
                        },
                        [&](const Error::InternalError& x) {
                          appendPosition(out, x.pos);
                          out += "Internal error: ";
                          out += x.msg;
                          return Underline{x.pos, 1};
                        },
                    },
                    error.value);
}

// One whole report, its last line ending in a newline too.
void appendReport(ReportSink& sink, const Error& error, const text::LineIndex& source) {
  sink.text() += "Semantic error:\n";
  const Underline at = appendMessage(sink.text(), error);
  sink.text() += '\n';
  sink.spillIfFull();
  appendHighlight(sink, at.pos, at.width, source);
}

}  // namespace

// Reports are rendered one by one into the sink's buffer, not through the stream: a program with
// many errors prints many short pieces, which streams and temporary strings would make the larger
// part of its cost.
void printReports(const std::vector<Error>& errors, const text::LineIndex& source,
                  std::ostream& out) {
  ReportSink sink(out);
  for (const Error& error : errors)
    appendReport(sink, error, source);
  sink.spill();
}

}  // namespace velk
