/*
 * Hand-made syntax trees go through Main::analyse, and both of its outcomes are checked: a typed
 * program, or an int code with the errors printed. The fixture allocates the nodes in one arena
 * and sends the reports to a string stream that the tests read back. The reports quote the source
 * text passed beside the tree, so the positions given to the nodes have to match that text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "driver/Main.h"

namespace velk {
namespace {

using namespace ast;

// Builds small syntax trees by hand, as the parser would, and runs the semantic half of the front
// end over them.
class AnalyseTest : public ::testing::Test {
 protected:
  const Ident* ident(std::u16string v, std::int32_t line, std::int32_t column) {
    return make<Ident>(arena_, std::move(v), Position{line, column});
  }
  // Needs at least one statement: Stmts takes the head apart from the rest, and front() on an
  // empty vector is undefined.
  const Program* program(std::vector<Stmt> stmts) {
    Stmt head = stmts.front();
    stmts.erase(stmts.begin());
    return make<Program>(arena_, std::vector<const FuncDecl*>{}, Stmts(head, std::move(stmts)),
                         Position{1, 1});
  }
  std::variant<const microVelk::Program*, int> analyse(const Program* tree,
                                                       std::u16string_view source) {
    return Main::analyse(tree, source, reports_);
  }

  Arena arena_;
  // Constructed from arena_, so it must stay declared after it. Members are destroyed in reverse
  // order, which ends the use before the arena goes.
  Arena::Use use_{arena_};
  std::ostringstream reports_;
};

TEST_F(AnalyseTest, ErrorFreeProgramYieldsTheTypedProgramAndPrintsNothing) {
  const auto result = analyse(program({make<Skip>(arena_, Position{2, 3})}), u"begin\n  skip\nend");
  ASSERT_TRUE(std::holds_alternative<const microVelk::Program*>(result));
  EXPECT_NE(std::get<const microVelk::Program*>(result), nullptr);
  EXPECT_EQ(reports_.str(), "");
}

TEST_F(AnalyseTest, RenamerErrorsComeFirstAndNeverSuppressTheChecker) {
  // begin
  //   int x = true;
  //   println y
  // end
  const std::u16string source = u"begin\n  int x = true;\n  println y\nend";
  const Program* tree = program({
      make<VarDecl>(arena_, make<IntType>(arena_, Position{2, 3}), ident(u"x", 2, 7),
                    make<BoolLiter>(arena_, true, Position{2, 11}), Position{2, 3}),
      make<Print>(arena_, ident(u"y", 3, 11), true, Position{3, 3}),
  });
  const auto result = analyse(tree, source);
  ASSERT_TRUE(std::holds_alternative<int>(result));
  EXPECT_EQ(std::get<int>(result), 200);
  const std::string out = reports_.str();
  const std::string undeclared =
      "Semantic error:\n(line 3, column 11):\nUndeclared variable y\n"
      "  >  int x = true;\n  >  println y\n             ^\n  >end\n";
  EXPECT_EQ(out.substr(0, undeclared.size()), undeclared);
  EXPECT_NE(out.find("Semantic error:\n(line 2, column 11):\nType mismatch: ", undeclared.size()),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace velk
