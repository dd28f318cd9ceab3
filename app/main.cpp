// Program entry. For now it only reports its name and version; the command line and the
// processing pipeline are wired in as they land.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("Partivox 4.16.0\n");
  return 0;
}
