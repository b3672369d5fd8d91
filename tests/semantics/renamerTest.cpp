#include "semantics/renamer.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/bigStack.h"
#include "support/text.h"

namespace velk::renamer {
namespace {

using types::FuncType;
using types::SemType;

// Builds small programs by hand. Every identifier gets its own column, so an error can be told
// apart from another about the same name.
class RenamerTest : public ::testing::Test {
 protected:
  Arena arena;
  std::int32_t column = 0;
  std::vector<Error> errors;

  ast::Position next() { return ast::Position{1, ++column}; }
  const ast::Ident* id(const char16_t* name) { return ast::make<ast::Ident>(arena, name, next()); }
  ast::Type intType() { return ast::make<ast::IntType>(arena, next()); }
  ast::Expr num(int v) { return ast::make<ast::IntLiter>(arena, v, next()); }
  ast::Stmt decl(const ast::Ident* name, ast::RValue value, ast::Type type = {}) {
    return ast::make<ast::VarDecl>(arena, type ? type : intType(), name, value, next());
  }
  ast::Stmt assign(ast::LValue lhs, ast::RValue value) {
    return ast::make<ast::Assign>(arena, lhs, value, next());
  }
  ast::Stmt block(std::vector<ast::Stmt> stmts) {
    return ast::make<ast::Block>(arena, list(stmts), next());
  }
  ast::Stmt branch(std::vector<ast::Stmt> thenStmt, std::vector<ast::Stmt> elseStmt) {
    return ast::make<ast::If>(arena, ast::make<ast::BoolLiter>(arena, true, next()), list(thenStmt),
                              list(elseStmt), next());
  }
  ast::Stmt skip() { return ast::make<ast::Skip>(arena, next()); }
  const ast::Call* call(const ast::Ident* name, std::vector<ast::Expr> args) {
    return ast::make<ast::Call>(arena, name, std::move(args), next());
  }
  const ast::FuncDecl* func(const ast::Ident* name, std::vector<const ast::Ident*> params,
                            std::vector<ast::Stmt> body, ast::Type returnType = {}) {
    std::vector<const ast::Param*> ps;
    for (const ast::Ident* p : params)
      ps.push_back(ast::make<ast::Param>(arena, intType(), p, next()));
    return ast::make<ast::FuncDecl>(arena, returnType ? returnType : intType(), name, ps,
                                    list(body), next());
  }
  static ast::Stmts list(const std::vector<ast::Stmt>& stmts) {
    return *ast::Stmts::fromVector(stmts);
  }

