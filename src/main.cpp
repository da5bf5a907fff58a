#include "commands/root.h"

int main(int argc, char** argv) {
  commands::Execute(argc, argv);
  return 0;
}
