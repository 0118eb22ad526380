// The direct JSON reader's first pass and what its second pass shares with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline bool Json_IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool Json_IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class JsonScan {
  kTaken,       // the direct reader takes the text as it stands
  kLeftToJsonC, // something the direct reader does not take: json-c decides
  kTooLarge,    // a container has more than `maxMembers` members: the text is refused whole
};

// Whether [begin, end) is one container opening with `open` ('{' or '['), white space around
// it, that the direct reader takes as it stands: strict JSON, strings without \u0000 or lone
// surrogates and without raw control bytes, integers of at most 18 digits, other numbers well
// inside a double's range, nesting within the bound from `depth`, and no key given twice in one
// object (json-c's answer for those differs from a plain reading). Each container's member
// count goes into *counts in the order the containers open. Whatever it leaves to json-c goes
// there before anything is built, so no text costs both readers. The scan stops at the first
// container found to pass `maxMembers` (kTooLarge), whatever follows it.
JsonScan JsonScan_Document(const char* begin, const char* end, char open, int depth, int64_t maxMembers,
                           std::vector<uint32_t>* counts);

// The bytes of a checked string from p (just after its opening quote) up to its closing quote,
// escapes decoded, onto *out; gives the position after the closing quote.
const char* Json_AppendUnescaped(const char* p, std::string* out);
