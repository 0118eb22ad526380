// The lexer reads the source text in place. Its terminating zero counts as a blank and ends every
// token, so each scanner may look one character ahead without a length test.
#include "script/compiler/lexer.h"

#include <cstring>

#include "script/code.h"
#include "script/compiler/compile_report.h"

namespace {

// The signed cast makes bytes 128 to 255 negative, so they count as blanks too: 0xE9 becomes -23.
inline bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One reserved word and its token code; a null word ends each list and stops the search in
// WordCode.
struct Keyword {
  const char* word;
  int code;
};

// Keywords by length; only words of 2 to 9 characters can be keywords.
const Keyword kKeywords2[] = {{"if", TOKEN_IF}, {"do", TOKEN_DO}, {"or", TOKEN_LOGICAL_OR},
                              {nullptr, 0}};
const Keyword kKeywords3[] = {{"end", TOKEN_END_BLOCK}, {"for", TOKEN_FOR}, {"var", TOKEN_VAR},
                              {"and", TOKEN_LOGICAL_AND}, {"not", TOKEN_NOT},
                              {"div", TOKEN_INT_DIVIDE}, {"mod", TOKEN_MODULO},
                              {"xor", TOKEN_LOGICAL_XOR}, {nullptr, 0}};
const Keyword kKeywords4[] = {{"then", TOKEN_THEN}, {"else", TOKEN_ELSE}, {"exit", TOKEN_EXIT},
                              {"with", TOKEN_WITH}, {"case", TOKEN_CASE}, {nullptr, 0}};
const Keyword kKeywords5[] = {{"begin", TOKEN_BEGIN}, {"while", TOKEN_WHILE},
                              {"until", TOKEN_UNTIL}, {"break", TOKEN_BREAK}, {nullptr, 0}};
const Keyword kKeywords6[] = {{"repeat", TOKEN_REPEAT}, {"return", TOKEN_RETURN},
                              {"switch", TOKEN_SWITCH}, {nullptr, 0}};
const Keyword kKeywords7[] = {{"default", TOKEN_DEFAULT}, {nullptr, 0}};
const Keyword kKeywords8[] = {{"continue", TOKEN_CONTINUE}, {nullptr, 0}};
const Keyword kKeywords9[] = {{"globalvar", TOKEN_GLOBALVAR}, {nullptr, 0}};
// Indexed directly by word length. Entries 0 and 1 are null and must stay out of reach, which the
// length test in WordCode ensures.
const Keyword* const kKeywordsByLength[10] = {nullptr,    nullptr,    kKeywords2, kKeywords3,
                                              kKeywords4, kKeywords5, kKeywords6, kKeywords7,
                                              kKeywords8, kKeywords9};

// Looks a word up among the keywords of its own length, so the comparison never needs a terminator
// in the source. Case matters: "if" is a keyword, "If" an identifier.
int WordCode(const char* word, int length) {
  if (length < 2 || length > 9) return TOKEN_IDENTIFIER;
  for (const Keyword* k = kKeywordsByLength[length]; k->word != nullptr; ++k) {
    if (k->word[0] == word[0] && std::memcmp(k->word, word, static_cast<size_t>(length)) == 0)
      return k->code;
  }
  return TOKEN_IDENTIFIER;
}

// Returns 0 when the characters form no pair, and the scanner then tries the first one alone.
// There is no pair for ++ or --, so "i++" becomes an identifier and two plus tokens.
int TwoCharCode(char a, char b) {
  switch (a) {
    case ':': return b == '=' ? TOKEN_ASSIGN : 0;
    case '+': return b == '=' ? TOKEN_ADD_ASSIGN : 0;
    case '-': return b == '=' ? TOKEN_SUB_ASSIGN : 0;
    case '*': return b == '=' ? TOKEN_MUL_ASSIGN : 0;
    case '/': return b == '=' ? TOKEN_DIV_ASSIGN : 0;
    case '|': return b == '=' ? TOKEN_OR_ASSIGN : b == '|' ? TOKEN_LOGICAL_OR : 0;
    case '&': return b == '=' ? TOKEN_AND_ASSIGN : b == '&' ? TOKEN_LOGICAL_AND : 0;
    case '^': return b == '=' ? TOKEN_XOR_ASSIGN : b == '^' ? TOKEN_LOGICAL_XOR : 0;
    case '<':
      return b == '=' ? TOKEN_LESS_EQUAL : b == '>' ? TOKEN_NOT_EQUAL
                                         : b == '<' ? TOKEN_SHIFT_LEFT : 0;
    case '>': return b == '=' ? TOKEN_GREATER_EQUAL : b == '>' ? TOKEN_SHIFT_RIGHT : 0;
    case '=': return b == '=' ? TOKEN_EQUAL : 0;
    case '!': return b == '=' ? TOKEN_NOT_EQUAL : 0;
    default: return 0;
  }
}

// Gives symbols the same codes as their word forms: braces match begin and end, ! matches not, %
// matches mod. A single = has the code of :=, so the lexer does not separate comparison from
// assignment. Returns 0 for an unknown character.
int OneCharCode(char c) {
  switch (c) {
    case '=': return TOKEN_ASSIGN;
    case '(': return TOKEN_OPEN;
    case ')': return TOKEN_CLOSE;
    case ';': return TOKEN_SEMICOLON;
    case ',': return TOKEN_COMMA;
    case '[': return TOKEN_OPEN_INDEX;
    case ']': return TOKEN_CLOSE_INDEX;
    case '.': return TOKEN_DOT;
    case ':': return TOKEN_COLON;
    case '{': return TOKEN_BEGIN;
    case '}': return TOKEN_END_BLOCK;
    case '!': return TOKEN_NOT;
    case '<': return TOKEN_LESS;
    case '>': return TOKEN_GREATER;
    case '+': return TOKEN_PLUS;
    case '-': return TOKEN_MINUS;
    case '*': return TOKEN_TIMES;
    case '/': return TOKEN_DIVIDE;
    case '%': return TOKEN_MODULO;
    case '|': return TOKEN_BIT_OR;
    case '&': return TOKEN_BIT_AND;
    case '^': return TOKEN_BIT_XOR;
    case '~': return TOKEN_BIT_NOT;
    default: return 0;
  }
}

// Walks the text once from front to back. The cursor stays between tokens: Next skips what
// separates them, reads one and leaves the cursor behind it. The text must end in a zero, because
// the word and number loops stop on it without checking length.
struct Scanner {
  const char* text;  // the source text
  int length;        // source length + 1: the terminating zero is scanned as a blank
  int sourceLength;
  int cursor;

