// The program's logo: a small SVG document of our own, a rounded screen with
// a prompt and a block cursor above a three-step meter.
#include "game/textmode/painter.h"

namespace Vesk {
namespace {

constexpr char kLogo[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1024 1024\" width=\"1024\" height=\"1024\">"
    "<rect x=\"96\" y=\"128\" width=\"832\" height=\"640\" rx=\"72\" fill=\"#10161f\" stroke=\"#3fb6a8\" "
    "stroke-width=\"32\"/>"
    "<path d=\"M224 320 L352 416 L224 512\" fill=\"none\" stroke=\"#3fb6a8\" stroke-width=\"48\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
    "<rect x=\"416\" y=\"464\" width=\"176\" height=\"48\" fill=\"#e8c35a\"/>"
    "<rect x=\"352\" y=\"832\" width=\"96\" height=\"64\" rx=\"12\" fill=\"#3fb6a8\"/>"
    "<rect x=\"464\" y=\"832\" width=\"96\" height=\"64\" rx=\"12\" fill=\"#3fb6a8\" fill-opacity=\"0.7\"/>"
    "<rect x=\"576\" y=\"832\" width=\"96\" height=\"64\" rx=\"12\" fill=\"#3fb6a8\" fill-opacity=\"0.4\"/>"
    "</svg>";

}  // namespace

const char* LogoSvg() { return kLogo; }

}  // namespace Vesk
