// Parts of the content and settings checks that the tests reach directly:
// the settings migration cases and what each of them loads.
#pragma once

#include <string>
#include <vector>

#include "game/textmode/look.h"

namespace Vesk {

// What the settings loader made of one prepared migration folder.
struct MigrationOutcome {
  std::string name;
  Look look = Look::Classic;
  bool large = false;
  bool viKeys = false;

  bool operator==(const MigrationOutcome&) const = default;
};

// Prepares the seven migration cases one after the other in `folder` (which
// is emptied, made anew and removed at the end) and loads each into default
// settings. The caller makes sure `folder` is one it may remove.
std::vector<MigrationOutcome> LoadMigrationCases(const std::string& folder);

// What each case must load, in case order.
const std::vector<MigrationOutcome>& ExpectedMigrationOutcomes();

}  // namespace Vesk
