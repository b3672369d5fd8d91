// The grammar's token parsers written as literals, for tests that build small grammars of their
// own: "while"_tok is the parser of the keyword while, as a rule of the grammar writes it.
#pragma once

#include <cstddef>
#include <string_view>

#include "parsing/lexer.h"

namespace velk::test {

inline parsing::Parser<parsing::Unit> operator""_tok(const char* symbol, std::size_t size) {
  return lexer::implicits(std::string_view(symbol, size));
}

}  // namespace velk::test
