// Writes the dense workload: a Velk program of about the requested number of lines and its C
// twin, which computes the same and prints the same. Both are the same for the same seed and
// line count. The twin lets the benchmark compare a whole compile with `tcc -c`.
//   velk-bench-dense LINES SEED OUT.velk OUT.c
//
// Shape: chunks of small worker functions (int, bool, char, int-array and pair locals;
// arithmetic, comparisons, branches, loops of 2 to 5 passes, blocks, array indexing and len,
// ord and chr, calls), a driver function per chunk calling each of its workers once, and a main
// body calling every driver and printing a checksum. The first workers of a chunk call nothing;
// the later ones may call those, so a run takes a small, bounded number of steps.
//
// Every run is free of runtime errors by construction: a stored int lies in -999..999 (a value
// that may leave that range is reduced with "% 1000" before it is stored), no intermediate value
// exceeds 10^8, divisors are positive literals, indices are literals below the length, loop
// counters within it or reduced modulo it, and chr gets a lower-case letter's code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long maxBound = 100'000'000;
constexpr int workersPerChunk = 20;
constexpr int leafWorkers = 8;

// A deterministic generator (splitmix64): the same seed gives the same program everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in 0..n-1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // A number in lo..hi.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // True with the given chance in percent.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// An expression in both languages, with a bound on the absolute value of an int.
struct Expr {
  std::string velk;
  std::string c;
  long bound = 0;
  bool atomic = true;

  Expr operand() const {
    if (atomic) return *this;
    return {"(" + velk + ")", "(" + c + ")", bound, true};
  }
};

Expr binary(const Expr& x, const char* op, const Expr& y, long bound) {
  const Expr a = x.operand();
  const Expr b = y.operand();
  const std::string mid = std::string(" ") + op + " ";
  return {a.velk + mid + b.velk, a.c + mid + b.c, bound, false};
}

Expr literal(long n) {
  const std::string text = std::to_string(n);
  return {text, text, n < 0 ? -n : n, true};
}

// One source line of each language, at a nesting depth.
struct Line {
  int depth;
  std::string velk;
  std::string c;
};
using Stmt = std::vector<Line>;

// Velk separates the statements of a list by ";"; C ends each simple statement with its own.
std::vector<Line> joined(const std::vector<Stmt>& stmts) {
  std::vector<Line> out;
  for (std::size_t k = 0; k < stmts.size(); ++k) {
    out.insert(out.end(), stmts[k].begin(), stmts[k].end());
    if (k + 1 < stmts.size()) out.back().velk += ";";
  }
  return out;
}

Stmt simple(int depth, const std::string& velk, const std::string& c) {
  return {{depth, velk, c + ";"}};
}

enum class Kind { Int, Counter, Bool, Char, Array };

struct Var {
  std::string name;
  Kind kind;
  long bound = 999;  // ints: the bound of the absolute value; counters: the last value
  int length = 0;    // arrays
};

struct Func {
  std::string name;
  int params;
};

// One function body under construction: its scopes and name counters.
class Body {
 public:
  Body(Random& random, const std::vector<Func>& callable, int params)
      : random_(random), callable_(callable) {
    scopes_.emplace_back();
    for (int p = 0; p < params; ++p)
      scopes_.back().push_back({"a" + std::to_string(p), Kind::Int});
  }

  // The statements of the body, ending in a return.
  std::vector<Line> function() {
    std::vector<Stmt> stmts = list(1, random_.between(4, 8), true);
    const Expr result = stored(intExpr());
    stmts.push_back(simple(1, "return " + result.velk, "return " + result.c));
    return joined(stmts);
  }

 private:
  std::string fresh(const char* prefix) { return prefix + std::to_string(counter_++); }

  std::vector<const Var*> visible(Kind kind) const {
    std::vector<const Var*> found;
    for (const auto& scope : scopes_)
      for (const Var& v : scope)
        if (v.kind == kind || (kind == Kind::Int && v.kind == Kind::Counter)) found.push_back(&v);
    return found;
  }

  template <class T>
  const T* pick(const std::vector<const T*>& from) {
    return from.empty()
               ? nullptr
               : from[static_cast<std::size_t>(random_.below(static_cast<int>(from.size())))];
  }

