// The game's entry: opens closed standard streams and ignores the signals of
// failed writes before anything else, sets the character-class locale and
// runs the start-up with the program's parts.
#include <clocale>

#include "game/diagnostics/program_parts.h"
#include "game/shell/application.h"
#include "game/shell/process_start.h"

int main(int argc, char** argv) {
  Vesk::PrepareProcess();
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return Vesk::RunApplication(argc, argv, Vesk::GameProgramParts());
}
