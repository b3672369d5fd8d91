// A stack check for the walks over the syntax tree and the typed form, which recurse once per
// level of nesting.
#pragma once

#include <cstdint>

#include "support/bigStack.h"

namespace velk {

// bigStack::ensureHeadroom for a walk that would call it at every node. A frame no deeper than
// one where the check passed passes it too, so only a frame deeper than every checked one is
// checked again: along a descent that is each new level, while a walk that goes back up and down
// between levels it has seen checks nothing. One watch serves one walk on one thread.
class StackWatch {
 public:
  void check() {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (frame < checked_) {
      bigStack::ensureHeadroom();
      checked_ = frame;
    }
  }

 private:
  std::uintptr_t checked_ = UINTPTR_MAX;  // the deepest frame that passed
};

}  // namespace velk
