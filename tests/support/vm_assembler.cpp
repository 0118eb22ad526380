// The test assembler (see vm_assembler.h).
#include "support/vm_assembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

// The position in the list is the type code itself, so the order must match the VMT_ constants
// that VM_Assemble compares with: "i" gives 2. An unknown suffix gives -1.
int TypeOfSuffix(const std::string& s) {
  static const char* kSuffixes[] = {"d", "f", "i", "l", "b", "v", "s"};
  for (int i = 0; i < 7; ++i)
    if (s == kSuffixes[i]) return i;
  if (s == "e") return VMT_NONE;
  return -1;
}

int OpcodeOf(const std::string& name) {
  for (const VMOpcodeInfo& info : kVMOpcodes)
    if (name == info.name) return info.opcode;
  return -1;
}

// Low half first: the double 1.5, bits 0x3FF8000000000000, becomes the words 0 and 0x3FF80000.
void Append64(std::vector<uint32_t>& w, uint64_t v) {
  w.push_back(static_cast<uint32_t>(v));
  w.push_back(static_cast<uint32_t>(v >> 32));
}

// A branch to a label, patched once the whole text is read. wordIndex is the place of the branch
// word itself, and line lets an error name the right line after reading has moved on.
struct Fixup {
  size_t wordIndex;
  std::string label;
  int line;
};

}  // namespace

