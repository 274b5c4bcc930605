// The root of a window that draws its own caption: the caption, an optional
// menu bar and the content stacked inside the frame of the chrome painter
// in force.
#pragma once

#include <memory>

#include "toolkit/element/element.h"

namespace vx::ui {

class HostedWindowRoot : public Element {
 public:
  // Each of the three may be null; the others become children in this order.
  HostedWindowRoot(std::shared_ptr<Element> caption, std::shared_ptr<Element> menu_bar,
                   std::shared_ptr<Element> content);
  ~HostedWindowRoot() override;

  const std::shared_ptr<Element>& Caption() const { return caption_; }
  const std::shared_ptr<Element>& MenuBar() const { return menu_bar_; }
  const std::shared_ptr<Element>& Content() const { return content_; }

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  std::shared_ptr<Element> caption_;
  std::shared_ptr<Element> menu_bar_;
  std::shared_ptr<Element> content_;
};

}  // namespace vx::ui