  // An index that is always within 0..length-1.
  Expr index(const Var& array) {
    std::vector<const Var*> counters;
    for (const Var* v : visible(Kind::Counter))
      if (v->kind == Kind::Counter && v->bound < array.length) counters.push_back(v);
    const int r = random_.below(3);
    if (r == 0 && !counters.empty()) {
      const Var* v = pick(counters);
      return {v->name, v->name, v->bound, true};
    }
    const Var* v = pick(visible(Kind::Int));
    if (r == 1 && v) {
      const std::string n = std::to_string(array.length);
      return {"(" + v->name + " % " + n + " + " + n + ") % " + n,
              "(" + v->name + " % " + n + " + " + n + ") % " + n, array.length, false};
    }
    return literal(random_.below(array.length));
  }

  Expr intLeaf() {
    const int r = random_.below(100);
    const Var* v = pick(visible(Kind::Int));
    if (r < 25 || !v) return literal(random_.between(-20, 99));
    if (r < 70) return {v->name, v->name, v->bound, true};
    if (const Var* a = pick(visible(Kind::Array)); a && r < 88) {
      const Expr i = index(*a);
      return {a->name + "[" + i.velk + "]", a->name + "[" + i.c + "]", 999, true};
    }
    if (const Var* a = pick(visible(Kind::Array)); a && r < 94)
      return {"len " + a->name, "LEN(" + a->name + ")", a->length, true};
    if (const Var* ch = pick(visible(Kind::Char)))
      return {"ord " + ch->name, "(int) " + ch->name, 127, true};
    return {v->name, v->name, v->bound, true};
  }

  // An int expression of up to three leaves whose value never exceeds maxBound.
  Expr intExpr(int leaves = 0) {
    if (leaves == 0) leaves = random_.between(1, 3);
    Expr e = intLeaf();
    for (int k = 1; k < leaves; ++k) {
      const Expr y = intLeaf();
      const int r = random_.below(10);
      if (r < 2 && e.bound * (y.bound + 1) <= maxBound)
        e = binary(e, "*", y, e.bound * y.bound);
      else if (r < 3)
        e = binary(e, "/", literal(random_.between(2, 9)), e.bound);
      else if (r < 4)
        e = binary(e, "%", literal(random_.between(2, 97)), e.bound);
      else
        e = binary(e, r < 7 ? "+" : "-", y, e.bound + y.bound);
    }
    return e;
  }

  // The expression reduced, where needed, into -999..999 for storing.
  static Expr stored(const Expr& e) {
    if (e.bound < 1000) return e;
    return binary(e, "%", literal(1000), 999);
  }

  Expr boolExpr() {
    static const char* const comparisons[] = {"<", "<=", ">", ">=", "==", "!="};
    const Var* b = pick(visible(Kind::Bool));
    if (b && random_.chance(25)) {
      if (random_.chance(50)) return {"!" + b->name, "!" + b->name, 0, true};
      return {b->name, b->name, 0, true};
    }
    Expr e = binary(intExpr(random_.between(1, 2)), comparisons[random_.below(6)],
                    intExpr(random_.between(1, 2)), 0);
    if (random_.chance(30)) {
      const Expr f = binary(intLeaf(), comparisons[random_.below(6)], intLeaf(), 0);
      e = binary(e, random_.chance(50) ? "&&" : "||", f, 0);
    }
    return e;
  }

