// Makes the Wine prefix that the desktop tests copy for each Wine game:
//   emberwatch-make-wine-prefix FOLDER
// Exits with 0 once it is made, 1 when wineboot failed, 2 on bad arguments.
#include <cstdio>

#include "WinePrefix.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: emberwatch-make-wine-prefix FOLDER\n", stderr);
    return 2;
  }
  return testing_support::WinePrefix::Make(argv[1]) ? 0 : 1;
}
