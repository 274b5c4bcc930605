// The combo box (a field showing the selected item of a text list, opened as
// a popup menu of the window, stepped by arrow keys, type-ahead and
// Ctrl+wheel) and the path field (a text box for a file or folder path with
// a browse button that hands browsing to the owner).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/control_helpers.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class IconButton;
class TextBox;

class ComboBox : public Element {
 public:
  ComboBox();
  ~ComboBox() override;

  // Nothing for an equal list; a selection past the new end becomes -1
  // without a callback.
  void SetItems(std::vector<std::wstring> items);
  // An index outside the items becomes -1; a change repaints and, with
  // notify, calls the selection callback.
  void SetSelectedIndex(int index, bool notify);
  void SetPlaceholder(std::wstring placeholder);
  std::wstring SelectedItemText() const;
  // Shows the items as a popup menu below the box (ids index + 1, the
  // selected item checked). Nothing on a disabled box, without a window or
  // host, or without items. `press_held` tells that a pointer press opened it.
  void OpenList(bool press_held);
  // The type-ahead clock (the steady clock when empty).
  void SetClock(ControlClock clock) { type_ahead_.SetClock(std::move(clock)); }

  int SelectedIndex() const { return selected_; }
  const std::vector<std::wstring>& Items() const { return items_; }
  const std::wstring& Placeholder() const { return placeholder_; }
  bool IsListOpen() const { return open_; }
  const TypeAheadState& TypeAhead() const { return type_ahead_; }

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  bool SelectAccessibleItem(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;

  Size MinimumSize() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaintBackground(Renderer& renderer) override;
  void OnPaint(Renderer& renderer) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  void OnLostFocus() override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;

  std::function<void(int)> onSelectionChanged;
  // The items are shown and measured untranslated.
  bool literal = false;

 private:
  // Applies a chosen menu id: 0 or less is a dismissal.
  void ApplyChoice(int id);
  float BorderWidth() const;

  std::vector<std::wstring> items_;
  std::wstring placeholder_;
  TypeAheadState type_ahead_;
  int selected_ = -1;
  double wheel_remainder_ = 0;
  bool open_ = false;
};

enum class PathFieldKind : std::int32_t { File = 0, Folder = 1, OutputFile = 2 };

class PathField : public Element {
 public:
  explicit PathField(PathFieldKind kind);
  ~PathField() override;

  // The text box's elide mode and the browse button's name and help text
  // for the kind.
  void ApplyKind();
  // The text box's SetText: an edit the path-changed callback hears.
  void SetPath(std::wstring path);
  void SetPlaceholder(std::wstring placeholder);
  void SetReadOnly(bool read_only);
  bool IsReadOnly() const;
  const std::wstring& Text() const;
  std::filesystem::path Path() const;
  PathFieldKind Kind() const { return kind_; }
  const std::shared_ptr<TextBox>& Box() const { return text_box_; }
  const std::shared_ptr<IconButton>& BrowseButton() const { return browse_button_; }

  Size MinimumSize() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;

  std::function<void(const std::wstring&)> onPathChanged;
  std::function<void()> onSubmit;
  // The owner shows its file or folder chooser and puts the choice back
  // with SetPath.
  std::function<void()> onBrowse;

 private:
  PathFieldKind kind_;
  std::shared_ptr<TextBox> text_box_;
  std::shared_ptr<IconButton> browse_button_;
};

}  // namespace vx::ui
