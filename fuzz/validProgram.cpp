/*
 * Turns a sequence of small numbers into program text, building each piece only from what is in
 * scope at that point. Functions are written first, then a main body; statements ask for
 * right-hand values, these ask for expressions, and each level takes its decisions from the same
 * Choices. The scope stack records which variables may be named, the function table which calls
 * are possible, and the statement budget bounds the size together with the depth arguments.
 * Adding, dropping or moving a pick therefore changes the program that a given seed or input
 * produces.
 */
#include "validProgram.h"

#include <array>
#include <optional>
#include <vector>

namespace velk::fuzz {

unsigned Choices::pick(unsigned n) {
  // A choice with one option or none uses up no byte and leaves the seed state alone; returning
  // here also keeps the remainders below from dividing by zero.
  if (n <= 1) return 0;
  if (seeded_) {
    // splitmix64: tiny, and the same sequence on every platform.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<unsigned>(z % n);
  }
  if (bytes_.empty()) return 0;
  // One decision costs one byte, so a byte-driven pick never exceeds 255 however large n is. With
  // n = 5, a byte of 13 gives 3.
  const unsigned byte = static_cast<unsigned char>(bytes_.front());
  bytes_.remove_prefix(1);
  return byte % n;
}

namespace {

enum class Ty { Int, Bool, Char, String, IntArray, CharArray, Pair };
constexpr std::array allTypes{Ty::Int,      Ty::Bool,      Ty::Char, Ty::String,
                              Ty::IntArray, Ty::CharArray, Ty::Pair};

const char* typeText(Ty ty) {
  switch (ty) {
    case Ty::Int:
      return "int";
    case Ty::Bool:
      return "bool";
    case Ty::Char:
      return "char";
    case Ty::String:
      return "string";
    case Ty::IntArray:
      return "int[]";
    case Ty::CharArray:
      return "char[]";
    case Ty::Pair:
      return "pair(int, int)";
  }
  return "int";
}

struct Var {
  std::string name;
  Ty ty;
  bool assignable;  // loop counters are only read, so every loop ends
};

// The parameter types stand in the order of the written signature, because call() fills in the
// arguments by position.
struct Func {
  std::string name;
  Ty ret;
  std::vector<Ty> params;
};

// Decision 0 is always the simplest choice, so an exhausted source ends every recursion.
class Generator {
 public:
  Generator(Choices& choices, unsigned size) : c_(choices), size_(size) {}

  std::string program() {
    std::string out = "# generated\nbegin\n";
    // With size 8 this gives 0 to 4 functions; a size of 0 or 1 gives none, and the main body
    // stands alone.
    const unsigned funcCount = c_.pick(size_ / 2 + 1);
    for (unsigned i = 0; i < funcCount; ++i)
      out += function();
    // The main body may call every function. It has no return type, so stmt() writes no return
    // there, and its budget is four times a function's: 32 statements against 8 for size 8.
    // Resetting the scopes drops the last function's parameters.
    callable_ = funcs_.size();
    returnTy_.reset();
    budget_ = size_ * 4;
    scopes_.assign(1, {});
    out += list(3, "  ");
    out += "\nend\n";
    return out;
  }

 private:
  // Tests for the last value, not for 0, so an exhausted source answers no for any n above 1 and
  // the caller takes its plain alternative.
  bool oneIn(unsigned n) { return c_.pick(n) == n - 1; }

  // The counter is shared by all prefixes and is not reset between functions, so a name never
  // hides another one in an outer scope.
  std::string fresh(const char* prefix) { return prefix + std::to_string(next_++); }

  Ty anyType() { return allTypes[c_.pick(static_cast<unsigned>(allTypes.size()))]; }

  // The pointers lead into scopes_ and hold only until the next declare() or change of scope, so
  // callers must finish with them before either happens.
  std::vector<const Var*> varsOf(Ty ty, bool assignableOnly) const {
    std::vector<const Var*> found;
    for (const auto& scope : scopes_)
      for (const Var& v : scope)
        if (v.ty == ty && (v.assignable || !assignableOnly)) found.push_back(&v);
    return found;
  }

