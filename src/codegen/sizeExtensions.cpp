/*
 * Maps types to operand widths by kind alone; heapSize relies on elemSize and that on size, so
 * changing a width also changes the heap layout.
 */
#include "codegen/sizeExtensions.h"

namespace velk::sizeExtensions {

using assemblyIR::Size;
using types::SemType;

Size size(SemType type) {
  switch (type.kind()) {
    case SemType::Case::Int:
      return Size::D32;
    case SemType::Case::Bool:
    case SemType::Case::Char:
      return Size::B8;
    case SemType::Case::String:
    case SemType::Case::Array:
    case SemType::Case::Pair:
    case SemType::Case::Unknown:
      return Size::Q64;
  }
  return Size::Q64;
}

Size elemSize(SemType type) {
  switch (type.kind()) {
    case SemType::Case::Array:
      return size(type.elem());
    case SemType::Case::Pair:
      return Size::Q64;
    case SemType::Case::Int:
    case SemType::Case::Bool:
    case SemType::Case::Char:
    case SemType::Case::String:
    case SemType::Case::Unknown:
      // A string yields its own 8-byte address width here, not a character's.
      return size(type);
  }
  return size(type);
}

std::int32_t heapSize(const microVelk::ArrayLiter& literal) {
  const auto count = static_cast<std::int64_t>(literal.elems.size());
  // heapLiteral advances its writes by this same elemSize, so both must agree: three ints take 4 +
  // 3 * 4 = 16 bytes.
  const std::int64_t bytes = 4 + count * assemblyIR::toInt(elemSize(literal.ty()));
  return static_cast<std::int32_t>(bytes);
}

}  // namespace velk::sizeExtensions
