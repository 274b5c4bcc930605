// A compact text form of dock layout trees for the tests:
//   node  = tabs | split | "-"            ("-" is the empty tree)
//   tabs  = "[" id (" " id)* "]"          (the active id carries a "*" suffix)
//   split = ("h" | "v") ratio "(" node " " node ")"
// for instance "h0.50([a b*] v0.30([c*] [d*]))". Describe writes the ratio
// with two decimals.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"
#include "toolkit/dock/dock_node.h"

namespace vx::ui::dock::testing {

inline std::string Describe(const DockNode* node) {
  if (!node) return "-";
  if (node->kind == DockNodeKind::Split) {
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%.2f", static_cast<double>(node->ratio));
    return std::string(node->orientation == Orientation::Vertical ? "v" : "h") + ratio + "(" +
           Describe(node->first.get()) + " " + Describe(node->second.get()) + ")";
  }
  std::string out = "[";
  for (std::size_t i = 0; i < node->panels.size(); ++i) {
    if (i) out += " ";
    out += Utf16ToUtf8(node->panels[i]);
    if (static_cast<std::int32_t>(i) == node->active) out += "*";
  }
  return out + "]";
}

class TreeParser {
 public:
  explicit TreeParser(std::string_view text) : text_(text) {}

  std::unique_ptr<DockNode> Node() {
    if (Peek() == '-') {
      ++at_;
      return nullptr;
    }
    if (Peek() == '[') return Tabs();
    return Split();
  }

 private:
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  std::unique_ptr<DockNode> Tabs() {
    ++at_;  // [
    auto node = MakeDockNode();
    while (Peek() != ']') {
      if (Peek() == ' ') ++at_;
      std::string id;
      while (Peek() != ' ' && Peek() != ']' && Peek() != '*') id += text_[at_++];
      if (Peek() == '*') {
        node->active = static_cast<std::int32_t>(node->panels.size());
        ++at_;
      }
      node->panels.push_back(Utf8ToUtf16(id));
    }
    ++at_;  // ]
    return node;
  }

  std::unique_ptr<DockNode> Split() {
    auto node = MakeDockNode();
    node->kind = DockNodeKind::Split;
    node->orientation = text_[at_++] == 'v' ? Orientation::Vertical : Orientation::Horizontal;
    const std::size_t open = text_.find('(', at_);
    node->ratio = std::strtof(std::string(text_.substr(at_, open - at_)).c_str(), nullptr);
    at_ = open + 1;
    node->first = Node();
    ++at_;  // space
    node->second = Node();
    ++at_;  // )
    return node;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

inline std::unique_ptr<DockNode> Tree(std::string_view text) { return TreeParser(text).Node(); }

}  // namespace vx::ui::dock::testing
