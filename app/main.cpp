// tarsel: the catalogue browser's entry point.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0)) {
    std::puts("tarsel 0.1.0");
    return 0;
  }
  std::fputs("tarsel: the main menu is not built yet\n", stderr);
  return 1;
}
