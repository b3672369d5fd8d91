#include "codegen/asmGenerator.h"

#include <utility>

#include "support/text.h"

namespace velk::asmGenerator {

using namespace assemblyIR;

namespace {

const Register& rsp() {
  return Stack::RSP;
}

}  // namespace

const std::map<char16_t, std::u16string>& escapedCharsMapping() {
  static const std::map<char16_t, std::u16string> mapping = [] {
    // The source language's escapes: letter after the backslash to the character it stands for.
    const std::pair<char16_t, char16_t> escapedChars[] = {{u'0', 0},   {u'b', 8},   {u't', 9},
                                                          {u'n', 10},  {u'f', 12},  {u'r', 13},
                                                          {u'\\', 92}, {u'\'', 39}, {u'"', 34}};
    std::map<char16_t, std::u16string> table;
    for (auto [letter, code] : escapedChars)
      table.emplace(code, std::u16string{u'\\', letter});
    return table;
  }();
  return mapping;
}

std::string escaped(std::u16string_view text) {
  const auto& mapping = escapedCharsMapping();
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    auto found = mapping.find(c);
    if (found == mapping.end()) {
      out += c;
    } else if (c == 0 && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
      out += u"\\000";
    } else {
      out += found->second;
    }
  }
  return text::encodeUtf8(out);
}

Lines funcPrologue(Stack& stack) {
  Operation push = stack.push(Size::Q64, RBP);
  return Lines{std::move(push), Move(RBP, rsp())};
}

Lines funcEpilogue() {
  return Lines{Move(rsp(), RBP), Pop(RBP), Return()};
}

AsmLine stackAlign() {
  return And(rsp(), ImmediateVal{-16});
}

Lines concatAll(Lines first, const std::vector<Lines>& rest) {
  for (const Lines& lines : rest)
    first += lines;
  return first;
}

}  // namespace velk::asmGenerator
