/* Reads and writes a buffer of the game through the address that buffer_get_address gives: the
   game passes it as a real, which holds the whole address. */
#include <stdint.h>

static unsigned char* at(double address) { return (unsigned char*)(uintptr_t)address; }

double buf_sum(double address, double count) {
  const unsigned char* p = at(address);
  double sum = 0;
  for (int i = 0; i < (int)count; ++i) sum += p[i];
  return sum;
}

double buf_fill(double address, double count, double value) {
  unsigned char* p = at(address);
  for (int i = 0; i < (int)count; ++i) p[i] = (unsigned char)value;
  return count;
}
