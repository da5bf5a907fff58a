// The bare C++ program of the start-up benchmark: it loads the shared C++ runtime too.
#include <iostream>

int main() { std::cout << "hello\n"; }