// Works in two passes: the first emits words and notes where labels stand, the second fills in the
// branches that name them. An error does not stop it, so words may hold a partial program; check
// ok() before running it.
VMAssembly VM_Assemble(const std::string& text) {
  VMAssembly out;
  std::map<std::string, size_t> labels;
  std::vector<Fixup> fixups;
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  // Keeps the first error; later ones leave it unchanged.
  auto fail = [&](const std::string& why) {
    if (out.error.empty()) out.error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
  };

  while (std::getline(lines, line)) {
    ++lineNo;
    std::string code = line.substr(0, line.find(';'));
    std::istringstream in(code);
    std::string mnemonic;
    if (!(in >> mnemonic)) continue;
    if (mnemonic.back() == ':') {
      // A label stands for the index of the next word to be emitted: after five words it is 5, and
      // at the end of the text it points just past the last word.
      labels[mnemonic.substr(0, mnemonic.size() - 1)] = out.words.size();
      continue;
    }
    if (mnemonic == ".word") {
      std::string v;
      in >> v;
      out.words.push_back(static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0)));
      continue;
    }
    // Split name.t1.t2
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = mnemonic.find('.', start)) != std::string::npos; start = dot + 1)
      parts.push_back(mnemonic.substr(start, dot - start));
    parts.push_back(mnemonic.substr(start));
    int opcode = OpcodeOf(parts[0]);
    if (opcode < 0) {
      fail("unknown mnemonic");
      continue;
    }
    int t1 = parts.size() > 1 ? TypeOfSuffix(parts[1]) : VMT_NONE;
    int t2 = parts.size() > 2 ? TypeOfSuffix(parts[2]) : VMT_NONE;
    if (t1 < 0 || t2 < 0) {
      fail("bad type suffix");
      continue;
    }
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (opcode == OP_PUSH && t1 == VMT_STRING) {  // the string runs to the closing quote
      size_t q1 = code.find('"'), q2 = code.rfind('"');
      args.clear();
      args.push_back(q1 != std::string::npos && q2 > q1 ? code.substr(q1 + 1, q2 - q1 - 1) : "");
    }
    // A missing operand reads as empty text, which the number conversions below turn into 0, so
    // ret.v or add.i.d can stand alone.
    auto arg = [&](size_t i) -> std::string { return i < args.size() ? args[i] : ""; };

    if (VM_IsBranch(opcode)) {
      // Checked before labels, or "leave" would be looked up as one. This form has no offset: its
      // value is split over the two type fields, the low four bits in the first.
      if (opcode == OP_POPENV && arg(0) == "leave") {
        out.words.push_back(VM_Encode(OP_POPENV, POPENV_LEAVE_TYPES & 15, POPENV_LEAVE_TYPES >> 4, 0));
        continue;
      }
      const std::string& target = arg(0);
      // A sign or digit at the start means an offset in words, so a label cannot begin with one.
      if (!target.empty() && (target[0] == '+' || target[0] == '-' || std::isdigit(target[0]))) {
        out.words.push_back(VM_EncodeBranch(opcode, std::atoi(target.c_str())));
      } else {
        // The index is taken before the push, so it is the branch's own. The placeholder with
        // offset 0 already holds the opcode, which the second pass reads back.
        fixups.push_back({out.words.size(), target, lineNo});
        out.words.push_back(VM_EncodeBranch(opcode, 0));
      }
      continue;
    }

    switch (opcode) {
      case OP_PUSH:
      case OP_POP: {
        // Two byte operands are packed into one: pop.e.i 2 3 gives 2 | 3 << 8 = 0x0302.
        if (opcode == OP_POP && t1 == VMT_NONE) {
          uint32_t a = static_cast<uint32_t>(std::atoi(arg(0).c_str())) & 0xff;
          uint32_t b = static_cast<uint32_t>(std::atoi(arg(1).c_str())) & 0xff;
          out.words.push_back(VM_Encode(OP_POP, t1, t2, a | (b << 8)));
          break;
        }
        if (opcode == OP_POP || t1 == VMT_VAR) {
          // SCOPE:ID[]
          std::string v = arg(0);
          size_t colon = v.find(':');
          if (colon == std::string::npos) {
            fail("variable needs SCOPE:ID");
            break;
          }
          // For +5:12[] the id is 12, add is true, s is 5 and index is true, which VM_VarWord
          // receives inverted. For "stack" the operand is 0 and inWord is false.
          std::string scope = v.substr(0, colon), rest = v.substr(colon + 1);
          bool index = rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "[]") == 0;
          if (index) rest.resize(rest.size() - 2);
          uint32_t id = static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 0));
          bool inWord = scope != "stack", add = !scope.empty() && scope[0] == '+';
          int32_t s = inWord ? std::atoi(scope.c_str() + (add ? 1 : 0)) : 0;
          out.words.push_back(VM_Encode(opcode, t1, t2, static_cast<uint32_t>(s)));
          out.words.push_back(VM_VarWord(id, inWord, add, !index));
          break;
        }
        switch (t1) {
          case VMT_NONE:
            out.words.push_back(VM_Encode(OP_PUSH, VMT_NONE, 0, static_cast<uint32_t>(std::atoi(arg(0).c_str()))));
            break;
          case VMT_DOUBLE: {
            double d = std::strtod(arg(0).c_str(), nullptr);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            Append64(out.words, bits);
            break;
          }
          case VMT_LONG:
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            Append64(out.words, static_cast<uint64_t>(std::strtoll(arg(0).c_str(), nullptr, 0)));
            break;
          case VMT_FLOAT: {
            float f = std::strtof(arg(0).c_str(), nullptr);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            out.words.push_back(bits);
            break;
          }
          case VMT_INT:
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            // Read as 64 bits and then narrowed, so -1 and 0xffffffff both give the word
            // 0xffffffff.
            out.words.push_back(static_cast<uint32_t>(std::strtoll(arg(0).c_str(), nullptr, 0)));
            break;
          case VMT_BOOL:
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            out.words.push_back(arg(0) == "true" || arg(0) == "1" ? 1u : 0u);
            break;
          case VMT_STRING:
            out.words.push_back(VM_Encode(OP_PUSH, t1));
            out.words.push_back(arg(0) == "null" && code.find('"') == std::string::npos
                                    ? VM_STRING_CONSTANT_NONE
                                    : VM_StringConstant_Add(arg(0).c_str()));
            break;
          default:
            fail("bad push type");
        }
        break;
      }
      case OP_CALL:
        // The operands swap places: call.i 7 2 puts the count 2 in the instruction and the id 7 in
        // the word after it.
        out.words.push_back(VM_Encode(OP_CALL, t1, t2, static_cast<uint32_t>(std::atoi(arg(1).c_str()))));
        out.words.push_back(static_cast<uint32_t>(std::atoi(arg(0).c_str())));
        break;
      case OP_BREAK:
        out.words.push_back(VM_Encode(OP_BREAK, t1, t2, static_cast<uint32_t>(std::strtoul(arg(0).c_str(), nullptr, 0))));
        // A typed break is followed by zero words to the size of its type: one for 4 bytes, two
        // for 8.
        if (VM_TypeSize(t1) == 4) out.words.push_back(0);
        if (VM_TypeSize(t1) == 8) Append64(out.words, 0);
        break;
      case OP_DUP:
        out.words.push_back(VM_Encode(OP_DUP, t1, t2, static_cast<uint32_t>(std::atoi(arg(0).c_str()))));
        break;
      default:
        out.words.push_back(VM_Encode(static_cast<uint32_t>(opcode), t1, t2, static_cast<uint32_t>(std::atoi(arg(0).c_str()))));
        break;
    }
  }
  // Labels may stand after the branches that name them, so this waits until every line is read.
  for (const Fixup& f : fixups) {
    auto found = labels.find(f.label);
    if (found == labels.end()) {
      lineNo = f.line;
      fail("unknown label " + f.label);
      continue;
    }
    // The distance is signed and counts from the branch word: from word 2 to a label at 6 it is 4,
    // to a label at 0 it is -2.
    int32_t offset = static_cast<int32_t>(found->second) - static_cast<int32_t>(f.wordIndex);
    out.words[f.wordIndex] = VM_EncodeBranch(out.words[f.wordIndex] >> 24, offset);
  }
  return out;
}
