// The factory the program hands to the Shell to open the Bench for a ticket.
#pragma once

#include <memory>
#include <string_view>

namespace Vesk {

class Screen;
class Shell;

// A Bench for the ticket id (copied); an unknown id makes a Bench that shows
// the ticket as missing and reads or writes nothing.
std::unique_ptr<Screen> MakeBench(Shell& shell, std::string_view ticketId);

}  // namespace Vesk
