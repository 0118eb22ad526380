/*
 * Turns bytecode into lines of text: offset, raw bytes in hex, mnemonic with type suffixes,
 * operand. VM_DisassembleText decodes one instruction and reports where the next one starts; the
 * other functions build on it, and the whole-buffer loops feed that offset back in until the size
 * is reached. The bytes are only read, while names and string constants are looked up in the
 * tables of the running program.
 */
#include "script/compiler/disassembler.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "script/code.h"
#include "script/compiler/compiler_deps.h"
#include "script/function_table.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

void PadTo(std::string* line, size_t column) {
  if (line->size() < column) line->append(column - line->size(), ' ');
}

// Copies the bytes out, because an 8-byte immediate behind a 4-byte word need not be aligned for
// its type.
template <typename T>
T ReadImmediate(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::string VM_DisassembleText(const uint8_t* code, int32_t size, int32_t offset, int32_t* next) {
  char text[64];
  std::string line;
  // Fewer than four bytes cannot hold an instruction word. The line stays empty and *next becomes
  // size, which ends a caller's loop.
  if (offset < 0 || offset + 4 > size) {
    if (next != nullptr) *next = size;
    return line;
  }
  const uint32_t word = ReadImmediate<uint32_t>(code + offset);
  const uint32_t opcode = VM_Opcode(word);
  const uint32_t t1 = VM_Type1(word);
  const uint32_t t2 = VM_Type2(word);
  const bool hasImmediate = VM_HasExtraOperand(opcode);
  int32_t immediateSize = hasImmediate ? VM_TypeSize(t1) : 0;
  const bool complete = offset + 4 + immediateSize <= size;
  // With size 8, offset 0 and an 8-byte immediate, 4 + 8 exceeds 8, so only 8 - 0 - 4 = 4 bytes
  // are dumped. The operand text is then left out.
  if (!complete) immediateSize = size - offset - 4;
  const int32_t length = 4 + immediateSize;

  std::snprintf(text, sizeof text, "%08x : ", static_cast<unsigned>(offset));
  line += text;
  for (int32_t i = 0; i < length; ++i) {
    std::snprintf(text, sizeof text, "%02x", code[offset + i]);
    line += text;
  }
  // The offset prefix takes 11 characters and a word with an 8-byte immediate 24 hex digits, 35
  // together, so column 36 still leaves a blank.
  PadTo(&line, 36);
  const size_t mnemonicStart = line.size();
  const char* const mnemonic = VM_OpcodeName(opcode);
  line += mnemonic;
  const int suffixes = VM_SuffixCount(opcode);
  if (suffixes >= 1) line += VM_TypeSuffix(t1);
  if (suffixes == 2) line += VM_TypeSuffix(t2);
  // The operand column counts two characters per suffix, also for a type code without one.
  const size_t counted = mnemonicStart + std::strlen(mnemonic) + 2 * static_cast<size_t>(suffixes);
  // Operands start ten columns after the mnemonic: "push" with one suffix counts 4 + 2 = 6 and
  // gets four blanks.
  if (counted < mnemonicStart + 10) line.append(mnemonicStart + 10 - counted, ' ');

  const uint8_t* operand = code + offset + 4;
  if (hasImmediate && complete) {
    switch (t1) {
      case VMT_DOUBLE:
        std::snprintf(text, sizeof text, "%f", ReadImmediate<double>(operand));
        line += text;
        break;
      case VMT_FLOAT:
        std::snprintf(text, sizeof text, "%f", static_cast<double>(ReadImmediate<float>(operand)));
        line += text;
        break;
      case VMT_INT: {
        const int32_t v = ReadImmediate<int32_t>(operand);
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        // Only ids below the script base are looked up as functions; other calls, and ids without
        // an entry, print as plain numbers.
        if (opcode == OP_CALL && v >= 0 && v < FUNCTION_ID_SCRIPT_BASE &&
            Function_GetInfo(v, &name, &routine, &argc) && name != nullptr) {
          line += name;
        } else {
          std::snprintf(text, sizeof text, "%d", v);
          line += text;
        }
        break;
      }
      case VMT_LONG:
        std::snprintf(text, sizeof text, "%" PRId64, ReadImmediate<int64_t>(operand));
        line += text;
        break;
      case VMT_BOOL:
        line += ReadImmediate<uint32_t>(operand) != 0 ? "true" : "false";
        break;
      case VMT_VAR:
        line += '$';
        line += CompilerDeps_VariableName(
            static_cast<int>(ReadImmediate<uint32_t>(operand) & VARWORD_ID_MASK));
        line += '$';
        break;
      case VMT_STRING: {
        const char* s = VM_StringConstant_Get(ReadImmediate<uint32_t>(operand));
        line += '"';
        line += s != nullptr ? s : "";
        line += '"';
        break;
      }
      case VMT_NONE:
        // The number comes from the instruction word itself, not from the bytes behind it.
        std::snprintf(text, sizeof text, "%d", VM_Operand16Signed(word));
        line += text;
        break;
      default:
        break;
    }
  } else if (!hasImmediate && (opcode & 0x20) != 0) {
    // Branch distances count 4-byte words from the branch's own offset: at 0x10, a distance of -2
    // gives 0x10 - 8 = 0x08.
    const int64_t target = static_cast<int64_t>(offset) + 4 * static_cast<int64_t>(VM_BranchOffset(word));
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(target));
    line += text;
  }
  line += '\n';
  if (next != nullptr) *next = offset + length;
  return line;
}

int32_t VM_Disassemble(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console) {
  int32_t next = size;
  const std::string line = VM_DisassembleText(code, size, offset, &next);
  // Without a console nothing is printed, but the caller still gets the next offset.
  if (console != nullptr && !line.empty()) console->Output("%s", line.c_str());
  return next;
}

std::string VM_DisassembleAllText(const uint8_t* code, int32_t size) {
  std::string all;
  int32_t offset = 0;
  while (offset < size) {
    int32_t next = size;
    all += VM_DisassembleText(code, size, offset, &next);
    // A step that does not move forward ends the walk instead of repeating forever.
    if (next <= offset) break;
    offset = next;
  }
  return all;
}

void VM_DisassembleAll(const VMBuffer* code, tagIConsole* console) {
  if (code == nullptr || code->m_pBuffer == nullptr) return;
  int32_t offset = 0;
  while (offset < code->m_size) {
    const int32_t next = VM_Disassemble(code->m_pBuffer, code->m_size, offset, console);
    if (next <= offset) break;
    offset = next;
  }
}
