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

// What one run leaves behind. A null program with no errors means the source did not parse, since
// a syntax error goes to the test framework and not into this list. The program is built in the
// arena given to checkSource, so that arena has to outlive this value.
struct Checked {
  const mv::Program* program = nullptr;
  std::vector<Error> errors;
};

// A newline follows the last error too, so an empty list gives an empty string and the expected
// texts in the tables below end with one.
std::string errorTexts(const std::vector<Error>& errors) {
  std::string out;
  for (const Error& e : errors)
    out += e.toString() + "\n";
  return out;
}

// A syntax error is recorded with ADD_FAILURE, which marks the test failed without leaving the
// function; the fatal macros need a void function and would not compile in one that returns a
// pointer.
const ast::Program* parse(std::u16string_view source, Arena& arena) {
  parser::ParseResult parsed = parser::parse(source, arena);
  if (const std::string* message = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << "syntax error:\n" << *message;
    return nullptr;
  }
  return std::get<const ast::Program*>(parsed);
}

// The program through the two passes the driver runs: renamed as a whole, then checked as a whole.
Checked checkSource(std::u16string_view source, Arena& arena) {
  const ast::Program* tree = parse(source, arena);
  if (tree == nullptr) return {};
  Checked result;
  // Both passes append to the same vector, so the renamer has to run first twice over: for the
  // tables the checker reads, and for its errors to stand ahead of the checker's.
  const renamer::Tables tables = renamer::rename(tree, result.errors);
  result.program = check(tree, TypeCheckerCtx{tables, result.errors}, arena);
  return result;
}

// Every construct of the language, in uses that are all well typed.
TEST(TypeCheckerPrograms, ValidProgramsCoveringEveryConstructReportNothing) {
  // These programs are checked but not run, so what counts is that the types agree. In the first,
  // char[] name goes where a string is wanted, and pair(pair, int) forgets what its inner pair
  // holds, so fst nested can be stored in a pair(int, char). In the second, fst fst deep has
  // unknown type for the same reason and fits an int slot. The inner total and the r in the loop
  // redeclare an outer name in a new scope, which is allowed.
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
    // Non-fatal checks, so a failure in the first program does not keep the second from being
    // tried.
    EXPECT_NE(checked.program, nullptr);
    EXPECT_TRUE(checked.errors.empty()) << errorTexts(checked.errors);
  }
}

