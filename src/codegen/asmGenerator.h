// The code generator: turns the typed program into the whole output file as one sequence of
// assembly lines. Pieces are generated in a fixed order (main program, built-in functions,
// handlers, user functions, string pool last) that differs from their order in the file; that
// order decides every number inside a label. Every generation routine takes the current Stack and
// the program's LabelGenerator by reference.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/LabelGenerator.h"
#include "codegen/Stack.h"
#include "codegen/assemblyIR.h"
#include "support/Chain.h"

namespace velk::asmGenerator {

// A run of output lines; routines return one and their results are joined in output order.
using Lines = Chain<assemblyIR::AsmLine>;

// The registers of the first six arguments of every generated call, in order.
inline constexpr std::array<assemblyIR::RegName, 6> argRegs{
    assemblyIR::RegName::DI, assemblyIR::RegName::SI, assemblyIR::RegName::DX,
    assemblyIR::RegName::CX, assemblyIR::RegName::R8, assemblyIR::RegName::R9};

// Character code to the escape text an ".asciz" string writes for it: the source language's own
// escapes, each a backslash and its letter.
const std::map<char16_t, std::u16string>& escapedCharsMapping();

// A string constant's text as the contents of an ".asciz" directive (UTF-8). Only the characters of
// escapedCharsMapping are escaped; a NUL before a digit is written "\000" so that the assembler
// does not read the digit as part of the escape.
std::string escaped(std::u16string_view text);

// push rbp / mov rbp, rsp; records the saved rbp as a slot of `stack`.
Lines funcPrologue(Stack& stack);
// mov rsp, rbp / pop rbp / ret
Lines funcEpilogue();
// and rsp, -16: aligns the stack before a call into the C library.
assemblyIR::AsmLine stackAlign();

// `first` followed by each of `rest` in order.
Lines concatAll(Lines first, const std::vector<Lines>& rest);

}  // namespace velk::asmGenerator
