// The rasterizer of GDI paint records: draws what a window's WM_PAINT drew
// with GDI (gdi_paint.h) into a BGRA frame with the drawing and text layers
// and presents it to the window. The headless backend keeps the frame.
#pragma once

namespace win32 {

// Installs the rasterizer for the process; a second call changes nothing.
void InstallGdiRasterizer();

}  // namespace win32
