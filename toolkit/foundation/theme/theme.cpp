// The default look, the process-wide base and current themes, the UI scale,
// the revision counter and the theme listeners.
#include "toolkit/foundation/theme/theme.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme_state.h"

namespace vx::ui {

namespace {

// Keeps the process-wide theme as two records: an unscaled base and a current one derived from it.
// SetTheme stores the new record in both, lets SetUiScale multiply the metric fields into the
// current one and then, outside high contrast, has NotifyThemeChanged raise the revision and call
// the listeners. SetUiScale on its own neither raises the revision nor notifies. Colours are also
// reachable by index, through a table that mirrors the start of the Theme record. The mutable
// state sits behind State() and has no locking.
struct ColorField {
  std::string_view name;
  ThemeColorSelector field;
};

// Builds the name string and the member pointer from one token, so a renamed colour cannot keep
// its old name in the table.
#define VX_THEME_COLOR(name) ColorField{#name, &Theme::name}
// A colour's position here is its public index, so the order must follow the declaration order in
// Theme. Too many rows fail to compile, but too few would leave trailing entries with an empty
// name and a null field.
constexpr ColorField kColorFields[kThemeColorCount] = {
    VX_THEME_COLOR(WindowBackground),    VX_THEME_COLOR(Surface),
    VX_THEME_COLOR(MenuBackground),      VX_THEME_COLOR(SurfaceSunken),
    VX_THEME_COLOR(HoverBackground),     VX_THEME_COLOR(SelectionBackground),
    VX_THEME_COLOR(FieldBackground),     VX_THEME_COLOR(ControlBackground),
    VX_THEME_COLOR(ControlBackgroundAlt), VX_THEME_COLOR(Border),
    VX_THEME_COLOR(FocusBorder),         VX_THEME_COLOR(BorderDisabled),
    VX_THEME_COLOR(BorderStrong),        VX_THEME_COLOR(Accent),
    VX_THEME_COLOR(AccentHover),         VX_THEME_COLOR(AccentPressed),
    VX_THEME_COLOR(AccentMuted),         VX_THEME_COLOR(Text),
    VX_THEME_COLOR(TextOnAccent),        VX_THEME_COLOR(TextOnSelection),
    VX_THEME_COLOR(TextSecondary),       VX_THEME_COLOR(TextTertiary),
    VX_THEME_COLOR(TextMuted),           VX_THEME_COLOR(TextDisabled),
    VX_THEME_COLOR(TextSecondaryAlt),    VX_THEME_COLOR(ScrollBarThumb),
    VX_THEME_COLOR(BorderSubtle),        VX_THEME_COLOR(BorderFaint),
    VX_THEME_COLOR(Success),             VX_THEME_COLOR(Warning),
    VX_THEME_COLOR(Error),               VX_THEME_COLOR(Caution),
    VX_THEME_COLOR(Info),                VX_THEME_COLOR(PlotBackground),
    VX_THEME_COLOR(InfoStrong),          VX_THEME_COLOR(InfoAlt),
    VX_THEME_COLOR(Emphasis),            VX_THEME_COLOR(AccentAlt),
    VX_THEME_COLOR(AccentAltLight),      VX_THEME_COLOR(ShadowStrong),
    VX_THEME_COLOR(PlotHighlight),       VX_THEME_COLOR(ScrollBarTrack),
    VX_THEME_COLOR(EditorBackground),    VX_THEME_COLOR(Syntax1),
    VX_THEME_COLOR(Syntax2),             VX_THEME_COLOR(Syntax3),
    VX_THEME_COLOR(Syntax4),             VX_THEME_COLOR(Syntax5),
    VX_THEME_COLOR(Syntax6),             VX_THEME_COLOR(Syntax7),
    VX_THEME_COLOR(Syntax8),             VX_THEME_COLOR(LineNumber),
    VX_THEME_COLOR(LineNumberCurrent),   VX_THEME_COLOR(EditorLineHighlight),
    VX_THEME_COLOR(EditorSelection),     VX_THEME_COLOR(EditorSelectionInactive),
    VX_THEME_COLOR(EditorMarker),        VX_THEME_COLOR(EditorGuide),
    VX_THEME_COLOR(FindMatch),           VX_THEME_COLOR(FindMatchCurrent),
    VX_THEME_COLOR(EditorMarkedLine),    VX_THEME_COLOR(Separator),
    VX_THEME_COLOR(CaptionBackground),   VX_THEME_COLOR(CaptionText),
    VX_THEME_COLOR(ModalScrim),          VX_THEME_COLOR(Shadow),
    VX_THEME_COLOR(ShadowAmbient),       VX_THEME_COLOR(DialogShadow),
    VX_THEME_COLOR(DialogHighlight),     VX_THEME_COLOR(Ink),
    VX_THEME_COLOR(Sheen),               VX_THEME_COLOR(Layer1),
    VX_THEME_COLOR(Layer2),              VX_THEME_COLOR(Layer3),
    VX_THEME_COLOR(Layer4),              VX_THEME_COLOR(Tint1),
    VX_THEME_COLOR(Tint2),               VX_THEME_COLOR(Tint3),
    VX_THEME_COLOR(Tint4),               VX_THEME_COLOR(Tint5),
    VX_THEME_COLOR(Tint6),               VX_THEME_COLOR(Tint7),
    VX_THEME_COLOR(AccentMark),          VX_THEME_COLOR(AccentLine),
    VX_THEME_COLOR(Backdrop),            VX_THEME_COLOR(OverlayHover),
    VX_THEME_COLOR(OverlayPressed),      VX_THEME_COLOR(OverlayStrong),
    VX_THEME_COLOR(OverlayInverse),      VX_THEME_COLOR(Highlight),
    VX_THEME_COLOR(HighlightStrong),     VX_THEME_COLOR(AccentIndicator),
    VX_THEME_COLOR(ErrorSubtle),         VX_THEME_COLOR(WarningSubtle),
    VX_THEME_COLOR(SuccessSubtle),
};
#undef VX_THEME_COLOR

// The colours form one block at the start of the record, in index order.
static_assert(offsetof(Theme, WindowBackground) == 0);
// With the first colour at offset 0, this pins the last one to its slot, so adding a colour to the
// block also means raising kThemeColorCount and extending both the table above and the defaults in
// the constructor.
static_assert(offsetof(Theme, SuccessSubtle) == (kThemeColorCount - 1) * sizeof(Color));
static_assert(offsetof(Theme, UiFontFamily) >= kThemeColorCount * sizeof(Color));

// The fields multiplied by the UI scale when the current theme is derived.
constexpr ThemeFloatSelector kScaledFields[] = {
    &Theme::FontSize,          &Theme::FontSizeSmall,       &Theme::FontSizeTitle,
    &Theme::FontSizeMono,      &Theme::BorderWidth,         &Theme::FocusRingWidth,
    &Theme::Spacing1,          &Theme::Spacing2,            &Theme::Spacing3,
    &Theme::Spacing4,          &Theme::Spacing5,            &Theme::Spacing6,
    &Theme::Spacing7,          &Theme::Spacing8,            &Theme::SmallControlSize,
    &Theme::ScrollBarThickness, &Theme::ScrollBarButtonLength, &Theme::CheckMarkSize,
    &Theme::SliderTrackThickness, &Theme::SliderThumbSize,  &Theme::CaptionHeight,
    &Theme::CaptionButtonWidth, &Theme::MenuHeight,         &Theme::RadiusSmall,
    &Theme::RadiusMedium,      &Theme::RadiusLarge,         &Theme::RowHeight,
    &Theme::InputHeight,       &Theme::ToolbarHeight,       &Theme::DockTabHeight,
    &Theme::PanelGap,          &Theme::ChromeStyleSize,     &Theme::ChromeStyleRadius,
    &Theme::ControlHeight,
};

// Must stay ascending, because StepUiScale treats a higher index as a larger scale. The first and
// last entries equal kMinScale and kMaxScale, so a step cannot produce a value that SetUiScale
// would then clamp.
constexpr float kScaleSteps[] = {0.75f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f, 1.75f, 2.0f};
// Divided by 17 in UiScaleForTextSize, so index 3 is the neutral entry with scale 1.
constexpr float kTextSizes[] = {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};
constexpr float kMinScale = 0.75f;
constexpr float kMaxScale = 2.0f;

// The base holds unscaled metrics, and the current record holds the same metrics multiplied by the
// scale. Replacing one without the other breaks that relation until the next SetUiScale.
struct ThemeState {
  Theme base;
  Theme current;
  float scale = 1.0f;
  std::uint64_t revision = 1;
  std::vector<ThemeListener> listeners;
  // Starts at 1 because AddThemeListener returns 0 for a refused callback and RemoveThemeListener
  // ignores 0.
  std::int32_t next_listener_id = 1;
  bool chrome_style_enabled = true;
  bool chrome_style_override = false;
};

// Plain copying is enough here: the scale starts at 1, so the base and current metrics are equal,
// and no listener can be registered yet.
ThemeState MakeInitialState() {
  ThemeState state;
  state.base = detail::DefaultPresetTheme();
  state.current = state.base;
  return state;
}

// Built on first use, so no other file's static initialisation can see it
// half made.
ThemeState& State() {
  static ThemeState state = MakeInitialState();
  return state;
}

}  // namespace

// Takes red from bits 16 to 23, green from 8 to 15 and blue from the low byte; the top byte is
// ignored. 0x22c8e0 gives 34/255, 200/255 and 224/255, about 0.133, 0.784 and 0.878. The system
// colours in SystemAppearance have red in the low byte instead, so they cannot be passed in
// unchanged.
Color ColorFromRgb(std::uint32_t rgb, float alpha) {
  return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Color MixColor(const Color& from, const Color& to, float amount) {
  return Color{from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
               from.b + (to.b - from.b) * amount, from.a + (to.a - from.a) * amount};
}

// Fills a record with the dark default look at scale 1. The colours come from a table of rows that
// name their own field, so row order does not matter here, unlike in kColorFields.
Theme::Theme() {
  const struct {
    Color Theme::*field;
    std::uint32_t rgb;
    float alpha;
  } defaults[] = {
      {&Theme::WindowBackground, 0x0e1013, 1},   {&Theme::Surface, 0x16191e, 1},
      {&Theme::MenuBackground, 0x1a1e24, 1},     {&Theme::SurfaceSunken, 0x121519, 1},
      {&Theme::HoverBackground, 0x1d2229, 1},    {&Theme::SelectionBackground, 0x1c3a44, 1},
      {&Theme::FieldBackground, 0x090b0e, 1},    {&Theme::ControlBackground, 0x121519, 1},
      {&Theme::ControlBackgroundAlt, 0x16191e, 1}, {&Theme::Border, 0x262c33, 1},
      {&Theme::FocusBorder, 0x22c8e0, 1},        {&Theme::BorderDisabled, 0x1e242a, 1},
      {&Theme::BorderStrong, 0x788c98, 1},       {&Theme::Accent, 0x22c8e0, 1},
      {&Theme::AccentHover, 0x55d9ec, 1},        {&Theme::AccentPressed, 0x15616f, 1},
      {&Theme::AccentMuted, 0x15616f, 1},        {&Theme::Text, 0xe6eef2, 1},
      {&Theme::TextOnAccent, 0x061012, 1},       {&Theme::TextOnSelection, 0xe6eef2, 1},
      {&Theme::TextSecondary, 0x8ea2ae, 1},      {&Theme::TextTertiary, 0x8ea2ae, 1},
      {&Theme::TextMuted, 0x788c98, 1},          {&Theme::TextDisabled, 0x8ea2ae, 1},
      {&Theme::TextSecondaryAlt, 0x8ea2ae, 1},   {&Theme::ScrollBarThumb, 0x788c98, 1},
      {&Theme::BorderSubtle, 0x33424e, 1},       {&Theme::BorderFaint, 0x262c33, 1},
      {&Theme::Success, 0x3ddc97, 1},            {&Theme::Warning, 0xffb020, 1},
      {&Theme::Error, 0xff5c6a, 1},              {&Theme::Caution, 0xe4b44a, 1},
      {&Theme::Info, 0x4f9fe8, 1},               {&Theme::PlotBackground, 0x0a0d10, 1},
      {&Theme::InfoStrong, 0x3d7fd9, 1},         {&Theme::InfoAlt, 0x4f9fe8, 1},
      {&Theme::Emphasis, 0xe0a040, 1},           {&Theme::AccentAlt, 0xff6bd6, 1},
      {&Theme::AccentAltLight, 0xffd9f2, 1},     {&Theme::ShadowStrong, 0x000000, 0.65f},
      {&Theme::PlotHighlight, 0xffb020, 1},      {&Theme::ScrollBarTrack, 0x33424e, 1},
      {&Theme::EditorBackground, 0x0a0d10, 1},   {&Theme::Syntax1, 0x6fd3e6, 1},
      {&Theme::Syntax2, 0x7fd1a8, 1},            {&Theme::Syntax3, 0xb9a6e8, 1},
      {&Theme::Syntax4, 0xf2b366, 1},            {&Theme::Syntax5, 0xe8ae79, 1},
      {&Theme::Syntax6, 0x8a9ba7, 1},            {&Theme::Syntax7, 0xc3d2da, 1},
      {&Theme::Syntax8, 0xd79bc0, 1},            {&Theme::LineNumber, 0x6e7d86, 1},
      {&Theme::LineNumberCurrent, 0xb6c6d0, 1},  {&Theme::EditorLineHighlight, 0xffffff, 0.045f},
      {&Theme::EditorSelection, 0x218ca1, 0.45f}, {&Theme::EditorSelectionInactive, 0x218ca1, 0.22f},
      {&Theme::EditorMarker, 0xffffff, 0.2f},    {&Theme::EditorGuide, 0xffffff, 0.07f},
      {&Theme::FindMatch, 0xffb021, 0.3f},       {&Theme::FindMatchCurrent, 0xffb021, 0.62f},
      {&Theme::EditorMarkedLine, 0x3ddb96, 0.16f}, {&Theme::Separator, 0x1e242a, 1},
      {&Theme::CaptionBackground, 0x0e1013, 1},  {&Theme::CaptionText, 0xe6eef2, 1},
      {&Theme::ModalScrim, 0x000000, 0.68f},     {&Theme::Shadow, 0x000000, 0.35f},
      {&Theme::ShadowAmbient, 0x000000, 1},      {&Theme::DialogShadow, 0x000000, 1},
      {&Theme::DialogHighlight, 0xffffff, 1},    {&Theme::Ink, 0x0b0c0e, 1},
      {&Theme::Sheen, 0xffffff, 0.4f},           {&Theme::Layer1, 0x0b0d10, 1},
      {&Theme::Layer2, 0x15191e, 1},             {&Theme::Layer3, 0x11151a, 1},
      {&Theme::Layer4, 0x0f1418, 1},             {&Theme::Tint1, 0x2c4a63, 1},
      {&Theme::Tint2, 0x2a5145, 1},              {&Theme::Tint3, 0x54406b, 1},
      {&Theme::Tint4, 0x3f4a62, 1},              {&Theme::Tint5, 0x634a2c, 1},
      {&Theme::Tint6, 0xe0e8ee, 1},              {&Theme::Tint7, 0x5a2a2e, 1},
      {&Theme::AccentMark, 0x22c8e0, 1},         {&Theme::AccentLine, 0x22c8e0, 1},
      {&Theme::Backdrop, 0x08090b, 1},           {&Theme::OverlayHover, 0xffffff, 0.06f},
      {&Theme::OverlayPressed, 0xffffff, 0.14f}, {&Theme::OverlayStrong, 0xffffff, 0.95f},
      {&Theme::OverlayInverse, 0x000000, 0.75f}, {&Theme::Highlight, 0xe6c95c, 1},
      {&Theme::HighlightStrong, 0xc49a2a, 1},    {&Theme::AccentIndicator, 0x22c8e0, 1},
      {&Theme::ErrorSubtle, 0xff5c6a, 0.42f},    {&Theme::WarningSubtle, 0xffb020, 0.42f},
      {&Theme::SuccessSubtle, 0x3ddc97, 0.42f},
  };
  // Checks the number of rows, not which fields they name, so a new row must name a colour that is
  // not listed yet.
  static_assert(std::size(defaults) == kThemeColorCount);
  for (const auto& d : defaults) this->*d.field = ColorFromRgb(d.rgb, d.alpha);

  UiFontFamily = L"Urbanist";
  MonoFontFamily = L"Cascadia Mono";
  // The metrics from here on are for scale 1. SetUiScale multiplies those listed in kScaledFields;
  // others, such as PixelSnap, DisabledOpacity and the motion times, keep the value given here at
  // any scale, so a new size field must be added to that list to follow the scale.
  FontSize = 13;
  FontSizeSmall = 11;
  FontSizeTitle = 15;
  FontSizeMono = 12;
  PixelSnap = 0;
  BorderWidth = 1;
  FocusRingWidth = 1.5f;
  Spacing1 = 2;
  Spacing2 = 4;
  Spacing3 = 8;
  Spacing4 = 12;
  Spacing5 = 16;
  Spacing6 = 16;
  Spacing7 = 20;
  Spacing8 = 24;
  SmallControlSize = 24;
  ScrollBarThickness = 12;
  ScrollBarButtonLength = 0;
  CheckMarkSize = 16;
  SliderTrackThickness = 4;
  SliderThumbSize = 12;
  CaptionHeight = 32;
  CaptionButtonWidth = 46;
  MenuHeight = 0;
  RadiusSmall = 4;
  RadiusMedium = 6;
  RadiusLarge = 10;
  RowHeight = 28;
  InputHeight = 32;
  ToolbarHeight = 44;
  DockTabHeight = 26;
  PanelGap = 5;
  ChromeStyleSize = 0;
  ChromeStyleRadius = 0;
  ChromeStyleName = {};
  DecorationColors.fill(ColorFromRgb(0x000000));
  DecorationColorCount = 0;
  ControlHeight = 30;
  DisabledOpacity = 0.72f;
  MotionFastMs = 90;
  MotionMediumMs = 160;
  MotionSlowMs = 340;
  ShadowStrength = 1;
  // Needs the full qualification because inside the constructor the plain name means the data
  // member, which hides the enum.
  SurfaceFinish = static_cast<std::uint8_t>(vx::ui::SurfaceFinish::Satin);
  ChromeStyleAllowed = false;
  ChromeStyleAmount = 0;
  ChromeStyleSpread = 0;
  ChromeStyleOpacity = 0;
}

// The index must be within 0 to kThemeColorCount - 1. The assertion disappears when NDEBUG is
// defined, and the array is then read without a check.
ThemeColorSelector ThemeColorField(int index) {
  assert(index >= 0 && index < kThemeColorCount && "no theme colour has that index");
  return kColorFields[index].field;
}

std::string_view ThemeColorName(int index) {
  assert(index >= 0 && index < kThemeColorCount && "no theme colour has that index");
  return kColorFields[index].name;
}

// Returns a reference into the theme passed in, so that theme must outlive the use of the result.
const Color& ThemeColorAt(const Theme& theme, int index) { return theme.*ThemeColorField(index); }
Color& ThemeColorAt(Theme& theme, int index) { return theme.*ThemeColorField(index); }

// The reference stays valid, but the record behind it is overwritten by SetTheme and SetUiScale;
// copy it to keep a look for later comparison.
const Theme& CurrentTheme() { return State().current; }
const Theme& BaseTheme() { return State().base; }

namespace detail {
// Writing through this reference raises no revision and calls no listener. The next SetUiScale
// recomputes the scaled fields from the base, and the next SetTheme replaces the whole record.
Theme& MutableCurrentTheme() { return State().current; }
// Only advances the counter, for changes that should invalidate cached results without running the
// listeners.
void BumpThemeRevision() { ++State().revision; }
}  // namespace detail

void SetTheme(Theme theme) {
  ThemeState& state = State();
  // The copy must come before the move below; the other way round, the base would be taken from a
  // moved-from record.
  state.base = theme;
  state.current = std::move(theme);
  // The current record has just received unscaled metrics, so the scale in force is applied again:
  // at 1.5 a FontSize of 13 becomes 19.5. This must follow both assignments, since it reads the
  // base and writes the current record.
  SetUiScale(state.scale);
  if (IsHighContrast()) {
    // The desktop may have left high contrast since the last check.
    detail::ReadSystemAccessibility();
    BuildHighContrastTheme();
    return;
  }
  NotifyThemeChanged();
}

float UiScale() { return State().scale; }

// Clamps the request to 0.75 to 2, so 3 becomes 2 and 0.5 becomes 0.75, then derives the metrics
// from the base and not from their present values. Repeated calls therefore do not compound: a
// size of 13 is 26 at scale 2 and 19.5 at a following 1.5, not 39.
void SetUiScale(float scale) {
  // Written so that a NaN fails the first test and lands on the maximum.
  float s = scale < kMaxScale ? scale : kMaxScale;
  s = std::max(s, kMinScale);
  ThemeState& state = State();
  state.scale = s;
  for (ThemeFloatSelector field : kScaledFields) state.current.*field = state.base.*field * s;
}

// Snaps the scale to the nearest listed step and moves from there, without applying the result.
// From 1.2 with one step up, 1.15 is nearest, so the answer is 1.3; with zero steps it would be
// 1.15.
float StepUiScale(float scale, int steps) {
  constexpr int last = static_cast<int>(std::size(kScaleSteps)) - 1;
  int best = 0;
  float best_distance = std::fabs(scale - kScaleSteps[0]);
  for (int i = 1; i <= last; ++i) {
    const float distance = std::fabs(scale - kScaleSteps[i]);
    // The strict comparison keeps the lower step on a tie. A NaN scale makes each comparison
    // false, so the search stays at the first step.
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  // Widen before adding so that extreme step counts cannot overflow.
  const long long target = static_cast<long long>(best) + steps;
  // Steps past either end stop there: one up from 2 stays at 2.
  return kScaleSteps[std::clamp<long long>(target, 0, last)];
}

// An index outside the table gives the neutral 1. Index 0 gives 14/17, about 0.82, and index 7
// gives 28/17, about 1.65; from index 9 on the ratio exceeds 2, so the last three sizes share the
// maximum scale.
float UiScaleForTextSize(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kTextSizes))) return 1.0f;
  return std::clamp(kTextSizes[index] / 17.0f, kMinScale, kMaxScale);
}

