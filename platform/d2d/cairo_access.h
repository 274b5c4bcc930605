// The drawing layer's Linux edge for the text layer: the Cairo context behind
// a device context, so text layouts and glyph runs can be drawn with Cairo
// onto the same target under the same transform, clips and layers.
#pragma once

#include "platform/d2d/types.h"

struct _cairo;
typedef struct _cairo cairo_t;

namespace d2d {

class DeviceContext;

// The context's Cairo context between BeginDraw and EndDraw, or null outside
// a draw, without a target, or under a singular transform (nothing can show). Its matrix is the context's transform with DIPs
// scaled to pixels (so user space is the caller's DIP space), its antialias is
// the context's antialias mode, and the pushed clips and layers are in effect.
// The caller brackets its drawing with cairo_save/cairo_restore and leaves the
// path empty; the context resets matrix, source and operator before each of
// its own draws.
cairo_t* CairoContextOf(DeviceContext* context);

// What a text renderer needs besides the Cairo context.
struct CairoDrawState {
  float dpi_x = 96;
  float dpi_y = 96;
  float pixels_per_dip_x = 1;  // DPI / 96 in DIP unit mode, else 1
  float pixels_per_dip_y = 1;
  AntialiasMode antialias = AntialiasMode::PER_PRIMITIVE;
  TextAntialiasMode text_antialias = TextAntialiasMode::DEFAULT;
};
CairoDrawState CairoDrawStateOf(const DeviceContext* context);

}  // namespace d2d
