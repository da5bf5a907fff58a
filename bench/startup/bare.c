// The bare C program of the start-up benchmark: it loads only the C library
// and prints its argument (or "hello") and a line feed.
#include <stdio.h>

int main(int argc, char** argv) {
  puts(argc > 1 ? argv[1] : "hello");
  return 0;
}