std::wstring FormatScalePercent(float scale) {
  // The added half turns the truncating conversion below into rounding for positive scales: 0.756
  // becomes 76.1 and prints as 76%.
  const float value = scale * 100.0f + 0.5f;
  // A NaN or a value past the integer range has no whole percentage; keep the
  // conversion defined (NaN gives 0, the rest saturates).
  long long n = 0;
  if (std::isnan(value)) {
    n = 0;
  } else if (value >= 9.0e18f) {
    // The bound lies a little below the largest long long, about 9.22e18, so the cast in the last
    // branch cannot overflow.
    n = std::numeric_limits<long long>::max();
  } else if (value <= -9.0e18f) {
    n = std::numeric_limits<long long>::min();
  } else {
    n = static_cast<long long>(value);
  }
  // The longest result, the minimum long long, takes 20 characters with its sign, so the
  // conversion cannot run out of room and its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  // Widening one char at a time is enough, as to_chars writes just ASCII digits and a minus sign,
  // whatever the C locale.
  std::wstring out(digits, end);
  out.push_back(L'%');
  return out;
}

std::uint64_t ThemeRevision() { return State().revision; }

// Returns the id to pass to RemoveThemeListener, or 0 for an empty callback, which is not stored.
// Ids come from a rising counter, so removing a listener does not free its id for another.
int AddThemeListener(std::function<void()> callback) {
  if (!callback) return 0;
  ThemeState& state = State();
  const std::int32_t id = state.next_listener_id++;
  state.listeners.push_back(ThemeListener{.id = id, .callback = std::move(callback)});
  return id;
}