  Stmt declaration(int depth) {
    const int r = random_.below(100);
    if (r < 45) {
      const std::string name = fresh("v");
      const Expr e = stored(intExpr());
      scopes_.back().push_back({name, Kind::Int});
      return simple(depth, "int " + name + " = " + e.velk, "int " + name + " = " + e.c);
    }
    if (r < 60) {
      const std::string name = fresh("b");
      const Expr e = boolExpr();
      scopes_.back().push_back({name, Kind::Bool});
      return simple(depth, "bool " + name + " = " + e.velk, "int " + name + " = " + e.c);
    }
    if (r < 72) {
      const std::string name = fresh("c");
      const Expr e = intExpr(random_.between(1, 2));
      scopes_.back().push_back({name, Kind::Char});
      return simple(depth, "char " + name + " = chr (((" + e.velk + ") % 26 + 26) % 26 + 97)",
                    "char " + name + " = (char) (((" + e.c + ") % 26 + 26) % 26 + 97)");
    }
    const std::string name = fresh("xs");
    const int length = random_.between(2, 6);
    std::string velk = "int[] " + name + " = [";
    std::string c = "int " + name + "[] = {";
    for (int k = 0; k < length; ++k) {
      const Expr e = stored(intExpr(random_.between(1, 2)));
      velk += (k ? ", " : "") + e.velk;
      c += (k ? ", " : "") + e.c;
    }
    scopes_.back().push_back({name, Kind::Array, 999, length});
    return simple(depth, velk + "]", c + "}");
  }

  Stmt assignment(int depth) {
    const Var* a = pick(visible(Kind::Array));
    if (a && random_.chance(30)) {
      const Expr i = index(*a);
      const Expr e = stored(intExpr());
      return simple(depth, a->name + "[" + i.velk + "] = " + e.velk,
                    a->name + "[" + i.c + "] = " + e.c);
    }
    std::vector<const Var*> ints;
    for (const Var* v : visible(Kind::Int))
      if (v->kind == Kind::Int) ints.push_back(v);
    if (const Var* v = pick(ints)) {
      const Expr e = stored(intExpr());
      return simple(depth, v->name + " = " + e.velk, v->name + " = " + e.c);
    }
    return declaration(depth);
  }

  Stmt call(int depth) {
    const Func& f =
        callable_[static_cast<std::size_t>(random_.below(static_cast<int>(callable_.size())))];
    std::string velk = "call " + f.name + "(";
    std::string c = f.name + "(";
    for (int k = 0; k < f.params; ++k) {
      const Expr e = stored(intExpr(random_.between(1, 2)));
      velk += (k ? ", " : "") + e.velk;
      c += (k ? ", " : "") + e.c;
    }
    const std::string name = fresh("r");
    scopes_.back().push_back({name, Kind::Int});
    return simple(depth, "int " + name + " = " + velk + ")", "int " + name + " = " + c + ")");
  }

  // A pair made, changed, read and freed, as one run of statements.
  std::vector<Stmt> pairUse(int depth) {
    const std::string p = fresh("p");
    const std::string v = fresh("v");
    const Expr x = stored(intExpr(2));
    const Expr y = stored(intExpr(2));
    const Expr z = stored(intExpr(2));
    const bool first = random_.chance(50);
    std::vector<Stmt> out;
    out.push_back(simple(depth,
                         "pair(int, int) " + p + " = newpair(" + x.velk + ", " + y.velk + ")",
                         "struct Pair *" + p + " = newpair(" + x.c + ", " + y.c + ")"));
    out.push_back(simple(depth, "fst " + p + " = " + z.velk, p + "->fst = " + z.c));
    out.push_back(simple(depth, "int " + v + " = " + (first ? "fst " : "snd ") + p,
                         "int " + v + " = " + p + (first ? "->fst" : "->snd")));
    out.push_back(simple(depth, "free " + p, "free(" + p + ")"));
    scopes_.back().push_back({v, Kind::Int});
    return out;
  }

  std::vector<Stmt> nested(int depth, int count) {
    scopes_.emplace_back();
    std::vector<Stmt> stmts = list(depth, count, false);
    scopes_.pop_back();
    return stmts;
  }

  void append(Stmt& to, const std::vector<Stmt>& stmts) {
    const std::vector<Line> lines = joined(stmts);
    to.insert(to.end(), lines.begin(), lines.end());
  }

  Stmt branch(int depth) {
    const Expr cond = boolExpr();
    Stmt out{{depth, "if " + cond.velk + " then", "if (" + cond.c + ") {"}};
    append(out, nested(depth + 1, random_.between(1, 3)));
    out.push_back({depth, "else", "} else {"});
    if (random_.chance(30))
      out.push_back({depth + 1, "skip", ";"});
    else
      append(out, nested(depth + 1, random_.between(1, 2)));
    out.push_back({depth, "fi", "}"});
    return out;
  }

