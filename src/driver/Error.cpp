#include "driver/Error.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "support/record.h"
#include "support/variant.h"

namespace velk {

namespace {

std::size_t hashOf(ast::Position pos) {
  return record::mix(std::hash<std::int32_t>{}(pos.line), std::hash<std::int32_t>{}(pos.column));
}

std::size_t hashOf(const std::string& text) {
  return std::hash<std::string>{}(text);
}

bool sameIdent(const ast::Ident* a, const ast::Ident* b) {
  return ast::equal(a, b);
}

}  // namespace

bool operator==(const Error& a, const Error& b) {
  if (a.value.index() != b.value.index()) return false;
  return std::visit(
      overloaded{
          [&](const Error::DuplicateDeclaration& x) {
            return sameIdent(x.ident, std::get<Error::DuplicateDeclaration>(b.value).ident);
          },
          [&](const Error::UndeclaredVariable& x) {
            return sameIdent(x.ident, std::get<Error::UndeclaredVariable>(b.value).ident);
          },
          [&](const Error::UndefinedFunction& x) {
            return sameIdent(x.ident, std::get<Error::UndefinedFunction>(b.value).ident);
          },
          [&](const Error::FunctionParamsMismatch& x) {
            const auto& y = std::get<Error::FunctionParamsMismatch>(b.value);
            return sameIdent(x.ident, y.ident) && x.expected == y.expected && x.got == y.got &&
                   x.funcType == y.funcType;
          },
          [&](const Error::SemanticError& x) {
            const auto& y = std::get<Error::SemanticError>(b.value);
            return x.pos == y.pos && x.msg == y.msg;
          },
          [&](const Error::TypeMismatch& x) {
            const auto& y = std::get<Error::TypeMismatch>(b.value);
            return x.pos == y.pos && x.expected == y.expected && x.got == y.got && x.msg == y.msg;
          },
          [&](const Error::InternalError& x) {
            const auto& y = std::get<Error::InternalError>(b.value);
            return x.pos == y.pos && x.msg == y.msg;
          },
      },
      a.value);
}

std::size_t Error::hash() const {
  // The case index stands for the case name: both tell the cases apart.
  const std::size_t seed = value.index() + 1;
  return std::visit(
      overloaded{
          [&](const DuplicateDeclaration& x) { return record::mix(seed, ast::hash(x.ident)); },
          [&](const UndeclaredVariable& x) { return record::mix(seed, ast::hash(x.ident)); },
          [&](const UndefinedFunction& x) { return record::mix(seed, ast::hash(x.ident)); },
          [&](const FunctionParamsMismatch& x) {
            std::size_t h = record::mix(seed, ast::hash(x.ident));
            h = record::mix(h, std::hash<std::int32_t>{}(x.expected));
            h = record::mix(h, std::hash<std::int32_t>{}(x.got));
            return record::mix(h, x.funcType.hash());
          },
          [&](const SemanticError& x) {
            return record::mix(record::mix(seed, hashOf(x.pos)), hashOf(x.msg));
          },
          [&](const TypeMismatch& x) {
            std::size_t h = record::mix(seed, hashOf(x.pos));
            h = record::mix(h, x.expected.hash());
            h = record::mix(h, x.got.hash());
            return record::mix(h, hashOf(x.msg));
          },
          [&](const InternalError& x) {
            return record::mix(record::mix(seed, hashOf(x.pos)), hashOf(x.msg));
          },
      },
      value);
}

std::string Error::toString() const {
  return std::visit(overloaded{
                        [](const DuplicateDeclaration& x) {
                          return "DuplicateDeclaration(" + ast::toString(x.ident) + ")";
                        },
                        [](const UndeclaredVariable& x) {
                          return "UndeclaredVariable(" + ast::toString(x.ident) + ")";
                        },
                        [](const UndefinedFunction& x) {
                          return "UndefinedFunction(" + ast::toString(x.ident) + ")";
                        },
                        [](const FunctionParamsMismatch& x) {
                          return "FunctionParamsMismatch(" + ast::toString(x.ident) + "," +
                                 std::to_string(x.expected) + "," + std::to_string(x.got) + "," +
                                 x.funcType.toString() + ")";
                        },
                        [](const SemanticError& x) {
                          return "SemanticError(" + ast::toString(x.pos) + "," + x.msg + ")";
                        },
                        [](const TypeMismatch& x) {
                          return "TypeMismatch(" + ast::toString(x.pos) + "," +
                                 x.expected.toString() + "," + x.got.toString() + "," + x.msg + ")";
                        },
                        [](const InternalError& x) {
                          return "InternalError(" + ast::toString(x.pos) + "," + x.msg + ")";
                        },
                    },
                    value);
}

namespace {

// A report is written into one string and sent with one write: a program with many errors prints
// many short pieces, which streams and temporary strings would make the larger part of its cost.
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

}  // namespace

void printPosition(ast::Position pos, std::ostream& out) {
  std::string text;
  appendPosition(text, pos);
  write(out, text);
}

void highlight(ast::Position pos, std::int32_t width, const text::LineIndex& source,
               std::ostream& out) {
  std::string text;
  appendHighlight(text, pos, width, source);
  write(out, text);
}

void printError(const Error& error, const text::LineIndex& source, std::ostream& out) {
  // One buffer per thread, kept from report to report.
  static thread_local std::string buffer;
  std::string& text = buffer;
  text.assign("Semantic error:\n");
  // Identifier errors underline the whole name: its length in UTF-16 code units, as columns count.
  auto name = [&text](const ast::Ident* ident, const char* prefix) {
    appendPosition(text, ident->pos);
    text += prefix;
    appendUtf8(text, ident->v);
    return static_cast<std::int32_t>(ident->v.size());
  };
  // Each case writes the position and the message, and gives where to underline and how wide.
  const auto [pos, width] = std::visit(
      overloaded{
          [&](const Error::DuplicateDeclaration& x) {
            return std::pair(x.ident->pos, name(x.ident, "Duplicate declaration of identifier "));
          },
          [&](const Error::UndeclaredVariable& x) {
            return std::pair(x.ident->pos, name(x.ident, "Undeclared variable "));
          },
          [&](const Error::UndefinedFunction& x) {
            return std::pair(x.ident->pos, name(x.ident, "Undefined function "));
          },
          [&](const Error::FunctionParamsMismatch& x) {
            appendPosition(text, x.ident->pos);
            text += "Function expects ";
            appendNumber(text, x.expected);
            text += " parameters, got ";
            appendNumber(text, x.got);
            text += "\n(function ";
            appendUtf8(text, x.ident->v);
            text += " has type (";
            for (std::size_t i = 0; i < x.funcType.params.size(); ++i) {
              if (i > 0) text += ", ";
              text += x.funcType.params[i].toString();
            }
            text += ") -> ";
            text += x.funcType.returnType.toString();
            text += ')';
            return std::pair(x.ident->pos, std::int32_t{1});
          },
          [&](const Error::SemanticError& x) {
            appendPosition(text, x.pos);
            text += x.msg;
            return std::pair(x.pos, std::int32_t{1});
          },
          [&](const Error::TypeMismatch& x) {
            appendPosition(text, x.pos);
            text += "Type mismatch: ";
            text += x.msg;
            text += "\nExpected: ";
            text += x.expected.toString();
            text += "\nGot: ";
            text += x.got.toString();
            return std::pair(x.pos, std::int32_t{1});
          },
          [&](const Error::InternalError& x) {
            appendPosition(text, x.pos);
            text += "Internal error: ";
            text += x.msg;
            return std::pair(x.pos, std::int32_t{1});
          },
      },
      error.value);
  text += '\n';
  appendHighlight(text, pos, width, source);
  write(out, text);
}

void printError(const Error& error, std::u16string_view source, std::ostream& out) {
  printError(error, text::LineIndex(source), out);
}

}  // namespace velk