// An unknown or already removed id is ignored. Erasing keeps the remaining listeners in the order
// they were added, which is also their calling order.
void RemoveThemeListener(int id) {
  if (id == 0) return;
  auto& listeners = State().listeners;
  const auto it = std::find_if(listeners.begin(), listeners.end(), [id](const ThemeListener& l) { return l.id == id; });
  if (it != listeners.end()) listeners.erase(it);
}

void NotifyThemeChanged() {
  ThemeState& state = State();
  // Raised before the calls, so a listener that reads ThemeRevision already sees the new value.
  ++state.revision;
  // A snapshot: listeners may add or remove listeners while they run.
  const std::vector<ThemeListener> snapshot = state.listeners;
  // A listener removed by an earlier one in this pass is still called, so whatever its callback
  // uses must outlive the pass; one added now waits for the next. A listener that changes the
  // theme starts a nested pass.
  for (const ThemeListener& listener : snapshot) listener.callback();
}

const char* SurfaceFinishName(SurfaceFinish finish) {
  switch (finish) {
    case SurfaceFinish::Matte: return "matte";
    case SurfaceFinish::Gloss: return "gloss";
    case SurfaceFinish::Flat: return "flat";
    case SurfaceFinish::Grain: return "grain";
    // Leaves the switch so that Satin and values outside the enum share the final return. Without
    // a default label, compilers can warn when a new enumerator has no case.
    case SurfaceFinish::Satin: break;
  }
  return "satin";
}

// Reverses SurfaceFinishName. The match is exact and case-sensitive, so "Gloss" gives Satin, as
// does any unknown name.
SurfaceFinish ParseSurfaceFinish(const char* name) {
  // Must come before the string_view is built, since constructing one from a null pointer is
  // undefined.
  if (name == nullptr) return SurfaceFinish::Satin;
  const std::string_view text(name);
  if (text == "matte") return SurfaceFinish::Matte;
  if (text == "gloss") return SurfaceFinish::Gloss;
  if (text == "flat") return SurfaceFinish::Flat;
  if (text == "grain") return SurfaceFinish::Grain;
  return SurfaceFinish::Satin;
}

bool ChromeStyleEnabled() { return State().chrome_style_enabled; }
// Like SetChromeStyleOverride, stores the flag and nothing more: the revision and the listeners
// are left alone, so a caller that needs a refresh must follow with NotifyThemeChanged.
void SetChromeStyleEnabled(bool enabled) { State().chrome_style_enabled = enabled; }
bool ChromeStyleOverride() { return State().chrome_style_override; }
void SetChromeStyleOverride(bool enabled) { State().chrome_style_override = enabled; }

}  // namespace vx::ui