  // Gives null when no variable fits, and every caller needs a fallback for that. A single
  // candidate is taken without using up a decision.
  const Var* someVar(Ty ty, bool assignableOnly = false) {
    std::vector<const Var*> found = varsOf(ty, assignableOnly);
    if (found.empty()) return nullptr;
    return found[c_.pick(static_cast<unsigned>(found.size()))];
  }

  // Whether an expression (not only a right-hand value) of this type can be written here.
  bool expressible(Ty ty) const {
    // An array literal may stand only as a right-hand value, so an array expression needs a
    // variable in scope. The other types can fall back on a literal or null.
    return (ty != Ty::IntArray && ty != Ty::CharArray) || !varsOf(ty, false).empty();
  }

  std::string intLiteral() {
    // Includes both ends of the 32-bit signed range, zero and signed forms. "0" stands first
    // because an exhausted source picks the first entry.
    static constexpr std::array values{"0",  "1",  "2",   "7",          "42",
                                       "-1", "-3", "100", "2147483647", "-2147483648",
                                       "+5", "13", "9",   "65",         "1000"};
    return values[c_.pick(static_cast<unsigned>(values.size()))];
  }

  std::string charBody() {
    static constexpr std::array escapes{"\\0", "\\b",  "\\t", "\\n", "\\f",
                                        "\\r", "\\\\", "\\'", "\\\""};
    if (oneIn(4)) return escapes[c_.pick(static_cast<unsigned>(escapes.size()))];
    // Covers printable ASCII, 0x20 to 0x7E. The backslash and both quotes would need an escape, so
    // they become a plain letter, which lets the same body serve char and string literals.
    char ch = static_cast<char>(0x20 + c_.pick(0x7F - 0x20));
    if (ch == '\\' || ch == '\'' || ch == '"') ch = 'a';
    return std::string(1, ch);
  }

  std::string charLiteral() { return "'" + charBody() + "'"; }

  std::string stringLiteral() {
    std::string text = "\"";
    const unsigned length = c_.pick(8);
    for (unsigned i = 0; i < length; ++i)
      text += charBody();
    return text + "\"";
  }

  std::string binary(const std::string& x, const char* op, const std::string& y) {
    return "(" + x + " " + op + " " + y + ")";
  }

