// A probe element for host tests: logs every slot call it gets into a shared
// log, answers the slots named in its answer set, and places its children
// at fixed window rectangles.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/element/element.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui::testing {

using Log = std::vector<std::string>;

class Probe : public Element {
 public:
  Probe(std::string tag, Log* log) : tag_(std::move(tag)), log_(log) { SetName(std::wstring(tag_.begin(), tag_.end())); }

  // Slots answering true: "down", "up", "move", "enter", "leave", "wheel",
  // "cancel", "tick", "dbl", "key", "keyup", "char", "menu", "text" (takes
  // text input), "drop".
  std::set<std::string> answers;
  std::uint32_t cursor = 0;
  // Runs after a slot is logged (its name as logged, without arguments).
  std::function<void(const std::string&)> on_call;
  // Fixed window rectangles of children; children not listed get nothing.
  std::map<const Element*, Rect> places;
  PointerEvent last_event;
  KeyEvent last_key;

  // Adds a child probe placed at the rectangle.
  std::shared_ptr<Probe> Add(const std::string& tag, Rect place) {
    auto child = std::make_shared<Probe>(tag, log_);
    places[child.get()] = place;
    AddChild(child);
    return child;
  }
  void Place(const std::shared_ptr<Element>& child, Rect place) {
    places[child.get()] = place;
    AddChild(child);
  }

  bool OnPointerEnter(const PointerEvent& e) override { return Pointer("enter", e); }
  bool OnPointerLeave(const PointerEvent& e) override { return Pointer("leave", e); }
  bool OnPointerMove(const PointerEvent& e) override { return Pointer("move", e); }
  bool OnPointerDown(const PointerEvent& e) override { return Pointer("down", e); }
  bool OnPointerUp(const PointerEvent& e) override { return Pointer("up", e); }
  bool OnPointerWheel(const PointerEvent& e) override { return Pointer("wheel", e); }
  bool OnPointerCancel(const PointerEvent& e) override { return Pointer("cancel", e); }
  bool OnPointerDoubleClick(const PointerEvent& e) override { return Pointer("dbl", e); }
  bool OnCapturedPointerTick(Point, std::uint32_t modifiers) override {
    return Note("tick", "m" + std::to_string(modifiers));
  }
  bool OnKeyDown(const KeyEvent& k) override { return Key("key", k); }
  bool OnKeyUp(const KeyEvent& k) override { return Key("keyup", k); }
  bool OnChar(const KeyEvent& k) override { return Key("char", k); }
  bool OnContextMenu(Point p) override { return Note("menu", Xy(p)); }
  bool AcceptsTextInput() override { return answers.count("text") != 0; }
  void OnGotFocus() override { Note("focus", ""); }
  void OnLostFocus() override { Note("blur", ""); }
  std::uint32_t QueryCursor(Point, std::uint32_t) override { return cursor; }
  bool CanAcceptDrop(const DragEvent&) override { return answers.count("drop") != 0; }
  std::uint32_t OnDragOver(const DragEvent& e) override {
    Note("dragover", Xy(e.point));
    return answers.count("drop") ? 1 : 0;
  }
  void OnDragLeave() override { Note("dragleave", ""); }
  bool OnDrop(const DragEvent& e) override { return Note("drop", Xy(e.point)); }

  void ArrangeChildren(const Rect&) override {
    for (const auto& child : Children()) {
      if (!child) continue;
      auto it = places.find(child.get());
      const Rect r = it == places.end() ? Rect{} : it->second;
      child->Measure({r.width, r.width, r.height, r.height});
      child->Arrange(r);
    }
  }

 private:
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  static std::string Xy(Point p) { return Num(p.x) + "," + Num(p.y); }
  bool Note(const std::string& slot, const std::string& detail) {
    log_->push_back(tag_ + ":" + slot + (detail.empty() ? "" : " " + detail));
    if (on_call) on_call(slot);
    return answers.count(slot) != 0;
  }
  bool Pointer(const std::string& slot, const PointerEvent& e) {
    last_event = e;
    std::string detail = Xy(e.position);
    if (e.button) detail += " b" + std::to_string(e.button);
    if (e.click_count != 1) detail += " c" + std::to_string(e.click_count);
    return Note(slot, detail);
  }
  bool Key(const std::string& slot, const KeyEvent& k) {
    last_key = k;
    return Note(slot, k.virtual_key ? std::to_string(k.virtual_key) : std::string(1, static_cast<char>(k.character)));
  }

  std::string tag_;
  Log* log_;
};

// A host with an offscreen target of 400 x 300 pixels at 96 DPI and a root
// probe "root" that fills it; the tree is laid out after each build step.
struct HostFixture {
  HostFixture() {
    host.Initialize(400, 300, 96, nullptr);
    root = std::make_shared<Probe>("root", &log);
    host.SetRoot(root);
  }
  std::shared_ptr<Probe> Add(const std::string& tag, Rect place) {
    auto child = root->Add(tag, place);
    host.Layout();
    return child;
  }
  Log Take() { return std::exchange(log, {}); }

  Log log;
  HeadlessHost host;
  std::shared_ptr<Probe> root;
};

}  // namespace vx::ui::testing