  Tables run(std::vector<const ast::FuncDecl*> funcs, std::vector<ast::Stmt> main) {
    return rename(ast::make<ast::Program>(arena, std::move(funcs), list(main), next()), errors);
  }
  // Each error as its record text and the column of the identifier it holds.
  std::vector<std::string> reported() const {
    std::vector<std::string> out;
    for (const Error& e : errors) {
      const ast::Ident* ident = std::visit(
          [](const auto& c) -> const ast::Ident* {
            if constexpr (requires { c.ident; })
              return c.ident;
            else
              return nullptr;
          },
          e.value);
      out.push_back(e.toString() + " at " + std::to_string(ident ? ident->pos.column : 0));
    }
    return out;
  }
  // What the tables recorded for the key of `ident`, or nothing.
  static std::optional<SemType> varOf(const Tables& tables, const ast::Ident* ident) {
    const Tables::Variable* found = tables.variable(ident);
    return found ? std::optional<SemType>(found->ty()) : std::nullopt;
  }
  static std::optional<FuncType> funcOf(const Tables& tables, const ast::Ident* ident) {
    const FuncType* found = tables.funcType(ident);
    return found ? std::optional<FuncType>(*found) : std::nullopt;
  }
  static std::string at(const ast::Ident* ident) {
    return " at " + std::to_string(ident->pos.column);
  }
};

TEST_F(RenamerTest, DuplicateInOneScopeTakesTheEarlierNumber) {
  const ast::Ident *x1 = id(u"x"), *x2 = id(u"x");
  Tables tables = run({}, {decl(x1, num(1)), decl(x2, num(2))});
  EXPECT_EQ(reported(), std::vector<std::string>{"DuplicateDeclaration(Ident(x,0))" + at(x2)});
  EXPECT_EQ(x1->uid, 0);
  EXPECT_EQ(x2->uid, 0);
  // One entry for the key: the second declaration is not numbered as a declaration of its own.
  ASSERT_NE(tables.variable(x1), nullptr);
  EXPECT_EQ(tables.variable(x1)->decl, 0);
  EXPECT_EQ(varOf(tables, x1), SemType::Int());
}

TEST_F(RenamerTest, InnerScopesShadowAndSiblingsNumberInOrder) {
  const ast::Ident *x1 = id(u"x"), *x2 = id(u"x"), *xUse = id(u"x"), *xAfter = id(u"x");
  const ast::Ident *t = id(u"t"), *e = id(u"t");
  run({}, {decl(x1, num(1)), block({decl(x2, num(2)), assign(xUse, num(3))}),
           assign(xAfter, num(4)), branch({decl(t, num(0))}, {decl(e, num(0))})});
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(x2->uid, 1);
  EXPECT_EQ(xUse->uid, 1);
  EXPECT_EQ(xAfter->uid, 0);  // the block's x is gone
  EXPECT_EQ(t->uid, 0);
  EXPECT_EQ(e->uid, 1);
}

TEST_F(RenamerTest, DeclarationValueIsResolvedBeforeTheName) {
  // int x = x with no outer x: the use is reported and declared, so the declaration duplicates it.
  const ast::Ident *declared = id(u"x"), *used = id(u"x");
  Tables tables = run({}, {decl(declared, used)});
  EXPECT_EQ(reported(),
            (std::vector<std::string>{"UndeclaredVariable(Ident(x,0))" + at(used),
                                      "DuplicateDeclaration(Ident(x,0))" + at(declared)}));
  EXPECT_EQ(varOf(tables, declared), SemType::Unknown());

  // The same inside a block whose enclosing scope declares x: the value reads the outer x.
  errors.clear();
  const ast::Ident *outer = id(u"y"), *inner = id(u"y"), *value = id(u"y");
  run({}, {decl(outer, num(1)), block({decl(inner, value)})});
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(value->uid, 0);
  EXPECT_EQ(inner->uid, 1);
}

TEST_F(RenamerTest, UndeclaredVariablesAreReportedOncePerScopeInSourceOrder) {
  const ast::Ident *x = id(u"x"), *y = id(u"y"), *xAgain = id(u"x");
  const ast::Ident *a = id(u"a"), *i = id(u"i");
  const ast::Ident *z1 = id(u"z"), *z2 = id(u"z");
  const ast::Ident *w = id(u"w"), *wDecl = id(u"w");
  ast::LValue elem = ast::make<ast::ArrayElem>(arena, a, NonEmpty<ast::Expr>(i), next());
  run({},
      {assign(x, y), assign(xAgain, num(0)), assign(elem, num(0)),
       branch({assign(z1, num(0))}, {assign(z2, num(0))}), assign(w, num(0)), decl(wDecl, num(1))});
  EXPECT_EQ(reported(), (std::vector<std::string>{
                            "UndeclaredVariable(Ident(x,0))" + at(x),
                            "UndeclaredVariable(Ident(y,0))" + at(y),
                            "UndeclaredVariable(Ident(a,0))" + at(a),
                            "UndeclaredVariable(Ident(i,0))" + at(i),
                            "UndeclaredVariable(Ident(z,0))" + at(z1),
                            "UndeclaredVariable(Ident(z,1))" + at(z2),
                            "UndeclaredVariable(Ident(w,0))" + at(w),
                            "DuplicateDeclaration(Ident(w,0))" + at(wDecl),
                        }));
  EXPECT_EQ(xAgain->uid, 0);
}

TEST_F(RenamerTest, FunctionsParametersAndTheirScopes) {
  const ast::Ident *f = id(u"f"), *fVar = id(u"f");
  const ast::Ident *a1 = id(u"a"), *a2 = id(u"a");
  const ast::Ident *p = id(u"p"), *pLocal = id(u"p"), *pUse = id(u"p");
  const ast::Ident *mainOnly = id(u"m"), *mainUse = id(u"m");
  const ast::Ident *gCallsH = id(u"h"), *h = id(u"h"), *hSelf = id(u"h");
  Tables tables =
      run({func(f, {a1, a2}, {ast::make<ast::Return>(arena, num(0), next())}),
           func(id(u"g"), {p},
                {decl(pLocal, num(1)), assign(pUse, mainUse), decl(id(u"r"), call(gCallsH, {}))}),
           func(h, {}, {decl(id(u"s"), call(hSelf, {}))})},
          {decl(fVar, num(0)), decl(mainOnly, num(1))});
  EXPECT_EQ(reported(), (std::vector<std::string>{"DuplicateDeclaration(Ident(a,0))" + at(a2),
                                                  "UndeclaredVariable(Ident(m,0))" + at(mainUse)}));
  EXPECT_EQ(f->uid, 0);
  EXPECT_EQ(fVar->uid, 1);    // functions are numbered first
  EXPECT_EQ(pLocal->uid, 1);  // shadows the parameter without complaint
  EXPECT_EQ(pUse->uid, 1);
  EXPECT_EQ(mainOnly->uid, 1);      // the function's placeholder m took 0
  EXPECT_EQ(gCallsH->uid, h->uid);  // called before its declaration
  EXPECT_EQ(hSelf->uid, h->uid);
  EXPECT_EQ(funcOf(tables, f), (FuncType{SemType::Int(), {SemType::Int(), SemType::Int()}}));
}

// Renamed a function at a time, each one's variables forgotten once it is done: the numbers are
// those of renaming the whole program, a function's variables are found while it is the last one
// renamed, and a name that also names a function keeps every entry.
TEST_F(RenamerTest, ForgottenVariablesLeaveTheNumbersAndTheFunctions) {
  const ast::Ident *f = id(u"f"), *g = id(u"g");
  const ast::Ident *x1 = id(u"x"), *x1Use = id(u"x"), *x2 = id(u"x"), *x2Use = id(u"x");
  const ast::Ident *fVar = id(u"f"), *fVarUse = id(u"f"), *y = id(u"y");
  const ast::FuncDecl* first = func(f, {x1}, {assign(x1Use, num(1)), decl(fVar, num(2))});
  const ast::FuncDecl* second =
      func(g, {}, {decl(x2, num(3)), assign(x2Use, fVarUse), decl(y, num(4))});
  std::vector<Error> declarationErrors;
  Renaming renaming(declarationErrors, errors);
  renaming.declare(first);
  renaming.declare(second);
  renaming.function(first);
  const Tables& tables = renaming.tables();
  EXPECT_EQ(varOf(tables, x1), SemType::Int());
  renaming.forgetVariables();
  EXPECT_EQ(varOf(tables, x1), std::nullopt);
  EXPECT_EQ(varOf(tables, fVar), SemType::Int());  // its name names a function too
  renaming.function(second);
  EXPECT_EQ(x2->uid, 1);  // numbered after the forgotten one
  EXPECT_EQ(x2Use->uid, 1);
  EXPECT_EQ(varOf(tables, x2), SemType::Int());
  EXPECT_EQ(varOf(tables, y), SemType::Int());
  // The declarations go on being counted: x, f, then x, the undeclared f's placeholder and y.
  EXPECT_EQ(tables.variable(x2)->decl, 2);
  EXPECT_EQ(tables.variable(y)->decl, 4);
  renaming.forgetVariables();
  EXPECT_EQ(varOf(tables, x2), std::nullopt);
  EXPECT_EQ(funcOf(tables, f), (FuncType{SemType::Int(), {SemType::Int()}}));
  EXPECT_EQ(funcOf(tables, g), (FuncType{SemType::Int(), {}}));
  EXPECT_EQ(tables.variableCount(), 5u);
  EXPECT_EQ(reported(), std::vector<std::string>{"UndeclaredVariable(Ident(f,2))" + at(fVarUse)});
}

TEST_F(RenamerTest, DuplicateFunctionKeepsTheFirstSignature) {
  const ast::Ident *f1 = id(u"f"), *f2 = id(u"f");
  const ast::Ident *a1 = id(u"a"), *a2 = id(u"a");
  ast::Stmt ret = ast::make<ast::Return>(arena, num(0), next());
  Tables tables = run({func(f1, {}, {ret}),
                       func(f2, {a1}, {decl(a2, num(0))}, ast::make<ast::BoolType>(arena, next()))},
                      {skip()});
  EXPECT_EQ(reported(), std::vector<std::string>{"DuplicateDeclaration(Ident(f,0))" + at(f2)});
  EXPECT_EQ(f2->uid, 0);
  EXPECT_EQ(funcOf(tables, f1), (FuncType{SemType::Int(), {}}));
  // The duplicate's parameters and body are still renamed in scopes of their own.
  EXPECT_EQ(a1->uid, 0);
  EXPECT_EQ(a2->uid, 1);
}

TEST_F(RenamerTest, UndefinedFunctionGetsAPlaceholderInTheCurrentScope) {
  const ast::Ident *g1 = id(u"g"), *g2 = id(u"g"), *g3 = id(u"g"), *gElse = id(u"g");
  const ast::Ident* arg = id(u"u");
  const ast::Call* first = call(g1, {num(1), ast::make<ast::BoolLiter>(arena, true, next())});
  Tables tables =
      run({}, {decl(id(u"a"), first), decl(id(u"b"), call(g2, {arg})),
               branch({decl(id(u"c"), call(g3, {}))}, {decl(id(u"d"), call(gElse, {}))})});
  EXPECT_EQ(reported(), (std::vector<std::string>{"UndefinedFunction(Ident(g,0))" + at(g1),
                                                  "UndeclaredVariable(Ident(u,0))" + at(arg)}));
  EXPECT_EQ(g3->uid, 0);
  EXPECT_EQ(gElse->uid, 0);
  EXPECT_EQ(funcOf(tables, g1),
            (FuncType{SemType::Unknown(), {SemType::Unknown(), SemType::Unknown()}}));

  // In a branch, the placeholder lives in the branch: the sibling branch reports again.
  errors.clear();
  const ast::Ident *k1 = id(u"k"), *k2 = id(u"k");
  run({}, {branch({decl(id(u"e"), call(k1, {}))}, {decl(id(u"e"), call(k2, {}))})});
  EXPECT_EQ(reported(), (std::vector<std::string>{"UndefinedFunction(Ident(k,0))" + at(k1),
                                                  "UndefinedFunction(Ident(k,1))" + at(k2)}));
}

// Names are numbered by their text, whatever copy of it a lookup is given: long names that share
// their first eight units stay apart, and a reader's cache placed by address never answers for a
// text that only shares the address and length of another, or a beginning.
TEST(NameTable, NumbersEachTextOnceWhateverCopyIsAsked) {
  // The table keeps views: the texts outlive it.
  std::deque<std::u16string> more;
  NameTable names;
  const std::u16string texts[] = {u"x", u"longName1", u"longName2", u"longNam", u"", u"x1"};
  for (std::size_t k = 0; k < std::size(texts); ++k)
    EXPECT_EQ(names.intern(texts[k]), static_cast<std::int32_t>(k));
  // Enough further names to make the table grow while the first ones are kept.
  for (int k = 0; k < 5000; ++k)
    names.intern(more.emplace_back(u"n" + std::u16string(1, static_cast<char16_t>(u'a' + k % 26)) +
                                   std::u16string(static_cast<std::size_t>(k / 26 + 1), u'z')));
  NameTable::Recent recent;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(texts); ++k) {
      const std::u16string copy = texts[k];
      EXPECT_EQ(names.find(copy, recent), static_cast<std::int32_t>(k));
      EXPECT_EQ(names.find(texts[k], recent), static_cast<std::int32_t>(k));
      EXPECT_EQ(names.intern(copy), static_cast<std::int32_t>(k));
    }
  }
  // Every text written in turn into one buffer, so that each is asked at the address and often
  // with the length of the one asked before it, in every build.
  std::u16string buffer(16, u' ');
  NameTable::Recent sameAddress;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(texts); ++k) {
      std::copy(texts[k].begin(), texts[k].end(), buffer.begin());
      const std::u16string_view view(buffer.data(), texts[k].size());
      EXPECT_EQ(names.find(view, sameAddress), static_cast<std::int32_t>(k));
      EXPECT_EQ(names.intern(view), static_cast<std::int32_t>(k));
    }
  }
  const std::u16string absent = u"longName3";
  EXPECT_EQ(names.find(absent, recent), -1);
  EXPECT_EQ(names.find(std::u16string_view(texts[1]).substr(0, 4), recent), -1);
  EXPECT_EQ(names.size(), std::size(texts) + 5000);
}

