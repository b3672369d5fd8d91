// Text encodings at the edges of the compiler. Source text is held as UTF-16 code units from the
// moment it is read, because every position and caret width counts code units; everything the
// compiler writes is encoded back to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velk::text {

// Decodes UTF-8 bytes; each malformed sequence becomes one U+FFFD, so no input is rejected here.
std::u16string decodeUtf8(std::string_view bytes);

// Encodes UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view units);

}  // namespace velk::text
