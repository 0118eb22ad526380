// Token codes of the script language. The same numbers serve as statement and operator codes in
// the parse tree and in the bytecode generator, so they are defined once here.
#pragma once

enum TokenCode : int {
  TOKEN_END = -2,
  TOKEN_ERROR = -1,
  TOKEN_IDENTIFIER = 0,
  TOKEN_NUMBER = 1,
  TOKEN_STRING = 2,

  // Keywords ("{" and "}" share the codes of begin and end).
  TOKEN_BEGIN = 11,
  TOKEN_END_BLOCK = 12,
  TOKEN_IF = 13,
  TOKEN_THEN = 14,
  TOKEN_ELSE = 15,
  TOKEN_WHILE = 16,
  TOKEN_DO = 17,
  TOKEN_FOR = 18,
  TOKEN_UNTIL = 19,
  TOKEN_REPEAT = 20,
  TOKEN_EXIT = 21,
  TOKEN_BREAK = 22,
  TOKEN_CONTINUE = 23,
  TOKEN_WITH = 24,
  TOKEN_RETURN = 25,
  TOKEN_SWITCH = 26,
  TOKEN_CASE = 27,
  TOKEN_DEFAULT = 28,
  TOKEN_VAR = 29,
  TOKEN_GLOBALVAR = 30,

  // Assignment operators and punctuation.
  TOKEN_ASSIGN = 101,  // ":=" "=" (also equality inside expressions)
  TOKEN_ADD_ASSIGN = 102,
  TOKEN_SUB_ASSIGN = 103,
  TOKEN_MUL_ASSIGN = 104,
  TOKEN_DIV_ASSIGN = 105,
  TOKEN_OPEN = 106,
  TOKEN_CLOSE = 107,
  TOKEN_SEMICOLON = 108,
  TOKEN_COMMA = 109,
  TOKEN_OPEN_INDEX = 110,
  TOKEN_CLOSE_INDEX = 111,
  TOKEN_DOT = 112,
  TOKEN_COLON = 113,
  TOKEN_OR_ASSIGN = 114,
  TOKEN_AND_ASSIGN = 115,
  TOKEN_XOR_ASSIGN = 116,

  // Expression operators.
  TOKEN_LOGICAL_AND = 201,
  TOKEN_LOGICAL_OR = 202,
  TOKEN_NOT = 203,
  TOKEN_LESS = 204,
  TOKEN_LESS_EQUAL = 205,
  TOKEN_EQUAL = 206,
  TOKEN_NOT_EQUAL = 207,
  TOKEN_GREATER_EQUAL = 208,
  TOKEN_GREATER = 209,
  TOKEN_PLUS = 210,
  TOKEN_MINUS = 211,
  TOKEN_TIMES = 212,
  TOKEN_DIVIDE = 213,
  TOKEN_INT_DIVIDE = 214,
  TOKEN_MODULO = 215,
  TOKEN_LOGICAL_XOR = 216,
  TOKEN_BIT_OR = 217,
  TOKEN_BIT_AND = 218,
  TOKEN_BIT_XOR = 219,
  TOKEN_BIT_NOT = 220,
  TOKEN_SHIFT_LEFT = 221,
  TOKEN_SHIFT_RIGHT = 222,
};

// Kinds of resolved items and parse-tree nodes that are not token codes.
enum : int {
  ITEM_UNRESOLVED = -1,
  ITEM_CONSTANT = 5,
  ITEM_CALL = 6,
  ITEM_VARIABLE = 7,
};
