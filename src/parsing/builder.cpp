/*
 * Hands a parse failure to the shared message renderer with a configuration that calls back here
 * to name unexpected input.
 */
#include "parsing/builder.h"

#include "parsing/lexer.h"

namespace velk::parser {

Builder::Builder() : config_{"end of input", &Builder::unexpectedToken} {}

std::string Builder::format(const parsing::Failure& failure, std::u16string_view input) const {
  return parsing::renderMessage(failure, input, config_);
}

parsing::Naming Builder::unexpectedToken(std::u16string_view rest, std::uint32_t,
                                         bool insideToken) {
  // Initialised on the first call and reused by later ones.
  static const parsing::RunLength runLength = lexer::rawRunLength;
  return parsing::nameRawInput(rest, insideToken, lexer::errTokens(), runLength);
}

const Builder& builder() {
  // The language makes this initialisation thread-safe, so concurrent first calls get one
  // instance.
  static const Builder instance;
  return instance;
}

}  // namespace velk::parser