  void SkipBlanksAndComments() {
    // Repeats because blanks or another comment may follow a comment. A slash that opens no
    // comment is left for Next to read as an operator.
    for (;;) {
      while (cursor < length && IsBlank(text[cursor])) ++cursor;
      if (cursor + 1 >= length || text[cursor] != '/') return;
      if (text[cursor + 1] == '/') {
        int p = cursor + 2;
        while (p < length && text[p] != '\r' && text[p] != '\n') ++p;
        // Resumes behind the first line-end character; the line feed of a CR LF pair is then
        // skipped as a blank. A comment that runs to the end of the text moves the cursor to
        // length.
        cursor = p + 1 < length ? p + 1 : length;
      } else if (text[cursor + 1] == '*') {
        // The search for the closing pair starts at the opening slash, so "/*/" is complete.
        const char* close = nullptr;
        for (int p = cursor + 1; p + 1 < length; ++p) {
          if (text[p] == '*' && text[p + 1] == '/') {
            close = text + p;
            break;
          }
        }
        // An unclosed block comment swallows the rest of the text without an error.
        cursor = close != nullptr ? static_cast<int>(close - text) + 2 : length;
      } else {
        return;
      }
    }
  }

  // Reads one token; an error token for an unknown character.
  CodeToken Next() {
    SkipBlanksAndComments();
    // The end token stands at the end of the source, not behind the trailing blanks.
    CodeToken t{TOKEN_END, cursor < sourceLength ? cursor : sourceLength, 0};
    // The terminating zero was skipped as a blank, so for a source of "x " the cursor is 3 here
    // while the token's position is held at 2.
    if (cursor >= length) return t;
    const int start = cursor;
    const char c = text[cursor];
    if (IsLetter(c)) {
      int p = cursor + 1;
      while (IsLetter(text[p]) || IsDigit(text[p])) ++p;
      t.kind = WordCode(text + start, p - start);
      t.length = p - start;
      cursor = p;
      return t;
    }
    // A dot starts a number only before a digit: ".5" is one number, while the dot in "a.b"
    // becomes TOKEN_DOT.
    if (IsDigit(c) || (c == '.' && IsDigit(text[cursor + 1]))) {
      int p = cursor;
      bool dot = false;
      // Only one dot is taken, so "1.2.3" splits into the numbers "1.2" and ".3", and "1." keeps
      // its dot.
      while (IsDigit(text[p]) || (text[p] == '.' && !dot)) {
        if (text[p] == '.') dot = true;
        ++p;
      }
      t.kind = TOKEN_NUMBER;
      t.length = p - start;
      cursor = p;
      return t;
    }
    // The dollar sign stays part of the token: "$FF" has length 3. Without hex digits behind it,
    // it is still a number token, of length 1.
    if (c == '$') {
      int p = cursor + 1;
      while (IsHexDigit(text[p])) ++p;
      t.kind = TOKEN_NUMBER;
      t.length = p - start;
      cursor = p;
      return t;
    }
    if (c == '"' || c == '\'') {
      // Counts the characters behind the opening quote without the terminating zero. The search
      // looks for the same kind of quote, so the other kind may appear inside, and a backslash
      // does not escape anything.
      const int rest = sourceLength - start - 1;
      const void* close =
          rest > 0 ? std::memchr(text + start + 1, c, static_cast<size_t>(rest)) : nullptr;
      t.position = start + 1;
      t.kind = TOKEN_STRING;
      if (close == nullptr) {
        // No closing quote: the string takes the rest of the text (CodeTokenList::Padding).
        t.length = sourceLength - t.position;
        // Makes the next call return the end token.
        cursor = length;
        return t;
      }
      const int end = static_cast<int>(static_cast<const char*>(close) - text);
      // The token covers the text between the quotes: for "ab" at offset 0 the position is 1, the
      // closing quote is at 3, the length is 3 - 0 - 1 = 2 and the cursor moves to 4.
      t.length = end - start - 1;
      cursor = end + 1;
      return t;
    }
    // Pairs are tried before single characters; otherwise "<=" would be read as "<" and "=".
    if (cursor + 1 < length) {
      const int code = TwoCharCode(c, text[cursor + 1]);
      if (code != 0) {
        t.kind = code;
        cursor += 2;
        return t;
      }
    }
    // Blanks have already taken everything up to 32 and above 127, so 127 is the one character the
    // range test turns away.
    const int code = (c >= 33 && c <= 126) ? OneCharCode(c) : 0;
    cursor += 1;
    // Operator and error tokens keep length 0; only words, numbers and strings set one.
    t.kind = code != 0 ? code : TOKEN_ERROR;
    return t;
  }
};

}  // namespace

