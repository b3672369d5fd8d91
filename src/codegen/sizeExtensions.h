// The operand widths of values: an int is carried in 4 bytes, a bool or char in 1, a string,
// array, pair or value of unknown type as an 8-byte address. The width decides the register name
// (rax, eax, al) and the memory prefix (qword, dword, byte ptr) every access uses, and the layout
// of heap blocks: a 4-byte element count followed by the elements without gaps.
#pragma once

#include <cstdint>

#include "codegen/assemblyIR.h"
#include "semantics/microVelk.h"
#include "semantics/types.h"

namespace velk::sizeExtensions {

// The width of a value of `type`.
assemblyIR::Size size(types::SemType type);

// The width of one element of a heap block held by a value of `type` (the array or pair itself,
// not the element): an array's element width, 8 for both elements of any pair.
assemblyIR::Size elemSize(types::SemType type);

// The bytes of the heap block of an array or pair literal: the count, then every element.
std::int32_t heapSize(const microVelk::ArrayLiter& literal);

}  // namespace velk::sizeExtensions
