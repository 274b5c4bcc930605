// The game's entry: sets the character-class locale and runs the start-up
// with the program's parts.
#include <clocale>

#include "game/diagnostics/program_parts.h"
#include "game/shell/application.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return Vesk::RunApplication(argc, argv, Vesk::GameProgramParts());
}