// The processor time the calling thread has used so far, in seconds: unlike the wall time, it
// hardly moves with the load of a shared machine.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A program of `n` nested blocks, each declaring the same name and reading the outermost one,
// then `n` declarations of one name and `n` of distinct names in the top scope. Renaming it must
// cost time linear in `n`: a lookup that walked the scopes, a duplicate check that scanned the
// current scope or a name table that probed long chains would make it quadratic.
class RenamerCost : public RenamerTest {
 protected:
  // The least processor time of three renamings of the program of size `n`, with its errors and
  // numbers checked.
  double seconds(int n) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      errors.clear();
      const ast::Ident* outer = id(u"x");
      std::vector<const ast::Ident*> uses;
      ast::Stmt inner = skip();
      for (int i = 0; i < n; ++i) {
        uses.push_back(id(u"y"));
        inner = block({decl(id(u"x"), uses.back()), inner});
      }
      std::vector<ast::Stmt> main{decl(id(u"y"), num(0)), decl(outer, num(1)), inner};
      for (int i = 0; i < n; ++i)
        main.push_back(decl(id(u"v"), num(i)));
      std::vector<const ast::Ident*> distinct;
      for (int i = 0; i < n; ++i) {
        distinct.push_back(
            id(names.emplace_back(u"w" + text::decodeUtf8(std::to_string(i))).c_str()));
        main.push_back(decl(distinct.back(), num(i)));
      }
      const double taken = bigStack::run([&] {
        const double start = threadSeconds();
        run({}, main);
        return threadSeconds() - start;
      });
      best = std::min(best, taken);
      EXPECT_EQ(errors.size(), static_cast<std::size_t>(n - 1));  // every v after the first
      EXPECT_EQ(uses.front()->uid, 0);
      EXPECT_EQ(uses.back()->uid, 0);
      EXPECT_EQ(distinct.back()->uid, 0);
    }
    return best;
  }
  std::deque<std::u16string> names;  // the distinct names' texts, which the tree points into
};

TEST_F(RenamerCost, DeepNestingAndManyNamesCostLinearTime) {
  // Eight times the program: linear costs about eight times as much, quadratic sixty-four.
  const double small = seconds(12'500);
  const double large = seconds(100'000);
  EXPECT_LT(large, 24 * small) << small << " s for 12,500, " << large << " s for 100,000";
}

}  // namespace
}  // namespace velk::renamer
