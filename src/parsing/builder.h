// The syntax-error builder: turns the one failure of a whole-program run into the message the
// user reads. It names unexpected raw input with the lexer's token recognisers, calls the end of
// the input "end of input" and shows one source line before and after the failing one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/parsing/Failure.h"
#include "support/parsing/Message.h"

namespace velk::parser {

class Builder {
 public:
  Builder();

  // The whole message, lines joined by newlines, no newline at the end.
  std::string format(const parsing::Failure& failure, std::u16string_view input) const;

  // Names the raw input at the start of `rest`: the single character inside a token, otherwise
  // the widest token recognised there or the run of input up to the next recognisable token.
  // The width the failing parser wanted plays no part.
  static parsing::Naming unexpectedToken(std::u16string_view rest, std::uint32_t wanted,
                                         bool insideToken);

 private:
  parsing::MessageConfig config_;
};

// The one builder, made on first use and shared by every parse.
const Builder& builder();

}  // namespace velk::parser
