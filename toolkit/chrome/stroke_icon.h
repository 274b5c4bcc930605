// The frame of the chrome's stroke icons: a drawing in a 24 x 24 view box,
// stroked in white two units wide with round caps and joins, which the
// renderer tints when it draws the icon. Use it on string literals only, so
// that each icon text has static lifetime (the renderer keys its document
// cache by the text's address).
#pragma once

#define VX_STROKE_ICON(content)                                                                        \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" " \
  "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" content "</svg>"