  // Each nested call lowers the depth, and at 0 or below pick(2) leaves only the cases that end at
  // once with a literal or a variable. A case that finds no variable of the type it needs falls
  // back to a literal, so there is a result of the requested type on every path.
  std::string expr(Ty ty, int depth) {
    const bool leaf = depth <= 0;
    switch (ty) {
      case Ty::Int: {
        static constexpr std::array ops{"+", "-", "*", "/", "%"};
        switch (leaf ? c_.pick(2) : c_.pick(9)) {
          case 0:
            return intLiteral();
          case 1:
            if (const Var* v = someVar(Ty::Int)) return v->name;
            return intLiteral();
          case 2:
          case 3:
            return binary(expr(Ty::Int, depth - 1), ops[c_.pick(ops.size())],
                          expr(Ty::Int, depth - 1));
          case 4:
            return oneIn(2) ? "-(" + expr(Ty::Int, depth - 1) + ")"
                            : "- " + expr(Ty::Int, depth - 1);
          case 5:
            if (const Var* v = someVar(oneIn(2) ? Ty::CharArray : Ty::IntArray))
              return "len " + v->name;
            return intLiteral();
          case 6:
            return "ord (" + expr(Ty::Char, depth - 1) + ")";
          case 7:
            if (const Var* v = someVar(Ty::IntArray)) {
              // The index is usually 0 and otherwise any int expression. Even 0 is out of bounds
              // when the array was created empty, which is a runtime error and not a rejected
              // program.
              return v->name + "[" + (oneIn(3) ? expr(Ty::Int, depth - 1) : "0") + "]";
            }
            return intLiteral();
          default:
            return "(" + expr(Ty::Int, depth - 1) + ")";
        }
      }
      case Ty::Bool: {
        static constexpr std::array relational{"<", "<=", ">", ">="};
        static constexpr std::array equality{"==", "!="};
        switch (leaf ? c_.pick(2) : c_.pick(8)) {
          case 0:
            return oneIn(2) ? "true" : "false";
          case 1:
            if (const Var* v = someVar(Ty::Bool)) return v->name;
            return "true";
          case 2: {
            // One draw fixes the type of both operands, so the two sides always agree.
            const Ty operand = oneIn(3) ? Ty::Char : Ty::Int;
            return binary(expr(operand, depth - 1), relational[c_.pick(relational.size())],
                          expr(operand, depth - 1));
          }
          case 3: {
            static constexpr std::array operands{Ty::Int, Ty::Char, Ty::Bool};
            const Ty operand = operands[c_.pick(operands.size())];
            return binary(expr(operand, depth - 1), equality[c_.pick(equality.size())],
                          expr(operand, depth - 1));
          }
          case 4:
            return "!" + expr(Ty::Bool, depth - 1);
          case 5:
            return binary(expr(Ty::Bool, depth - 1), "&&", expr(Ty::Bool, depth - 1));
          case 6:
            return binary(expr(Ty::Bool, depth - 1), "||", expr(Ty::Bool, depth - 1));
          default:
            return "(" + expr(Ty::Bool, depth - 1) + ")";
        }
      }
      case Ty::Char:
        switch (leaf ? c_.pick(2) : c_.pick(4)) {
          case 0:
            return charLiteral();
          case 1:
            if (const Var* v = someVar(Ty::Char)) return v->name;
            return charLiteral();
          // The first remainder comes before the addition, so adding 26 cannot overflow, and the
          // second brings negative values into range too. An operand of -3 gives 23, then 120, the
          // letter x; the results run from 97 to 122.
          case 2:
            // Kept within the character range most of the time; otherwise a runtime error.
            return oneIn(8) ? "chr " + expr(Ty::Int, depth - 1)
                            : "chr ((" + expr(Ty::Int, depth - 1) + " % 26 + 26) % 26 + 97)";
          default:
            if (const Var* v = someVar(Ty::CharArray)) return v->name + "[0]";
            return charLiteral();
        }
      case Ty::String:
        if (const Var* v = someVar(Ty::String); v && oneIn(2)) return v->name;
        // A char array stands wherever a string is required.
        if (const Var* v = someVar(Ty::CharArray); v && oneIn(4)) return v->name;
        return stringLiteral();
      case Ty::IntArray:
      case Ty::CharArray:
        if (const Var* v = someVar(ty)) return v->name;
        // Reached only from rvalue(), where a literal is allowed. The other callers check
        // expressible() first and so find a variable.
        return arrayLiteral(ty, depth);
      case Ty::Pair:
        if (const Var* v = someVar(Ty::Pair); v && !oneIn(4)) return v->name;
        return "null";
    }
    return "0";
  }

  std::string arrayLiteral(Ty ty, int depth) {
    const Ty element = ty == Ty::IntArray ? Ty::Int : Ty::Char;
    // Zero to four elements, so empty arrays occur.
    const unsigned count = c_.pick(5);
    std::string text = "[";
    for (unsigned i = 0; i < count; ++i) {
      if (i > 0) text += ", ";
      text += expr(element, depth - 1);
    }
    return text + "]";
  }

  std::string call(const Func& f, int depth) {
    std::string text = "call " + f.name + "(";
    for (std::size_t i = 0; i < f.params.size(); ++i) {
      if (i > 0) text += ", ";
      text += expr(f.params[i], depth - 1);
    }
    return text + ")";
  }

