// Two framed vertical stacks: the plain panel, and the settings group, a
// titled and described block of a settings page whose rows the application
// adds below the two labels.
#pragma once

#include <memory>
#include <string>

#include "toolkit/element/panels/stack_panel.h"

namespace vx::ui {

class Label;

// A framed, padded vertical stack that clips its children.
class Panel : public StackPanel {
 public:
  Panel();
  ~Panel() override;
};

class SettingsGroup : public StackPanel {
 public:
  // Automation id "SettingsGroup"; the title and description labels are its
  // first two children.
  SettingsGroup(std::wstring title, std::wstring description);
  ~SettingsGroup() override;

  // Nothing when the label already shows the text; otherwise sets it and
  // updates the labels.
  void SetTitle(std::wstring title);
  void SetDescription(std::wstring description);
  // Shows each label only with text, names the group after the title (the
  // description when there is no title) and re-measures.
  void UpdateLabels();

  // The border again over the children, so that a row reaching the edge
  // does not hide it.
  void OnPaintOverlay(Renderer& renderer) override;

  const std::shared_ptr<Label>& TitleLabel() const { return title_; }
  const std::shared_ptr<Label>& DescriptionLabel() const { return description_; }

 private:
  std::shared_ptr<Label> title_;
  std::shared_ptr<Label> description_;
};

}  // namespace vx::ui
