// The settings an application offers, as the quick-access overlay reads
// them: each setting with its key, its section's key, its label, a further
// text and extra search terms, and the sections with their titles, both in
// the application's order.
#pragma once

#include <string>
#include <vector>

namespace vx::ui {

struct SettingsPanel {
  struct Setting {
    std::wstring key;
    std::wstring sectionKey;
    std::wstring label;
    std::wstring text;  // a further text the setting is found by
    std::vector<std::wstring> extraTerms;
  };
  struct Section {
    std::wstring key;
    std::wstring title;
  };

  std::vector<Setting> settings;
  std::vector<Section> sections;
};

}  // namespace vx::ui
