// The process-wide registry of chrome painters by family name. It is built
// on first use with "default", "win31" and "macintosh", makes current the
// painter named by the applied theme preset's chrome family (the first
// entry, "default", when no entry has that name) and selects again after
// every theme change and every registration. It lives until the process
// ends. UI thread only (its creation is thread-safe).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx::ui {

class ChromePainter;

class ChromePainterState {
 public:
  struct Entry {
    std::string name;
    std::shared_ptr<ChromePainter> painter;
  };

  // The one registry of the process, built on the first call.
  static ChromePainterState& Instance();
  static ChromePainterState& Get() { return Instance(); }

  ChromePainterState(const ChromePainterState&) = delete;
  ChromePainterState& operator=(const ChromePainterState&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  const std::string& CurrentFamily() const { return family_; }
  ChromePainter* Current() const { return current_.get(); }
  // Makes current the entry named by the preset's chrome family.
  void Select();
  // Adds or replaces an entry, then selects; false for an empty name or a
  // null painter.
  bool Register(std::string name, std::shared_ptr<ChromePainter> painter);

 private:
  ChromePainterState();
  void MakeCurrent(const Entry& entry);

  std::vector<Entry> entries_;
  std::shared_ptr<ChromePainter> current_;
  std::string family_;
  int listener_id_ = 0;
};

}  // namespace vx::ui
