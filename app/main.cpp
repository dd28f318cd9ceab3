// Process entry: one AppRunner for the whole run; its result is the exit code.
#include <QString>

#include "app/AppRunner.h"

int main(int argc, char** argv) {
  AppRunner runner{QString()};
  return runner.Exec(argc, argv);
}
