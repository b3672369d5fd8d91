/*
 * Sorts single UTF-16 units beyond ASCII into letters, white space and decimal digits through ICU;
 * half of a surrogate pair is none of these, so it cannot form an identifier.
 */
#include "parsing/tokens.h"

#include <unicode/uchar.h>

namespace velk::tokens::detail {

bool isIdentStartBeyondAscii(char16_t c) {
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

bool isWhiteSpaceBeyondAscii(char16_t c) {
  return u_isWhitespace(c);
}

int digitBeyondAscii(char16_t c) {
  if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(c);
}

}  // namespace velk::tokens::detail
