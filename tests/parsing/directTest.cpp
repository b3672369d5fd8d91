#include "parsing/direct.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parsing/parser.h"
#include "support/bigStack.h"
#include "support/text.h"

namespace velk::parser {
namespace {

// The direct reading must agree with the combinator grammar: where the grammar accepts a program
// it yields the very same tree, positions included, and where the grammar rejects one it gives up.
// An ASCII source is also read as bytes, which must give the same answer and the same tree.
// Returns whether the direct reading took the program.
bool agrees(const std::string& utf8) {
  const std::u16string source = text::decodeUtf8(utf8);
  Arena arena;
  const ast::Program* direct = parseDirect(source, arena);
  if (text::isAscii(utf8)) {
    const ast::Program* ofBytes = parseDirect(std::string_view(utf8), arena);
    EXPECT_EQ(ofBytes != nullptr, direct != nullptr) << "the bytes read otherwise:\n" << utf8;
    if (ofBytes != nullptr && direct != nullptr) {
      EXPECT_TRUE(ast::equalWithPositions(ofBytes, direct)) << "another tree of the bytes:\n"
                                                            << utf8;
    }
  }
  if (direct == nullptr) {
    EXPECT_FALSE(parsing::parseAll(parser(), source, &arena).value)
        << "given up on a well-formed program:\n"
        << utf8;
    return false;
  }
  EXPECT_EQ(grammarAgreement(source, direct), Agreement::Same) << "in:\n" << utf8;
  return true;
}

std::string wrap(const std::string& body) {
  return "begin\n" + body + "\nend\n";
}

// Well-formed programs where tokens, positions or precedence are easy to get wrong.
TEST(DirectTest, TakesWellFormedProgramsWithTheGrammarsTree) {
  const std::vector<std::string> bodies = {
      "int x = -5; x = - 5; x = --5; x = - -5; x = +5; x = 3 +5; x = 3 -5; x = a-1",
      "int x = -2147483648; x = 2147483647; x = 007",
      "bool b = !a && !!c || d; b = a == b; b = a != b; b = a < b == c; b = !(a >= b)",
      "int x = a * b / c % d + e - f * g; x = (a + b) * (c - d)",
      "bool b = a || b || c && d && e",
      "int x = len xs + ord c - chr 65; x = len a[1][2]; x = -x[0]; x = lenx + ordy",
      "char c = 'a'; c = '\\n'; c = '\\''; c = '\\\\'; string s = \"a\\tb\\\"c\"; s = \"\"",
      "pair(int, char[]) p = newpair(1, c); pair(pair, int[][]) q = null",
      "pair(pair(int, int)[], bool) p = null; pair(int, int)[] ps = [null, null]",
      "int[] ys = [1, 2]; int[][] xs = [ys, xs[1]]; ys = []; xs[0][1] = 3; read xs[0][0]; fst p = "
      "snd q; fst fst p = 1",
      "int x = call f(); x = call g(1, a + b); free p; print x; println \"s\"; exit 0",
      "if a then skip else begin skip; skip end fi; while (i < 3) do i = i + 1 done",
      "int int2 = 1; int2 = 2; bool iff = true; int _x = 0",
      "\tint x = 1;\n\t  int  y\t= 2 # a comment\t with a tab\n;\tx = y",
      "int é = 1; é = ٣ + 1; int x = 1\u3000",
  };
  for (const auto& body : bodies) {
    EXPECT_TRUE(agrees(wrap(body))) << "given up on:\n" << body;
  }
  const std::vector<std::string> programs = {
      "# leading comment\nbegin int f(int a, bool b) is return a end\n"
      "  pair(int, int) g() is pair(int, int) p = null; return p end\n"
      "  int[] h(char[] c, pair(int, int) q) is if true then return c else exit 1 fi end\n"
      "  int x = call f(1, true)\nend",
      "begin int f() is while true do skip done; begin return 1 end end skip end",
      "begin int x = 1 end # no newline at the end",
  };
  for (const auto& program : programs) {
    EXPECT_TRUE(agrees(program)) << "given up on:\n" << program;
  }
}

// Programs the grammar rejects, each at a place the direct reading has to notice itself.
TEST(DirectTest, GivesUpWhereTheGrammarRejects) {
  const std::vector<std::string> programs = {
      wrap("bool b = a < b < c"),
      wrap("bool b = a == b != c"),
      wrap("int x = 2147483648"),
      wrap("int x = -2147483649"),
      wrap("int x = 1;"),
      wrap("x = f(1)"),
      wrap("call f()"),
      wrap("string s = \"é\""),
      wrap("char c = '\"'"),
      wrap("char c = '\\q'"),
      wrap("int x = !=1"),
      wrap("int x = + 1"),
      wrap("int *x = 1"),
      wrap("pair(pair(int, int), int) p = null"),
      wrap("int[ x = 1"),
      wrap("int x = 1 == = 2"),
      wrap("int begin = 1"),
      "begin int f() is skip end skip end",
      "begin skip end end",
      "begin skip",
      "",
  };
  for (const auto& program : programs) {
    EXPECT_FALSE(agrees(program)) << "taken:\n" << program;
  }
}

// Nesting is bounded by the stack, not by a fixed depth: programs nested thousands of levels deep
// stay on the direct path, with the grammar's tree.
TEST(DirectTest, TakesDeeplyNestedProgramsWithTheGrammarsTree) {
  bigStack::run([] {
    constexpr int depth = 3000;
    std::string blocks;
    std::string parens = "int x = ";
    std::string negations = "int y = ";
    for (int i = 0; i < depth; ++i) {
      blocks += "begin ";
      parens += "(";
      negations += "- ";
    }
    blocks += "skip";
    parens += "1";
    negations += "x";
    for (int i = 0; i < depth; ++i) {
      blocks += " end";
      parens += ")";
    }
    for (const std::string& body : {blocks, parens, negations}) {
      EXPECT_TRUE(agrees(wrap(body))) << body.substr(0, 40);
    }
    return 0;
  });
}

// Every golden program: the direct reading agrees with the grammar, and takes each program that
// the grammar accepts.
TEST(DirectTest, AgreesOnEveryGoldenProgram) {
  bigStack::run([] {
    int taken = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELK_GOLDEN_DIR)) {
      if (entry.path().extension() != ".velk") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      if (agrees(content.str())) ++taken;
    }
    EXPECT_GT(taken, 50);
  });
}

}  // namespace
}  // namespace velk::parser
