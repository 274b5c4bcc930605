// The tag dialog: edits the tags of one or several selected items of the
// host. It keeps three lists (the tags on every selected item, the tags on
// only some, and every known tag), shows them as chips in flowing rows, and
// tells the host of each change through callbacks. Tags are trimmed, never
// empty, and compared without regard to case. Tab from the field takes the
// keys to the chips (the dialog holds the focus while they have it): the
// arrows, Home and End move among them, Enter or Space acts as a click, Tab
// goes back to the field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class TextBox;

class TagDialog : public Element, public AccessibleDialog {
 public:
  // A chip's rectangle as last painted and the index into its list.
  struct ChipHit {
    Rect rect;
    std::uint64_t index = 0;
  };
  enum class ItemKind : std::int32_t { TagChip = 0, AddToAllChip = 1, RemoveFromAllChip = 2, AvailableChip = 3 };
  struct Item {
    ItemKind kind = ItemKind::TagChip;
    std::uint64_t index = 0;
    Rect rect;
  };
  // The most available tags offered.
  static constexpr std::size_t kMaxOffered = 24;

  TagDialog();
  ~TagDialog() override;

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemInvokable(std::uint32_t index) override;
  void InvokeAccessibleItem(std::uint32_t index) override;
  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnLostFocus() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Rebuilds the lists (trimmed, empty and duplicate entries dropped, an
  // on-some tag that is also on all dropped, every tag known), clears the
  // input, opens and focuses the input.
  void Open(std::wstring title_text, std::vector<std::wstring> on_all, std::vector<std::wstring> known,
            std::vector<std::wstring> on_some, bool several_items);
  // Puts the trimmed tag on all items: nothing (and no callback) for an
  // empty tag or one already on all; else it leaves the on-some list, joins
  // the known tags when new, and onTagAdded then onTagsChanged run.
  void AddTag(std::wstring tag);
  // onTagRemoved, then onTagsChanged; nothing for an index outside the list.
  void RemoveTag(std::uint64_t index);
  // onTagRemoved only; nothing for an index outside the list.
  void RemoveSomeTag(std::uint64_t index);
  void RemovePartialTag(std::uint64_t index) { RemoveSomeTag(index); }
  void Close();
  // The chips in painting order; empty while closed.
  std::vector<Item> LayoutItems();
  // The known tags on no item, in order, at most kMaxOffered.
  std::vector<std::wstring> MatchingTags() const;

  // Same length in UTF-16 units and equal units after towlower.
  static bool SameTag(std::wstring_view a, std::wstring_view b);
  // Appends the trimmed tag unless it is empty or already in the list.
  static void AppendUniqueTag(std::vector<std::wstring>& list, std::wstring tag);

  const std::shared_ptr<TextBox>& Input() const { return input_; }
  // The chip that has the keys (an index of LayoutItems), -1 while the
  // keys are elsewhere.
  int CurrentChip();

  std::function<void(const std::vector<std::wstring>&)> onTagsChanged;
  std::function<void(const std::wstring&)> onTagAdded;
  std::function<void(const std::wstring&)> onTagRemoved;
  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::wstring title;
  std::vector<std::wstring> tagsOnAll;
  std::vector<std::wstring> tagsOnSome;
  std::vector<std::wstring> availableTags;
  bool showSomeSection = false;
  Rect cardRect;
  Rect closeRect;
  std::vector<ChipHit> tagChipHits;
  std::vector<ChipHit> addToAllHits;
  std::vector<ChipHit> removeFromAllHits;
  std::vector<ChipHit> availableHits;

 private:
  // The chip geometry with the places of the headings and the empty text
  // (negative when not shown).
  struct Layout {
    std::vector<Item> items;
    std::vector<std::wstring> offered;
    float allHeadingY = -1;
    float emptyTextY = -1;
    float someHeadingY = -1;
    float availableHeadingY = -1;
  };
  Layout ComputeLayout() const;
  std::wstring ChipLabel(const Item& item, const std::vector<std::wstring>& offered) const;
  void ActOn(ItemKind kind, std::uint64_t index);
  // The keys on the chips: gives them the focus at `index`, moves among
  // them, acts on the current one.
  void FocusChip(int index);
  bool OnChipKey(const KeyEvent& event);

  std::shared_ptr<TextBox> input_;
  int chip_cursor_ = 0;
};

}  // namespace vx::ui
