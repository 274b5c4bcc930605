// The Splash's timeline and sounds, its skip keys, the "time:" command, the
// console of the DOS boot and the maker's mark drawn through the renderer.
#include "game/screens/splash.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "card/content/campaign.h"
#include "game/screens/screens.h"
#include "game/screens/version.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

constexpr std::uint32_t kF11 = 0x7A;
constexpr std::string_view kTyped = "VESK";
constexpr std::string_view kTimeCommand = "time:";
// The mark's colour when the theme has none of its own.
constexpr vx::Color kMarkAccent{0.2f, 1.0f, 0.467f, 1.0f};
constexpr double kGrowSeconds = 0.35;
// The fade steps: each takes the opacity down one third.
constexpr double kFadeSteps[] = {2.4, 2.6, 2.76, 3.02};

double Smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

// 1 until the fade begins, then one eased third less per step, 0 at the end.
float MarkOpacity(double clock) {
  if (clock >= kFadeSteps[3]) return 0.0f;
  double opacity = 1.0;
  for (int step = 0; step < 3; ++step) {
    const double from = kFadeSteps[step];
    const double to = kFadeSteps[step + 1];
    opacity -= Smooth((clock - from) / (to - from)) / 3.0;
  }
  return static_cast<float>(std::clamp(opacity, 0.0, 1.0));
}

// "0.7.0" gives "0.7".
std::string ShortVersion() {
  const std::string_view version = kGameVersion;
  const std::size_t first = version.find('.');
  const std::size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
  return std::string(version.substr(0, second));
}

}  // namespace

Splash::Splash(Shell* shell) : Screen(shell) {}

std::unique_ptr<Screen> MakeSplash(Shell& shell) { return std::make_unique<Splash>(&shell); }

std::int32_t Splash::TypedLetters(double t) {
  if (!(t >= 0.3)) return 0;
  const double letters = std::min(4.0, 1.0 + std::floor((t - 0.3) / 0.09));
  return static_cast<std::int32_t>(letters);
}

