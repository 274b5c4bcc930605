#include "toolkit/dock/dock_drag_overlay.h"
namespace vx::ui::dock {
std::unique_ptr<DockDragOverlay> MakeDockDragOverlay() { return nullptr; }
}