  // A counted loop: the counter is declared before it and counts up at the end of its body.
  std::vector<Stmt> loop(int depth) {
    const std::string i = fresh("i");
    const int passes = random_.between(2, 5);
    const std::string n = std::to_string(passes);
    std::vector<Stmt> out;
    out.push_back(simple(depth, "int " + i + " = 0", "int " + i + " = 0"));
    Stmt w{{depth, "while " + i + " < " + n + " do", "while (" + i + " < " + n + ") {"}};
    scopes_.back().push_back({i, Kind::Counter, passes - 1});
    std::vector<Stmt> body = nested(depth + 1, random_.between(1, 3));
    body.push_back(simple(depth + 1, i + " = " + i + " + 1", i + " = " + i + " + 1"));
    append(w, body);
    w.push_back({depth, "done", "}"});
    out.push_back(w);
    // After the loop the counter is an ordinary variable again, holding the number of passes.
    scopes_.back().back() = {i, Kind::Int, passes};
    return out;
  }

  Stmt block(int depth) {
    Stmt out{{depth, "begin", "{"}};
    append(out, nested(depth + 1, random_.between(1, 3)));
    out.push_back({depth, "end", "}"});
    return out;
  }

  // A list of statements at one depth; `top` is the function's own level, where ints are printed.
  std::vector<Stmt> list(int depth, int count, bool top) {
    std::vector<Stmt> out;
    for (int k = 0; k < count; ++k) {
      const int r = random_.below(100);
      const bool deeper = depth < 3;
      if (r < 30) {
        out.push_back(declaration(depth));
      } else if (r < 50) {
        out.push_back(assignment(depth));
      } else if (r < 60 && !callable_.empty()) {
        out.push_back(call(depth));
      } else if (r < 72 && deeper) {
        out.push_back(branch(depth));
      } else if (r < 84 && deeper) {
        for (Stmt& s : loop(depth))
          out.push_back(std::move(s));
      } else if (r < 87 && deeper) {
        out.push_back(block(depth));
      } else if (r < 89) {
        for (Stmt& s : pairUse(depth))
          out.push_back(std::move(s));
      } else if (r < 95 && top) {
        const Var* v = pick(visible(Kind::Int));
        if (v)
          out.push_back(simple(depth, "println " + v->name, "printf(\"%d\\n\", " + v->name + ")"));
        else
          out.push_back(declaration(depth));
      } else {
        out.push_back(declaration(depth));
      }
    }
    return out;
  }

  Random& random_;
  const std::vector<Func>& callable_;
  std::vector<std::vector<Var>> scopes_;
  int counter_ = 0;
};

// Writes both programs, counting the Velk program's lines.
class Writer {
 public:
  Writer(std::FILE* velk, std::FILE* c) : velk_(velk), c_(c) {}
  // Lines of both languages, indented by their depth and `extraDepth` more.
  void write(const std::vector<Line>& lines, int extraDepth = 0) {
    for (const Line& line : lines) {
      const std::string pad(static_cast<std::size_t>(2 * (line.depth + extraDepth)), ' ');
      std::fprintf(velk_, "%s%s\n", pad.c_str(), line.velk.c_str());
      std::fprintf(c_, "%s%s\n", pad.c_str(), line.c.c_str());
      ++lines_;
    }
  }
  // A line of one language only.
  void velk(const std::string& text) {
    std::fprintf(velk_, "%s\n", text.c_str());
    ++lines_;
  }
  void c(const std::string& text) { std::fprintf(c_, "%s\n", text.c_str()); }
  long lines() const { return lines_; }

 private:
  std::FILE* velk_;
  std::FILE* c_;
  long lines_ = 0;  // lines of the Velk program
};

// "int a0, int a1, ...": the same in both languages.
std::string paramList(int params) {
  std::string out;
  for (int p = 0; p < params; ++p)
    out += (p ? ", int a" : "int a") + std::to_string(p);
  return out;
}