double Splash::ParseSeconds(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.remove_prefix(start);
  // from_chars reads locale-free; "nan" and "inf" are numbers to it but not
  // to this command, so only finite values count.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

void Splash::RequestTitle() {
  if (leaving_) return;
  leaving_ = true;
  shell()->OpenTitle();
}

void Splash::Update(double seconds) {
  if (frozen_) return;
  Shell& host = *shell();
  const bool clicks = shell()->settings().key_clicks;
  if (!started_) {
    started_ = true;
    if (!shell()->settings().motion) {
      RequestTitle();
      return;
    }
    host.PlaySound(InterfaceSound::Step, 0.6f);
  }
  // The run loop clamps slow frames, and the first frames carry start-up
  // work: the timeline follows the wall clock where the Shell has one, so
  // that the hand-over comes on time on a busy machine.
  clock_ += std::max(seconds, host.wallFrameSeconds());
  if (!lateChimePlayed_ && clock_ >= kLateChime) {
    lateChimePlayed_ = true;
    host.PlaySound(InterfaceSound::Step, 0.4f);
  }
  const double t = clock_ - kConsoleStart;
  const std::int32_t letters = TypedLetters(t);
  if (letters > typed_) {
    typed_ = letters;
    if (clicks) host.PlaySound(InterfaceSound::Key, 0.6f);
  }
  if (!enterClickPlayed_ && t >= kEnterClick) {
    enterClickPlayed_ = true;
    if (clicks) host.PlaySound(InterfaceSound::Enter, 0.6f);
  }
  if (t >= kHandOver) RequestTitle();
}

bool Splash::OnKey(const vx::ui::KeyEvent& event) {
  if (event.virtual_key == kF11) return false;
  RequestTitle();
  return true;
}

bool Splash::OnPointerDown(vx::Point, PointerButton, std::uint32_t) {
  RequestTitle();
  return true;
}

vx::Color Splash::BackgroundColor(const Theme& theme) const {
  return clock_ < kConsoleStart ? kOpaqueBlack : theme.console.background;
}

bool Splash::Automate(std::string_view command) {
  if (command.substr(0, kTimeCommand.size()) != kTimeCommand) return false;
  // Once the Title was asked for it follows whatever time is set: the time
  // cannot be shown.
  if (leaving_) return false;
  started_ = true;
  frozen_ = true;
  clock_ = ParseSeconds(command.substr(kTimeCommand.size()));
  return true;
}

void Splash::Paint(Painter& painter) {
  if (clock_ < kConsoleStart) {
    PaintMark(painter);
  } else {
    PaintConsole(painter);
  }
}

void Splash::PaintConsole(Painter& painter) const {
  const double t = clock_ - kConsoleStart;
  const CellStyle& style = shell()->theme().console;
  painter.FillRect({0, 0, painter.grid->columns, painter.grid->rows}, style, U' ');
  const std::string prompt = "C:\\>" + std::string(kTyped.substr(0, static_cast<std::size_t>(TypedLetters(t))));
  const std::int32_t promptEnd = painter.PutText(0, 0, prompt, style);
  const bool caret = painter.CaretVisible();
  if (t < kEnterClick) {
    if (caret) painter.PutText(promptEnd, 0, "_", style);
    return;
  }
  std::string loading = "Loading TAVRIN VESK " + ShortVersion() + "...";
  if (t >= kTicketCount) {
    loading.append(" ").append(std::to_string(shell()->campaign().tickets.size())).append(" tickets.");
  }
  const std::int32_t loadingEnd = painter.PutText(0, 1, loading, style);
  if (caret) {
    if (t < kTicketCount) {
      painter.PutText(loadingEnd, 1, "_", style);
    } else {
      painter.PutText(0, 2, "_", style);
    }
  }
}

// The mark: the logo in a square above the maker's name and an underline
// that draws out from the centre, all in the accent colour, centred on the
// window and scaled from its shorter side. It grows in over the first
// 0.35 s and fades out in three eased steps.
void Splash::PaintMark(Painter& painter) const {
  const float width = shell()->bootGridWidth();
  const float height = shell()->bootGridHeight();
  vx::ui::Renderer* renderer = painter.renderer;
  if (renderer == nullptr) return;
  renderer->FillRect({0, 0, width, height}, kOpaqueBlack);
  const double grow = Smooth(std::max(clock_, 0.0) / kGrowSeconds);
  const float opacity = MarkOpacity(clock_);
  if (grow <= 0.0 || opacity <= 0.0f) return;
  const float unit = std::min(width, height) / 900.0f;
  const float cx = width / 2;
  const float cy = height / 2;
  vx::Color accent = kMarkAccent;
  accent.a *= opacity;

  const float logo = 180.0f * unit * static_cast<float>(grow);
  const vx::Rect logoRect{cx - logo / 2, cy - 150.0f * unit, logo, logo};
  renderer->PushClip(logoRect);
  renderer->DrawIcon(LogoSvg(), logoRect, accent);
  renderer->PopClip();

  const float textTop = cy + 50.0f * unit;
  const vx::Rect nameRect{cx - 300.0f * unit, textTop, 600.0f * unit, 48.0f * unit};
  renderer->DrawText(L"QUELLMARK GAMES", nameRect, accent,
                     {.size = 36.0f * unit * static_cast<float>(std::max(grow, 0.5)),
                      .bold = vx::ui::FontBold::Yes,
                      .halign = 1,
                      .valign = 1});
  const float bar = 260.0f * unit * static_cast<float>(grow);
  renderer->FillRect({cx - bar / 2, textTop + 58.0f * unit, bar, 4.0f * unit}, accent);

  painter.AnnotatePoint({cx, logoRect.y + logo / 2});
  painter.AnnotatePoint({cx, textTop + 24.0f * unit});
  painter.AnnotatePoint({cx + bar / 2, textTop + 60.0f * unit});
}

}  // namespace Vesk
