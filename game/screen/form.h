// The immediate-mode item form of the game's screens: buttons, check boxes,
// radio choices, sliders, command rows, lists and text fields, rebuilt on
// every paint, drawn in the panel palette, and the keys and pointer input
// on them turned into one FormEvent. Only the focused, hovered and pressed
// item ids survive from one paint to the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/screen.h"
#include "game/textmode/cell_grid.h"

namespace vx::ui {
struct KeyEvent;
}

namespace Vesk {

struct BoxStyle;
struct ListScroll;
struct TextField;

enum class FormItemKind : std::uint8_t {
  Button = 0,
  CheckBox = 1,
  Radio = 2,
  Slider = 3,
  Command = 4,
  List = 5,
  TextField = 6,
};

struct FormItem {
  std::uint32_t id = 0;  // unique within the form; 0 never holds the focus
  FormItemKind kind = FormItemKind::Button;
  CellRect rect;
  std::string label;      // UTF-8 with "~x~" hotkey markup
  std::string keyText;    // command rows: shown right-aligned ("Esc", "F1")
  std::string valueText;  // sliders: shown after the bar
  std::string help;       // the status hint while hovered or focused
  bool enabled = false;
  bool checked = false;    // check boxes and radio choices
  bool isDefault = false;  // buttons: what Enter activates when nothing else can be
  float sliderValue = 0.0f;              // 0 to 1
  std::int32_t sliderLabelColumns = 0;   // columns between the label start and the bar
  std::int32_t sliderBarWidth = 0;       // cells
  std::uint32_t hotkey = 0;              // the label's marked character, A..Z lowered; 0 none
  ListScroll* list = nullptr;            // list items
  TextField* textField = nullptr;        // text-field items
};

enum class FormEventKind : std::uint8_t {
  None = 0,  // the input may still have moved the focus or scrolled
  Activated = 1,
  Toggled = 2,
  OptionChosen = 3,
  Stepped = 4,
  SliderSet = 5,
  SelectionMoved = 6,
  ItemChosen = 7,
  TextEdited = 8,
  Cancel = 9,
};

// The form never changes its owner's data: the screen applies the event and
// the next paint shows the new state.
struct FormEvent {
  std::uint32_t id = 0;  // 0 with kind None and with Cancel
  FormEventKind kind = FormEventKind::None;
  std::int32_t delta = 0;  // Stepped: -1 or +1; SelectionMoved and ItemChosen: the index
  float value = 0.0f;      // SliderSet: 0 to 1

  friend bool operator==(const FormEvent&, const FormEvent&) = default;
};

// The owning screen embeds one form and, inside its Paint, calls Begin, one
// add call per item and End; its input slots pass events to the form and act
// on the FormEvent that comes back. Input between paints is matched against
// the items of the last paint.
class Form {
 public:
  // Keeps the painter and palette for this pass, copies the grid origin and
  // cell size, and clears the items; the three ids stay.
  void Begin(Painter& painter, const BoxStyle& palette);
  // Appends an item with its other fields empty and the hotkey taken from the
  // label. The reference is valid until the next add call.
  FormItem& AddItem(std::uint32_t id, FormItemKind kind, const CellRect& rect, std::string_view label, bool enabled);
  // One row; a width below 1 becomes the label's width plus 4.
  FormItem& AddButton(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                      std::string_view label, bool isDefault, bool enabled);
  FormItem& AddCheckBox(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                        std::string_view label, bool checked, bool enabled);
  FormItem& AddRadio(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                     std::string_view label, bool selected, bool enabled);
  FormItem& AddSlider(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                      std::string_view label, std::int32_t labelColumns, std::int32_t barWidth, float value,
                      std::string_view valueText, bool enabled);
  FormItem& AddCommand(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                       std::string_view label, std::string_view keyText, bool enabled);
  // A list item over the list's rectangle; the list must outlive the items.
  FormItem& AddScrollBar(std::uint32_t id, ListScroll& list, bool enabled);
  // The field must outlive the items.
  FormItem& AddTextField(std::uint32_t id, const CellRect& rect, TextField& field, bool enabled);
  // Sets the help text of the last added item; nothing when there is none.
  void SetHelp(std::string_view text);
  // Settles the focus, draws every item, sets the status hint and forgets
  // the painter; nothing without a Begin.
  void End();

  // The last added item containing the cell, enabled or not; null when none.
  const FormItem* ItemAt(CellPoint cell) const;
  // Draws one item in its state with this pass's painter.
  void DrawItem(const FormItem& item);

  FormEvent OnKey(const vx::ui::KeyEvent& event);
  FormEvent OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount);
  FormEvent OnPointerMove(vx::Point position);
  FormEvent OnPointerUp(vx::Point position, PointerButton button);

  // Buttons and command rows give Activated, check boxes Toggled, radio
  // choices OptionChosen, each with the item's id; other kinds nothing.
  static FormEvent Activate(const FormItem& item);
  // Moves the focus from the focused item toward (dx, dy), one of them +-1:
  // to the nearest aligned item, else (vertical moves only) to the best
  // item overall; without a focused item it acts as Tab.
  void MoveFocus(std::int32_t dx, std::int32_t dy);
  // The slider value under a column: SliderSet with (column - bar start) /
  // bar width clamped to 0..1; a press left of the bar gives nothing.
  static FormEvent SliderAt(const FormItem& item, std::int32_t column, bool dragging);

  const std::vector<FormItem>& Items() const { return items_; }

  std::uint32_t focusedId = 0;
  std::uint32_t hoveredId = 0;  // the item under the pointer at its last move
  std::uint32_t pressedId = 0;  // the item the primary button went down on
  bool focusHidden = false;     // set before End: the focused item draws unfocused

 private:
  enum class Direction : std::int8_t { Backward = -1, Forward = 1 };

  // The item with that id, null for 0 or when none.
  const FormItem* Find(std::uint32_t id) const;
  // The enabled item with the focused id, null when none.
  const FormItem* Focused() const;
  // Moves the focus to the next (or previous) item that can hold it, wrapping.
  void StepFocus(Direction direction);
  CellPoint CellOf(vx::Point position) const;
  bool DrawsFocused(const FormItem& item) const;

  std::vector<FormItem> items_;
  Painter* painter_ = nullptr;
  const BoxStyle* style_ = nullptr;
  float originX_ = 0.0f;
  float originY_ = 0.0f;
  float cellWidth_ = 9.0f;
  float cellHeight_ = 18.0f;
};

}  // namespace Vesk