// Fills the list with the tokens of source. The list keeps the pointer and the tokens hold only
// positions and lengths, so the text must outlive them. On success the last token is the end
// token, on an unknown symbol the error token.
bool Phase1_LexText(CCode* code, const char* source, CodeTokenList* list) {
  Compile_ClearError();
  list->tokens.clear();
  list->source = source;
  list->sourceLength = 0;
  // A null source succeeds with no tokens at all, not even an end token; an empty string gives one
  // end token.
  if (source == nullptr) return true;
  const size_t sourceLength = std::strlen(source);
  // Keeps the length, and the length plus one given to the scanner, within a 32-bit int.
  if (sourceLength > 0x7fffff00u) {
    Compile_Error(code, 0, "Code too long.");
    return false;
  }
  list->sourceLength = static_cast<int32_t>(sourceLength);
  Scanner scanner{source, static_cast<int>(sourceLength) + 1, static_cast<int>(sourceLength), 0};
  // Dense code has about three bytes per token; reserving for two avoids regrowth (pages of the
  // reserved room that are never written are never touched).
  list->tokens.reserve(sourceLength / 2 + 16);
  // Ends because each call either moves the cursor forward or returns the end token.
  for (;;) {
    CodeToken t = scanner.Next();
    if (t.kind == TOKEN_ERROR) {
      list->tokens.push_back(t);
      Compile_Error(code, t.position, "Unexpected symbol.");
      return false;
    }
    list->tokens.push_back(t);
    if (t.kind == TOKEN_END) return true;
  }
}

bool Phase1_Lex(CCode* code, CodeTokenList* list) {
  return Phase1_LexText(code, code != nullptr ? code->GetText() : nullptr, list);
}
