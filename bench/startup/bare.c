// The bare C program of the start-up benchmark: it loads only the C library.
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
