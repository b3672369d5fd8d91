#include "driver/Error.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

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

void appendExcerptLine(std::string& out, const text::LineIndex& source, std::int32_t line) {
  out += "  >";
  appendUtf8(out, source.line(line));
  out += '\n';
}

// The excerpt at `pos`: the previous, current and next source lines behind "  >", with `width`
// carets under the current one, column + 2 blanks in. Source lines are printed as they are (tabs
// and carriage returns kept); the caret line is computed from the column alone.
void appendHighlight(std::string& out, ast::Position pos, std::int32_t width,
                     const text::LineIndex& source) {
  const std::int64_t blanks = std::int64_t{pos.column} + 2;
  appendExcerptLine(out, source, pos.line - 1);
  appendExcerptLine(out, source, pos.line);
  out.append(static_cast<std::size_t>(std::max<std::int64_t>(blanks, 0)), ' ');
  out.append(static_cast<std::size_t>(std::max(width, 0)), '^');
  out += '\n';
  appendExcerptLine(out, source, pos.line + 1);
}

void write(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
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
void appendReport(std::string& out, const Error& error, const text::LineIndex& source) {
  out += "Semantic error:\n";
  const Underline at = appendMessage(out, error);
  out += '\n';
  appendHighlight(out, at.pos, at.width, source);
}

}  // namespace

// A report is built in one string, kept from report to report, and written at once: a program
// with many errors prints many short pieces, which streams and temporary strings would make the
// larger part of its cost.
void printReports(const std::vector<Error>& errors, const text::LineIndex& source,
                  std::ostream& out) {
  std::string text;
  for (const Error& error : errors) {
    text.clear();
    appendReport(text, error, source);
    write(out, text);
  }
}

}  // namespace velk
