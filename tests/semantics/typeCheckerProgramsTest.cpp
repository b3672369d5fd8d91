// Whole programs through the front end: parsed, renamed, then type-checked.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "parsing/parser.h"
#include "semantics/renamer.h"
#include "semantics/typeChecker.h"
#include "support/arena.h"

namespace velk::typeChecker {
namespace {

namespace mv = microVelk;

struct Checked {
  const mv::Program* program = nullptr;
  std::vector<Error> errors;
};

std::string errorTexts(const std::vector<Error>& errors) {
  std::string out;
  for (const Error& e : errors)
    out += e.toString() + "\n";
  return out;
}

const ast::Program* parse(std::u16string_view source, Arena& arena) {
  parser::ParseResult parsed = parser::parse(source, arena);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << "syntax error:\n" << *message;
    return nullptr;
  }
  return std::get<const ast::Program*>(parsed);
}

// The program renamed as a whole and then checked as a whole. Every program is also put through
// `analyse`, which renames and checks it piece by piece: the typed program and the errors, in
// order, must be the same.
Checked checkSource(std::u16string_view source, Arena& arena) {
  const Arena::Use use(arena);
  const ast::Program* tree = parse(source, arena);
  if (tree == nullptr) return {};
  Checked result;
  const renamer::Tables tables = renamer::rename(tree, result.errors);
  result.program = check(tree, TypeCheckerCtx{tables, result.errors});

  Checked fused;
  fused.program = analyse(parse(source, arena), fused.errors);
  EXPECT_EQ(errorTexts(fused.errors), errorTexts(result.errors));
  EXPECT_EQ(mv::toString(fused.program), mv::toString(result.program));
  return result;
}

// Every construct of the language, in uses that are all well typed.
TEST(TypeCheckerPrograms, ValidProgramsCoveringEveryConstructReportNothing) {
  const char16_t* programs[] = {
      uR"(begin
  int sum(int[] xs, int n) is
    int i = 0;
    int s = 0;
    while i < n do
      s = s + xs[i];
      i = i + 1
    done;
    return s
  end
  pair(int, char) mk(int a, char b) is
    pair(int, char) r = newpair(a, b);
    return r
  end
  string greet(char[] name) is
    if len name > 0 then return name else return "nobody" fi
  end
  int[] xs = [1, 2, 3];
  int total = call sum(xs, len xs);
  pair(int, char) p = call mk(1, 'a');
  int v = fst p;
  fst p = v * 2 - 1 / 1 % 1;
  char c = snd p;
  snd p = chr (ord c + 1);
  pair(pair, int) nested = newpair(p, 3);
  pair(int, char) back = fst nested;
  char[] name = ['b', 'o'];
  string s = call greet(name);
  string t = name;
  string u = ['x', c];
  bool b = !(total > 1) || (total >= 1 && total <= 2) || total != 3 || 'a' < 'b' || s == t;
  int[] none = [];
  int[] four = [4];
  int[][] grid = [xs, none, four];
  grid[0][1] = -grid[2][0];
  read total;
  read c;
  if b then println "yes" else print 'n' fi;
  begin
    int total = 5;
    println total
  end;
  println b;
  println name;
  println p;
  println null;
  println grid;
  free xs;
  free p;
  skip;
  exit total
end
)",
      uR"(begin
  int fact(int n) is
    if n <= 1 then return 1 else skip fi;
    int r = call fact(n - 1);
    return n * r
  end
  bool isNull(pair(int, int) p) is
    return p == null
  end
  pair(int, int) q = null;
  bool n = call isNull(q);
  q = newpair(1, 2);
  int[] seven = [7];
  pair(pair, int[]) deep = newpair(q, seven);
  int[] arr = snd deep;
  arr[0] = fst fst deep;
  pair(int, int)[] pairs = [q, null, q];
  pair(int, int) first = pairs[0];
  char[] bee = ['b'];
  string[] words = ["a", bee, "c"];
  int r = call fact(5);
  while false do
    int r = 1;
    r = r + 1
  done;
  exit r
end
)",
  };
  for (const char16_t* source : programs) {
    Arena arena;
    const Checked checked = checkSource(source, arena);
    EXPECT_NE(checked.program, nullptr);
    EXPECT_TRUE(checked.errors.empty()) << errorTexts(checked.errors);
  }
}

// Programs whose renaming reports errors, chosen where renaming as the checker goes differs most
// from renaming first: a declaration whose value uses the name being declared (undeclared, from
// an outer scope, as an array, as a pair, beyond a call's parameters), repeated declarations and
// parameters, undefined functions. `checkSource` compares the two.
TEST(TypeCheckerPrograms, ErroneousProgramsReportTheSameWhenRenamedAsChecked) {
  const char16_t* programs[] = {
      uR"(begin
  int f(int a, int a) is
    int a = a;
    return b
  end
  bool f(bool c) is
    return c
  end
  int x = x + 1;
  int y = call f(1, y);
  bool z = call f(true, true, z);
  int[] a = [a[0], 1];
  pair(int, int) p = newpair(p, true);
  int q = fst q;
  char w = call g(u, v, w);
  int v = 1;
  int v = true;
  bool v = v;
  begin
    bool x = x;
    int n = n;
    string n = "n"
  end;
  x = y
end
)",
      uR"(begin
  int k = call h(k);
  int h = call k(h);
  while m do
    int m = m
  done;
  if true then char t = t else int t = 't' fi
end
)",
  };
  for (const char16_t* source : programs) {
    Arena arena;
    const Checked checked = checkSource(source, arena);
    EXPECT_FALSE(checked.errors.empty());
  }
}

TEST(TypeCheckerPrograms, AProgramLowersToItsTypedForm) {
  Arena arena;
  const Checked checked = checkSource(
      uR"(begin
  int inc(int x) is
    return x + 1
  end
  int y = 0;
  read y;
  y = call inc(y);
  pair(int, int) p = newpair(y, 2);
  begin
    skip;
    fst p = 3
  end;
  println "ok"
end
)",
      arena);
  ASSERT_TRUE(checked.errors.empty()) << errorTexts(checked.errors);
  std::string text;
  for (const mv::FuncDecl* f : checked.program->funcs)
    text += mv::toString(f) + "\n";
  for (const mv::Stmt& s : checked.program->stmts)
    text += mv::toString(s) + "\n";
  EXPECT_EQ(text,
            "FuncDecl(Ident(inc,0),List(Ident(x,0)),List(Return(BinaryOp(Ident(x,0),IntLiter(1),"
            "Add))))\n"
            "Assign(Ident(y,0),IntLiter(0))\n"
            "Assign(Ident(y,0),Call(read,List(ArrayLiter(List(CharLiter( ), CharLiter(%), "
            "CharLiter(d))), Ident(y,0))))\n"
            "Assign(Ident(y,0),Call(Ident(inc,0),List(Ident(y,0))))\n"
            "Assign(Ident(p,0),ArrayLiter(List(Ident(y,0), IntLiter(2))))\n"
            "Assign(ArrayElem(Ident(p,0),IntLiter(0)),IntLiter(3))\n"
            "Call(printf,List(ArrayLiter(List(CharLiter(%), CharLiter(s), CharLiter(\n))), "
            "ArrayLiter(List(CharLiter(o), CharLiter(k)))))\n");
  // The lowered read shares its destination between the assignment and the call.
  const auto* read = checked.program->stmts[1].as<mv::Assign>();
  EXPECT_EQ(read->lhs.node(), read->rhs.as<mv::Call>()->args[1].node());
}

}  // namespace
}  // namespace velk::typeChecker
