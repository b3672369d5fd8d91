#include "driver/Error.h"

#include <algorithm>
#include <functional>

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

void printPosition(ast::Position pos, std::ostream& out) {
  out << "(line " << pos.line << ", column " << pos.column << "):\n";
}

void highlight(ast::Position pos, std::int32_t width, const text::LineIndex& source,
               std::ostream& out) {
  const std::int64_t blanks = std::int64_t{pos.column} + 2;
  std::string excerpt = "  >" + text::encodeUtf8(source.line(pos.line - 1)) + "\n";
  excerpt += "  >" + text::encodeUtf8(source.line(pos.line)) + "\n";
  excerpt += std::string(static_cast<std::size_t>(std::max<std::int64_t>(blanks, 0)), ' ');
  excerpt += std::string(static_cast<std::size_t>(std::max(width, 0)), '^');
  excerpt += "\n  >" + text::encodeUtf8(source.line(pos.line + 1)) + "\n";
  out << excerpt;
}

void printError(const Error& error, const text::LineIndex& source, std::ostream& out) {
  struct Report {
    ast::Position pos;
    std::string message;
    std::int32_t width;
  };
  // Identifier errors underline the whole name: its length in UTF-16 code units, as columns count.
  auto nameReport = [](const ast::Ident* ident, const char* prefix) {
    return Report{ident->pos, prefix + text::encodeUtf8(ident->v),
                  static_cast<std::int32_t>(ident->v.size())};
  };
  const Report report = std::visit(
      overloaded{
          [&](const Error::DuplicateDeclaration& x) {
            return nameReport(x.ident, "Duplicate declaration of identifier ");
          },
          [&](const Error::UndeclaredVariable& x) {
            return nameReport(x.ident, "Undeclared variable ");
          },
          [&](const Error::UndefinedFunction& x) {
            return nameReport(x.ident, "Undefined function ");
          },
          [](const Error::FunctionParamsMismatch& x) {
            std::string params;
            for (std::size_t i = 0; i < x.funcType.params.size(); ++i) {
              if (i > 0) params += ", ";
              params += x.funcType.params[i].toString();
            }
            return Report{x.ident->pos,
                          "Function expects " + std::to_string(x.expected) + " parameters, got " +
                              std::to_string(x.got) + "\n(function " +
                              text::encodeUtf8(x.ident->v) + " has type (" + params + ") -> " +
                              x.funcType.returnType.toString() + ")",
                          1};
          },
          [](const Error::SemanticError& x) {
            return Report{x.pos, x.msg, 1};
          },
          [](const Error::TypeMismatch& x) {
            return Report{x.pos,
                          "Type mismatch: " + x.msg + "\nExpected: " + x.expected.toString() +
                              "\nGot: " + x.got.toString(),
                          1};
          },
          [](const Error::InternalError& x) {
            return Report{x.pos, "Internal error: " + x.msg, 1};
          },
      },
      error.value);
  out << "Semantic error:\n";
  printPosition(report.pos, out);
  out << report.message << '\n';
  highlight(report.pos, report.width, source, out);
}

void printError(const Error& error, std::u16string_view source, std::ostream& out) {
  printError(error, text::LineIndex(source), out);
}

}  // namespace velk