// Programs whose renaming reports errors, where the renamer's numbering decides what the checker
// sees: a declaration whose value uses the name being declared (undeclared, from an outer scope, as
// an array, as a pair, beyond a call's parameters), repeated declarations and parameters,
// undefined functions. Every renamer error comes first, then the checker's, each in its order, and
// the checker still lowers the whole program.
TEST(TypeCheckerPrograms, ErroneousProgramsReportTheRenamersErrorsThenTheCheckers) {
  struct Case {
    const char* name;
    const char16_t* source;
    std::string errors;
    // Ident(a,1) is the name a with the number the renamer gave it. In the first case both
    // parameters are Ident(a,0), while the a declared in the body is Ident(a,1) and its value
    // reads the parameter.
    std::string typed;
  };
  // The rule behind many cases: a value is renamed before the name it initialises, and an
  // undeclared use enters the name itself, with unknown type. So int x = x + 1 reports x as
  // undeclared, then its declaration as a duplicate, and both are Ident(x,0). The unknown type
  // stays despite the written int, which is why int v = true after an undeclared v draws no type
  // error, and why x = y between two such names is refused as unknown on both sides.
  const Case cases[] = {
      {"duplicate parameters; a body declaration reads the parameter",
       uR"(begin
  int f(int a, int a) is
    int a = a;
    return b
  end
  skip
end
)",
       "DuplicateDeclaration(Ident(a,0))\n"
       "UndeclaredVariable(Ident(b,0))\n",
       "Program(List(FuncDecl(Ident(f,0),List(Ident(a,0), Ident(a,0)),List(Assign(Ident(a,1),Ide"
       "nt(a,0)), Return(Ident(b,0))))),List())"},
      {"a repeated function keeps the first signature",
       uR"(begin
  int f(int a) is
    return a
  end
  bool f(bool c) is
    return c
  end
  skip
end
)",
       "DuplicateDeclaration(Ident(f,0))\n"
       "TypeMismatch(Position(6,12),int,bool,function f must return int)\n",
       "Program(List(FuncDecl(Ident(f,0),List(Ident(a,0)),List(Return(Ident(a,0)))), FuncDecl(Id"
       "ent(f,0),List(Ident(c,0)),List(Return(Ident(c,0))))),List())"},
      {"the declared name in its own value",
       uR"(begin
  int x = x + 1
end
)",
       "UndeclaredVariable(Ident(x,0))\n"
       "DuplicateDeclaration(Ident(x,0))\n",
       "Program(List(),List(Assign(Ident(x,0),BinaryOp(Ident(x,0),IntLiter(1),Add))))"},
      {"the declared name as an array",
       uR"(begin
  int[] a = [a[0], 1]
end
)",
       "UndeclaredVariable(Ident(a,0))\n"
       "DuplicateDeclaration(Ident(a,0))\n",
       "Program(List(),List(Assign(Ident(a,0),ArrayLiter(List(ArrayElem(Ident(a,0),IntLiter(0)),"
       " IntLiter(1))))))"},
      {"the declared name as a pair",
       uR"(begin
  pair(int, int) p = newpair(p, true)
end
)",
       "UndeclaredVariable(Ident(p,0))\n"
       "DuplicateDeclaration(Ident(p,0))\n",
       "Program(List(),List(Assign(Ident(p,0),ArrayLiter(List(Ident(p,0), BoolLiter(true))))))"},
      {"the declared name as a pair element",
       uR"(begin
  int q = fst q
end
)",
       "UndeclaredVariable(Ident(q,0))\n"
       "DuplicateDeclaration(Ident(q,0))\n",
       "Program(List(),List(Assign(Ident(q,0),ArrayElem(Ident(q,0),IntLiter(0)))))"},
      {"the declared name as an argument",
       uR"(begin
  int f(int a, int b) is
    return a
  end
  int y = call f(1, y)
end
)",
       "UndeclaredVariable(Ident(y,0))\n"
       "DuplicateDeclaration(Ident(y,0))\n",
       "Program(List(FuncDecl(Ident(f,0),List(Ident(a,0), Ident(b,0)),List(Return(Ident(a,0)))))"
       ",List(Assign(Ident(y,0),Call(Ident(f,0),List(IntLiter(1), Ident(y,0))))))"},
      {"the declared name beyond a call's parameters",
       uR"(begin
  int f(int a, int b) is
    return a
  end
  bool z = call f(true, true, z)
end
)",
       "UndeclaredVariable(Ident(z,0))\n"
       "DuplicateDeclaration(Ident(z,0))\n"
       "FunctionParamsMismatch(Ident(f,0),2,3,FuncType(int,List(int, int)))\n"
       "TypeMismatch(Position(5,19),int,bool,argument type mismatch in function f)\n"
       "TypeMismatch(Position(5,25),int,bool,argument type mismatch in function f)\n",
       "Program(List(FuncDecl(Ident(f,0),List(Ident(a,0), Ident(b,0)),List(Return(Ident(a,0)))))"
       ",List(Assign(Ident(z,0),Call(Ident(f,0),List(BoolLiter(true), BoolLiter(true))))))"},
      {"an undefined function and undeclared arguments, then repeated declarations",
       uR"(begin
  char w = call g(u, v, w);
  int v = 1;
  int v = true;
  bool v = v
end
)",
       "UndefinedFunction(Ident(g,0))\n"
       "UndeclaredVariable(Ident(u,0))\n"
       "UndeclaredVariable(Ident(v,0))\n"
       "UndeclaredVariable(Ident(w,0))\n"
       "DuplicateDeclaration(Ident(w,0))\n"
       "DuplicateDeclaration(Ident(v,0))\n"
       "DuplicateDeclaration(Ident(v,0))\n"
       "DuplicateDeclaration(Ident(v,0))\n",
       "Program(List(),List(Assign(Ident(w,0),Call(Ident(g,0),List(Ident(u,0), Ident(v,0), Ident"
       "(w,0)))), Assign(Ident(v,0),IntLiter(1)), Assign(Ident(v,0),BoolLiter(true)), Assign(Ide"
       "nt(v,0),Ident(v,0))))"},
      {"an outer name in a block, and a repeat there",
       uR"(begin
  int x = x;
  begin
    bool x = x;
    int n = n;
    string n = "n"
  end
end
)",
       "UndeclaredVariable(Ident(x,0))\n"
       "DuplicateDeclaration(Ident(x,0))\n"
       "UndeclaredVariable(Ident(n,0))\n"
       "DuplicateDeclaration(Ident(n,0))\n"
       "DuplicateDeclaration(Ident(n,0))\n",
       "Program(List(),List(Assign(Ident(x,0),Ident(x,0)), Assign(Ident(x,1),Ident(x,0)), Assign"
       "(Ident(n,0),Ident(n,0)), Assign(Ident(n,0),ArrayLiter(List(CharLiter(n))))))"},
      {"both sides of unknown type",
       uR"(begin
  int x = x;
  int y = y;
  x = y
end
)",
       "UndeclaredVariable(Ident(x,0))\n"
       "DuplicateDeclaration(Ident(x,0))\n"
       "UndeclaredVariable(Ident(y,0))\n"
       "DuplicateDeclaration(Ident(y,0))\n"
       "SemanticError(Position(4,3),assignment with both sides of unknown type is illegal)\n",
       "Program(List(),List(Assign(Ident(x,0),Ident(x,0)), Assign(Ident(y,0),Ident(y,0)), Assign"
       "(Ident(x,0),Ident(y,0))))"},
      {"names that are declared by their own use, in a loop and in branches",
       uR"(begin
  int k = call h(k);
  int h = call k(h);
  while m do
    int m = m
  done;
  if true then char t = t else int t = 't' fi
end
)",
       "UndefinedFunction(Ident(h,0))\n"
       "UndeclaredVariable(Ident(k,0))\n"
       "DuplicateDeclaration(Ident(k,0))\n"
       "UndefinedFunction(Ident(k,1))\n"
       "UndeclaredVariable(Ident(h,1))\n"
       "DuplicateDeclaration(Ident(h,1))\n"
       "UndeclaredVariable(Ident(m,0))\n"
       "UndeclaredVariable(Ident(t,0))\n"
       "DuplicateDeclaration(Ident(t,0))\n"
       "TypeMismatch(Position(7,40),int,char,variable t must be assigned a value of type int)\n",
       "Program(List(),List(Assign(Ident(k,0),Call(Ident(h,0),List(Ident(k,0)))), Assign(Ident(h"
       ",1),Call(Ident(k,1),List(Ident(h,1)))), While(Ident(m,0),List(Assign(Ident(m,1),Ident(m,"
       "0)))), If(BoolLiter(true),List(Assign(Ident(t,0),Ident(t,0))),List(Assign(Ident(t,1),Cha"
       "rLiter(t))))))"},
  };
  // The last case shows that functions and variables draw on one count per name: call h takes
  // Ident(h,0), so the variable h declared next is Ident(h,1). Its loop body is a new scope, so m
  // there is Ident(m,1) and no duplicate, although the loop condition has already entered m.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena arena;
    const Checked checked = checkSource(c.source, arena);
    EXPECT_EQ(errorTexts(checked.errors), c.errors);
    // Lowering goes on past errors. In the call f(true, true, z) the third argument is missing
    // from the tree because the signature has two parameters; z was still renamed, and so still
    // reported.
    EXPECT_EQ(mv::toString(checked.program), c.typed);
  }
}

// Shows how source constructs map to the smaller typed language: a pair becomes a two-element
// array literal, fst p becomes element 0 of p, println becomes a printf call, and the begin block
// leaves just its assignment in the outer list.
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
  // The newline inside CharLiter is a real newline character in both texts, so that literal breaks
  // the line in the middle of an item.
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
  // Compares node addresses, not contents: args[0] is the format, and args[1] must be the very
  // node on the left of the assignment.
  EXPECT_EQ(read->lhs.node(), read->rhs.as<mv::Call>()->args[1].node());
}

}  // namespace
}  // namespace velk::typeChecker
