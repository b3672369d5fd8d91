// A generator of random valid programs for fuzzing the back end. Every program it writes parses
// and type-checks by construction: names are declared before use and are unique, operands have
// the types their operators need, binary operations are parenthesised, loops count a counter of
// their own to a small bound and functions call only functions declared before them, so every
// program also terminates. Runtime errors (overflow, division by zero, bad indices) may happen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk::fuzz {

// Where the generator's decisions come from: the bytes of a fuzzer input (each decision reads
// one byte; once they run out every decision is 0, the simplest choice, so generation ends) or a
// pseudo-random sequence from a seed.
class Choices {
 public:
  static Choices fromBytes(std::string_view bytes) { return Choices(bytes, 0, false); }
  static Choices fromSeed(std::uint64_t seed) { return Choices({}, seed, true); }

  // A number in 0..n-1 (n > 0).
  unsigned pick(unsigned n);

  // Whether this source has run dry (byte inputs only).
  bool exhausted() const { return !seeded_ && bytes_.empty(); }

 private:
  Choices(std::string_view bytes, std::uint64_t seed, bool seeded)
      : bytes_(bytes), state_(seed), seeded_(seeded) {}

  std::string_view bytes_;
  std::uint64_t state_;
  bool seeded_;
};

// Writes one valid program; `size` scales the number of functions and statements.
std::string generateValidProgram(Choices& choices, unsigned size = 8);

}  // namespace velk::fuzz