// Both programs: the C twin's declarations, the chunks of workers and their drivers, the main
// body.
void generate(long target, std::uint64_t seed, Writer& out) {
  Random random(seed);
  out.velk("# the dense benchmark workload, seed " + std::to_string(seed));
  out.velk("begin");
  out.c("/* the dense benchmark workload, seed " + std::to_string(seed) + " */");
  out.c("int printf(const char *format, ...);");
  out.c("void *malloc(unsigned long size);");
  out.c("void free(void *block);");
  out.c("#define LEN(a) ((int) (sizeof(a) / sizeof((a)[0])))");
  out.c("struct Pair { int fst, snd; };");
  out.c("static struct Pair *newpair(int fst, int snd) {");
  out.c("  struct Pair *p = malloc(sizeof *p);");
  out.c("  p->fst = fst;");
  out.c("  p->snd = snd;");
  out.c("  return p;");
  out.c("}");
  int chunks = 0;
  int workers = 0;
  // Lines still to come once the workers so far are written: their drivers and the main body.
  const auto room = [&](std::size_t pending) {
    return out.lines() + 5 * chunks + static_cast<long>(pending) + 9 < target;
  };
  while (chunks == 0 || room(0)) {
    std::vector<Func> chunk;
    for (int k = 0; k < workersPerChunk && (k == 0 || room(chunk.size())); ++k) {
      const Func f{"w" + std::to_string(workers++), random.between(1, 4)};
      // The first workers of a chunk call nothing, the later ones call those.
      const std::vector<Func> leaves(
          chunk.size() < leafWorkers ? chunk.end() : chunk.begin(),
          chunk.size() < leafWorkers ? chunk.end() : chunk.begin() + leafWorkers);
      Body body(random, leaves, f.params);
      const std::vector<Line> lines = body.function();
      out.velk("  int " + f.name + "(" + paramList(f.params) + ") is");
      out.c("static int " + f.name + "(" + paramList(f.params) + ") {");
      out.write(lines, 1);
      out.velk("  end");
      out.c("}");
      chunk.push_back(f);
    }
    const std::string g = "g" + std::to_string(chunks++);
    out.velk("  int " + g + "(int s) is");
    out.c("static int " + g + "(int s) {");
    std::vector<Line> lines{{2, "int t = s;", "int t = s;"}};
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      std::string args = "t";
      for (int p = 1; p < chunk[k].params; ++p)
        args += ", " + std::to_string(random.between(-9, 9));
      lines.push_back({2, "t = call " + chunk[k].name + "(" + args + ");",
                       "t = " + chunk[k].name + "(" + args + ");"});
    }
    lines.push_back({2, "return t", "return t;"});
    out.write(lines);
    out.velk("  end");
    out.c("}");
  }
  out.c("int main(void) {");
  std::vector<Line> main{{1, "int total = 0;", "int total = 0;"}};
  for (int k = 0; k < chunks; ++k) {
    const std::string g = "g" + std::to_string(k);
    main.push_back({1, "total = call " + g + "(total);", "total = " + g + "(total);"});
  }
  main.push_back({1, "println total", "printf(\"%d\\n\", total);"});
  out.write(main);
  out.c("  return 0;");
  out.velk("end");
  out.c("}");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: velk-bench-dense LINES SEED OUT.velk OUT.c\n");
    return 2;
  }
  char* end = nullptr;
  const long lines = std::strtol(argv[1], &end, 10);
  if (lines < 1 || *end != '\0') {
    std::fprintf(stderr, "velk-bench-dense: LINES must be a positive number, not %s\n", argv[1]);
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  std::FILE* velk = std::fopen(argv[3], "w");
  std::FILE* c = std::fopen(argv[4], "w");
  if (!velk || !c) {
    std::fprintf(stderr, "velk-bench-dense: cannot create %s\n", velk ? argv[4] : argv[3]);
    return 1;
  }
  Writer out(velk, c);
  generate(lines, seed, out);
  const bool failed = std::ferror(velk) || std::ferror(c);
  if ((std::fclose(velk) != 0) + (std::fclose(c) != 0) || failed) {
    std::fprintf(stderr, "velk-bench-dense: cannot write the programs\n");
    return 1;
  }
  return 0;
}
