// The status record the chrome draws from: the first filled record of the
// overlays from the top down, else the base screen's when it is filled, with
// the screen it came from and whether that screen is the top one.
#pragma once

#include "game/screen/screen.h"

namespace Vesk {

struct StatusChoice {
  // The chosen record; the base screen's (possibly unfilled) record when
  // none is present.
  StatusInfo record;
  bool present = false;  // a status line is drawn
  bool fromTop = false;  // the record came from the top screen: its hints may act
  const Screen* source = nullptr;
};

}  // namespace Vesk