  std::string rvalue(Ty ty, int depth) {
    // Considers only the first callable_ functions, and of these the ones that return ty and whose
    // arguments can all be written in the current scope.
    std::vector<const Func*> callees;
    for (std::size_t i = 0; i < callable_; ++i)
      if (funcs_[i].ret == ty && paramsExpressible(funcs_[i])) callees.push_back(&funcs_[i]);
    // A case that does not suit the type, or finds no pair or callee, breaks out to the plain
    // expression at the end.
    switch (c_.pick(4)) {
      case 1:
        if (ty == Ty::IntArray || ty == Ty::CharArray) return arrayLiteral(ty, depth);
        if (ty == Ty::Pair) {
          return "newpair(" + expr(Ty::Int, depth - 1) + ", " + expr(Ty::Int, depth - 1) + ")";
        }
        if (ty == Ty::Int) {
          if (const Var* p = someVar(Ty::Pair)) return (oneIn(2) ? "fst " : "snd ") + p->name;
        }
        break;
      case 2:
      case 3:
        if (!callees.empty()) {
          return call(*callees[c_.pick(static_cast<unsigned>(callees.size()))], depth);
        }
        break;
      default:
        break;
    }
    return expr(ty, depth);
  }

  bool paramsExpressible(const Func& f) const {
    for (Ty p : f.params)
      if (!expressible(p)) return false;
    return true;
  }

  void declare(const std::string& name, Ty ty, bool assignable = true) {
    scopes_.back().push_back({name, ty, assignable});
  }

  std::string separator(const std::string& indent) {
    // The note runs to the end of its line, so the newline after it must stay or the next
    // statement would become part of it.
    if (oneIn(8)) return "; # note\n" + indent;
    return ";\n" + indent;
  }

  // A non-empty statement list in a scope of its own.
  std::string list(int depth, const std::string& indent) {
    scopes_.emplace_back();
    std::string text = stmt(depth, indent);
    const unsigned more = c_.pick(4);
    // The first statement is written even with the budget spent, because the list must not be
    // empty. Only the up to three further ones depend on the budget.
    for (unsigned i = 0; i < more && budget_ > 0; ++i)
      text += separator(indent) + stmt(depth, indent);
    scopes_.pop_back();
    return text;
  }

  std::string stmt(int depth, const std::string& indent) {
    if (budget_ > 0) --budget_;
    const bool leaf = depth <= 0 || budget_ == 0;
    const std::string inner = indent + "  ";
    // Without depth or budget only cases 0 to 3 remain. None of them opens a nested list, so the
    // recursion between stmt() and list() ends.
    switch (leaf ? c_.pick(4) : c_.pick(12)) {
      case 0:
        return "skip";
      case 1: {
        const Ty ty = anyType();
        const std::string name = fresh("v");
        std::string text = std::string(typeText(ty)) + " " + name + " = " + rvalue(ty, 3);
        // Declared only after the right-hand side is written, so an initialiser cannot mention its
        // own variable.
        declare(name, ty);
        return text;
      }
      case 2:
        return assignment();
      case 3: {
        Ty ty = anyType();
        // An array without a variable in scope cannot be printed, so an int is printed in its
        // place.
        if (!expressible(ty)) ty = Ty::Int;
        return (oneIn(2) ? "println " : "print ") + expr(ty, 3);
      }
      case 4:
        return "if " + expr(Ty::Bool, 3) + " then\n" + inner + list(depth - 1, inner) + "\n" +
               indent + "else\n" + inner + list(depth - 1, inner) + "\n" + indent + "fi";
      case 5: {
        const std::string counter = fresh("c");
        // Declared before the body is written so that the body may read the counter, but not
        // assignable, so neither an assignment nor a read statement can change it. The increment
        // closes the body: a bound of 3 allows at most three rounds, a bound of 0 none.
        declare(counter, Ty::Int, false);
        return "int " + counter + " = 0;\n" + indent + "while " + counter + " < " +
               std::to_string(c_.pick(4)) + " do\n" + inner + list(depth - 1, inner) + ";\n" +
               inner + counter + " = " + counter + " + 1\n" + indent + "done";
      }
      case 6:
        return "begin\n" + inner + list(depth - 1, inner) + "\n" + indent + "end";
      case 7:
        if (const Var* v = someVar(oneIn(2) ? Ty::Int : Ty::Char, true)) return "read " + v->name;
        return "skip";
      case 8: {
        // The name is never passed to declare(), so no other statement can use the memory once it
        // is freed. Variables that are declared are never freed.
        const std::string name = fresh("v");
        if (oneIn(2)) {
          return "begin pair(int, int) " + name + " = newpair(" + expr(Ty::Int, 1) + ", " +
                 expr(Ty::Int, 1) + "); free " + name + " end";
        }
        return "begin int[] " + name + " = " + arrayLiteral(Ty::IntArray, 2) + "; free " + name +
               " end";
      }
      case 9:
        if (returnTy_ && expressible(*returnTy_)) return "return " + expr(*returnTy_, 2);
        return "skip";
      case 10:
        if (oneIn(8)) return "exit " + std::to_string(c_.pick(100));
        return "skip";
      default:
        return assignment();
    }
  }

