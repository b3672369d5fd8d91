// The token level of the grammar: white space and comments, and the token parsers every grammar
// rule is written with, over the lexical facts of tokens.h. Every token parser here is a lexeme: it
// skips the white space and comments after its token, and a failure past the token's first
// character is marked as lying inside the token, so the message names the single character found
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/tokens.h"
#include "support/parsing/Message.h"
#include "support/parsing/Parser.h"

namespace velk::lexer {

using parsing::Parser;
using parsing::Unit;

// White space and "#" comments up to the end of the line; never fails.
const Parser<Unit>& whiteSpace();

// An identifier that is not a keyword; its text.
const Parser<std::u16string>& ident();
// An integer literal with an optional sign directly before its digits; its value.
const Parser<std::int32_t>& integer();
// A character literal; its (ASCII) character.
const Parser<char16_t>& charLit();
// A string literal; its (ASCII) text with escapes replaced.
const Parser<std::u16string>& stringLit();

// The parser of a keyword, operator or other symbol written in a grammar rule. A keyword must not
// run on into an identifier letter, an operator must not be the start of a longer operator.
Parser<Unit> implicits(std::string_view symbol);

// A "-" directly followed by a decimal digit, nothing skipped: the start of a negative literal.
const Parser<char16_t>& negateCheck();

// White space and comments, then p, then the end of the input.
template <typename T>
Parser<T> fully(Parser<T> p) {
  return whiteSpace() >> p << parsing::eof();
}

// The recognisers that name unexpected input in syntax errors, in order.
const std::vector<parsing::Recogniser>& errTokens();

// The length of the run of unrecognised input at the start of `rest`: up to the first place after
// its first character where one of errTokens() matches, found in one pass over the input (trying
// every recogniser everywhere would rescan a long run of digits from each of its places).
std::size_t rawRunLength(std::u16string_view rest);

}  // namespace velk::lexer
