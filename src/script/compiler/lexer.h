// First compiler pass: cuts the source text of a code object into tokens.
#pragma once

#include <cstdint>
#include <vector>

#include "base/large_pages.h"
#include "script/compiler/token_codes.h"

class CCode;

// One token: 12 bytes, as a long text makes millions. Identifier, number and string tokens have
// `length` bytes of text, starting at `position` in the source (for a string, the first byte
// after its opening quote); end and error tokens have none.
struct CodeToken {
  int32_t kind;
  int32_t position;  // byte offset into the source text
  int32_t length;
};

// Long texts make lists of tens of megabytes: they live in large pages.
struct CodeTokenList {
  const char* source = nullptr;  // the text lexed (not owned)
  int32_t sourceLength = 0;
  std::vector<CodeToken, LargePageAllocator<CodeToken>> tokens;
  int count() const { return static_cast<int>(tokens.size()); }
  // The token's text (not terminated: `length` bytes).
  const char* Text(const CodeToken& t) const { return source + t.position; }
  // Blanks that follow a string token's text in its value: a string without its closing quote
  // runs to the end of the source and reads as the rest of the text followed by two blanks (a
  // closed string always ends before the end, at its quote).
  int Padding(const CodeToken& t) const {
    return t.kind == TOKEN_STRING && t.position + t.length == sourceLength ? kUnclosedStringPadding : 0;
  }
  static constexpr int kUnclosedStringPadding = 2;
};

// Lexes the code's source text into `list`. True on success (also for a code object without
// text: the list stays empty); false after reporting "Unexpected symbol.". A string without its
// closing quote is no error: it takes the rest of the text.
bool Phase1_Lex(CCode* code, CodeTokenList* list);
// The same over a plain text; `code` (may be null) only receives the error report.
bool Phase1_LexText(CCode* code, const char* text, CodeTokenList* list);