  std::string assignment() {
    switch (c_.pick(3)) {
      case 1:
        // The assignable flag does not matter for elements and pair halves, since only int loop
        // counters are marked read-only.
        if (const Var* a = someVar(Ty::IntArray)) {
          return a->name + "[" + expr(Ty::Int, 1) + "] = " + rvalue(Ty::Int, 2);
        }
        break;
      case 2:
        if (const Var* p = someVar(Ty::Pair)) {
          return (oneIn(2) ? "fst " : "snd ") + p->name + " = " + rvalue(Ty::Int, 2);
        }
        break;
      default:
        break;
    }
    // Also reached when case 1 or 2 finds no variable. Here the flag does matter, as it keeps loop
    // counters out of the candidates.
    const Ty ty = anyType();
    if (const Var* v = someVar(ty, true)) return v->name + " = " + rvalue(ty, 3);
    return "skip";
  }

  std::string function() {
    Func f{fresh("f"), anyType(), {}};
    // This outermost scope holds the parameters. The body's list opens its own scope inside it and
    // closes it again, so the final result can name parameters but no variable of the body.
    scopes_.assign(1, {});
    std::string text = std::string("  ") + typeText(f.ret) + " " + f.name + "(";
    // Past six parameters the arguments are passed on the machine stack.
    const unsigned count = oneIn(4) ? 7 + c_.pick(3) : c_.pick(4);
    for (unsigned i = 0; i < count; ++i) {
      // Arrays are expressible only through a variable; long lists keep to the others, so that
      // their functions can nearly always be called.
      Ty ty = anyType();
      if (count > 6 && (ty == Ty::IntArray || ty == Ty::CharArray)) ty = Ty::Int;
      const std::string name = fresh("a");
      if (i > 0) text += ", ";
      text += std::string(typeText(ty)) + " " + name;
      f.params.push_back(ty);
      declare(name, ty);
    }
    text += ") is\n    ";
    // The function itself joins funcs_ only after its text is complete, so its body can call
    // earlier functions but never itself. The table also stays unchanged while rvalue() holds
    // pointers into it.
    callable_ = funcs_.size();
    returnTy_ = f.ret;
    budget_ = size_;
    text += list(2, "    ");
    // The body must end in a return; a local makes every return type expressible.
    const std::string result = fresh("r");
    text += ";\n    " + std::string(typeText(f.ret)) + " " + result + " = " + rvalue(f.ret, 2) +
            ";\n    return " + result + "\n  end\n";
    funcs_.push_back(std::move(f));
    return text;
  }

  Choices& c_;
  unsigned size_;
  std::vector<std::vector<Var>> scopes_;
  std::vector<Func> funcs_;
  std::size_t callable_ = 0;
  std::optional<Ty> returnTy_;
  unsigned next_ = 0;
  unsigned budget_ = 0;
};

}  // namespace

// Each call starts with empty tables and names from 0, but continues the caller's choices where
// they stand, so a second call with the same object can give another program.
std::string generateValidProgram(Choices& choices, unsigned size) {
  return Generator(choices, size).program();
}

}  // namespace velk::fuzz
