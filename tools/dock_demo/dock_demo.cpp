// The dock demo's window, panels and layout.
#include "tools/dock_demo/dock_demo.h"

#include <string>
#include <utility>

#include "toolkit/dock/dock_keys.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vesk::dock_demo {

namespace {

using vx::ui::dock::DockablePanel;

// A panel that paints its title in its middle.
class TitlePanel final : public DockablePanel {
 public:
  TitlePanel(std::wstring id, std::wstring title) : DockablePanel(std::move(id), std::move(title)) {
    // Lets a panel that has no child controls take the keyboard focus itself.
    SetFocusable(true);
  }
  void OnPaint(vx::ui::Renderer& renderer) override {
    const vx::ui::Theme& theme = vx::ui::CurrentTheme();
    renderer.DrawText(Title(), Bounds(), theme.TextSecondary,
                      {.size = theme.FontSizeTitle, .halign = 1, .valign = 1, .literal = vx::ui::Renderer::Literal::Yes});
  }
};

}  // namespace

// On failure it returns before the host is made, so demo.host stays empty.
bool SetUp(DockDemo& demo, int width, int height) {
  demo.window = std::make_unique<vx::ui::Window>();
  if (!demo.window->CreateWithDefaults(L"Dock demo", width, height)) return false;
  demo.host = std::make_shared<vx::ui::dock::DockHost>();
  vx::ui::dock::DockManager& manager = demo.host->Manager();
  for (const wchar_t* id : {kEditor, kRegisters, kConsole, kScope}) {
    // The factory stays empty because the panel object is made right here and stored under the
    // same id.
    demo.registry.panels.push_back({.id = id, .title = id, .factory = {}});
    manager.panels[id] = std::make_shared<TitlePanel>(id, id);
  }
  // The manager keeps a pointer into demo, so demo must not be moved or destroyed while the host
  // is in use.
  manager.registry = &demo.registry;
  manager.panels[kScope]->SetPlaying(true);
  demo.window->SetContent(demo.host);
  // The raw pointer is enough: demo owns the host, and its window, declared last, is destroyed
  // first along with this callback.
  demo.window->SetFrameCallback([host = demo.host.get()](double seconds) { host->Update(seconds); });
  demo.window->SetUnhandledKeyHandler([host = demo.host.get()](const vx::ui::KeyEvent& event, bool press) {
    // Releases return false at once, so a key acts on its press alone.
    return press && vx::ui::dock::HandleDockKey(*host, event);
  });
  vx::ui::dock::GiveDockKeysToFloatingWindows(manager);
  // The nodes name panels by id, and these must match the keys filled into manager.panels above.
  demo.host->SetRoot(vx::ui::dock::MakeSplitNode(vx::ui::Orientation::Horizontal, 0.62f,
                                                 vx::ui::dock::MakeTabsNode({kEditor, kRegisters}, 0),
                                                 vx::ui::dock::MakeTabsNode({kConsole, kScope}, 0)));
  return true;
}

}  // namespace vesk::dock_demo
