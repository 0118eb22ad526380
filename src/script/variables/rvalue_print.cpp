// The value printer of the variable dump and the debugger views: whole reals as integers,
// other reals with six decimals, strings quoted, arrays as nested braces cut to 30 by 30.
#include <cmath>

#include "base/console.h"
#include "base/number.h"
#include "script/variables/variable_list.h"

namespace {

constexpr int PRINT_ROWS = 30;
constexpr int PRINT_COLUMNS = 30;
// An array may hold itself (an element assigned the array it lives in); nesting deeper than
// this is shown as an ellipsis rather than followed forever.
constexpr int PRINT_DEPTH_MAX = 8;

void PrintValue(tagIConsole* console, const RValue* value, int depth) {
  switch (RValue_GetKind(value)) {
    case VALUE_REAL: {
      double d = value->val;
      double whole = std::nearbyint(d);
      if (whole == d) {
        // Whole numbers outside the 32-bit range keep their value instead of the integer
        // conversion's out-of-range result.
        if (d >= -2147483648.0 && d <= 2147483647.0)
          console->Output("%d", Real_ToInt32(d));
        else
          console->Output("%.0f", d);
      } else {
        console->Output("%f", d);
      }
      break;
    }
    case VALUE_STRING:
      console->Output("\"%s\"", value->str != nullptr ? value->str : "");
      break;
    case VALUE_ARRAY: {
      console->Output("{ ");
      const ValueArray* block = value->pArray;
      if (block != nullptr && depth >= PRINT_DEPTH_MAX) {
        console->Output(" ... ");
      } else if (block != nullptr) {
        int rows = block->rowCount < PRINT_ROWS ? block->rowCount : PRINT_ROWS;
        for (int r = 0; r < rows; ++r) {
          const ValueArrayRow& row = block->rows[r];
          console->Output("{ ");
          int columns = row.length < PRINT_COLUMNS ? row.length : PRINT_COLUMNS;
          for (int c = 0; c < columns; ++c) {
            if (c > 0) console->Output(" ,");
            PrintValue(console, &row.items[c], depth + 1);
          }
          if (row.length > PRINT_COLUMNS) console->Output(" ... ");
          console->Output("},  ");
        }
        if (block->rowCount > PRINT_ROWS) console->Output(" ... ");
      }
      console->Output(" }");
      break;
    }
    default:
      break;
  }
}

}  // namespace

void RValue_Print(tagIConsole* console, const RValue* value) { PrintValue(console, value, 0); }
