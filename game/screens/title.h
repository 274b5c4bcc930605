// The game's main menu: a block-letter banner of the game's name, the
// version line and a boxed menu that grows with the unlock stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/screens/form_screen.h"

namespace Vesk {

// One letter of the banner font: seven rows of '#' (ink) and blanks, all of
// one width (six columns, four for a narrow letter).
struct BannerGlyph {
  char letter;
  std::array<const char*, 7> rows;
};

// The glyph of an upper-case letter, null when the font has none.
const BannerGlyph* FindBannerGlyph(char letter);

class Title : public FormScreen {
 public:
  enum ItemId : std::uint32_t { kContinue = 1, kBoard = 2, kBinder = 3, kOptions = 4, kCredits = 5, kExit = 6 };

  explicit Title(Shell* shell) : FormScreen(shell) {}

  // The seven banner rows of a text: letters one column apart, a blank four
  // columns; characters without a glyph are skipped.
  static std::vector<std::string> BannerRows(std::string_view text);
  // Folds the seven rows into four cell rows of half blocks at (column, row).
  static void PaintBanner(Painter& painter, const std::vector<std::string>& rows, std::int32_t column,
                          std::int32_t row);

  // The action of a menu item; locked items, a Continue without a ticket and
  // ids outside 1..6 do nothing.
  void Choose(std::uint32_t id);
  // A cancel asks to exit; an activation chooses its item.
  void Apply(const FormEvent& event) override;
  bool IsItemLocked(std::uint32_t id) const;

  void Enter() override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  // Hover tracking with the Move sound at half gain on a new item.
  bool OnPointerMove(vx::Point position) override;
  void DescribeStatus(StatusInfo& status) override;
  bool ClearsStatusHint() const override;
  bool Automate(std::string_view command) override;
  const char* Name() const override;


 private:
  // "1-01 Carrier Check" for the continue ticket; empty without one or when
  // the campaign does not know it.
  std::string TicketLabel(const std::string& ticket) const;
};

}  // namespace Vesk
