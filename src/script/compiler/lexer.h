// First compiler pass: cuts the source text of a code object into tokens.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/large_pages.h"
#include "script/compiler/token_codes.h"

class CCode;

// One token. `text` points into the source text and is not terminated: `length` bytes. End and
// error tokens have no text.
struct CodeToken {
  int32_t kind;
  int32_t position;  // byte offset into the source text
  const char* text;
  int32_t length;
};

// Long texts make lists of tens of megabytes: they live in huge pages.
struct CodeTokenList {
  std::vector<CodeToken, LargePageAllocator<CodeToken>> tokens;
  int count() const { return static_cast<int>(tokens.size()); }
};

// Lexes the code's source text into `list`. True on success (also for a code object without
// text: the list stays empty); false after reporting "Unexpected symbol.".
bool Phase1_Lex(CCode* code, CodeTokenList* list);
// The same over a plain text; `code` (may be null) only receives the error report.
bool Phase1_LexText(CCode* code, const char* text, CodeTokenList* list);
