/* The functions builtins_externals binds: each result tells its arguments apart by order, so a
   swapped or dropped argument shows. */
#include <stdio.h>

double ext_zero(void) { return 42; }
double ext_neg(double a) { return -a; }
const char* ext_pick(const char* a, double n, const char* b) { return n > 0 ? a : b; }
double ext_weigh4(double a, double b, double c, double d) { return a + 10 * b + 100 * c + 1000 * d; }
double ext_weigh5(double a, double b, double c, double d, double e) {
  return ext_weigh4(a, b, c, d) + 10000 * e;
}
double ext_weigh6(double a, double b, double c, double d, double e, double f) {
  return ext_weigh5(a, b, c, d, e) + 100000 * f;
}
const char* ext_text7(double a, double b, double c, double d, double e, double f, double g) {
  static char text[64];
  snprintf(text, sizeof text, "%g %g %g %g %g %g %g", a, b, c, d, e, f, g);
  return text;
}
