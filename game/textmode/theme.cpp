// The theme builders: the classic VGA, tube and LCD records, the modern
// palettes and box styles, and the VGA text palette. The colour tables are
// constant data.
#include "game/textmode/theme.h"

#include <cstddef>

namespace Vesk {
namespace {

// The VGA text palette in its usual order.
constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Unscoped with a uint32_t base, so the names convert implicitly to the raw RGB that Style, C and
// SetArt take. The values repeat entries of kVgaPalette, so a changed shade has to be changed in
// both places.
enum Vga : std::uint32_t {
  kBlack = 0x000000,
  kBlue = 0x0000AA,
  kGreen = 0x00AA00,
  kCyan = 0x00AAAA,
  kRed = 0xAA0000,
  kLightGrey = 0xAAAAAA,
  kDarkGrey = 0x555555,
  kLightBlue = 0x5555FF,
  kLightGreen = 0x55FF55,
  kLightCyan = 0x55FFFF,
  kLightRed = 0xFF5555,
  kLightMagenta = 0xFF55FF,
  kYellow = 0xFFFF55,
  kWhite = 0xFFFFFF,
};

enum class Strength : std::uint8_t { Plain, Strong };

// The raw RGB overload used by the classic builders; values below 0x1000000 come out opaque.
CellStyle Style(std::uint32_t foreground, std::uint32_t background, Strength strength = Strength::Plain) {
  return {ColorFromRgb(foreground), ColorFromRgb(background), strength == Strength::Strong};
}

// The overload for ready colours, used by the modern builders. It has no strength argument, so a
// strong style needs its flag set afterwards.
CellStyle Style(const vx::Color& foreground, const vx::Color& background) { return {foreground, background, false}; }

vx::Color C(std::uint32_t rgb) { return ColorFromRgb(rgb); }

// Slots are known by position only. The array type rejects a list that is too long, but a short
// one compiles and its missing slots turn black.
void SetArt(Theme& t, const std::array<std::uint32_t, kArtColorCount>& art) {
  for (std::size_t i = 0; i < art.size(); ++i) t.artColors[i] = C(art[i]);
}

// The fields that every classic record sets alike.
void StartClassic(Theme& t, Monitor monitor) {
  // Assigning a fresh Theme wipes everything set before, so a builder has to call this first. The
  // classic builders never fill modernPalette, so Palette() on a classic record gives opaque black
  // for each entry.
  t = Theme{};
  t.monitor = monitor;
  t.look = Look::Classic;
}

// The modern palettes, one row per palette in PaletteEntry order; the Scrim
// entry's alpha is set apart.
constexpr std::array<std::uint32_t, kPaletteSize> kDarkPalette = {
    0x080A0B, 0x0D1011, 0x121716, 0x232B29, 0x141A18, 0x1B2320, 0x29312E, 0x1A201E, 0xE8EBE5,
    0x909991, 0x5E6862, 0x3A433E, 0x92EDB0, 0x87CBD5, 0xBD9CDA, 0xE3D08F, 0x9FC4E8, 0xF59A85,
    0x131B17, 0x3C5646, 0x101513, 0x15221B, 0x13212A, 0x1F1928, 0x23200F, 0x000000,
};
// Accent and Yellow share 0xF0C674 in this row, so good, warn and timer look alike in the modern
// Amber theme.
constexpr std::array<std::uint32_t, kPaletteSize> kAmberPalette = {
    0x110E08, 0x19150D, 0x231E12, 0x3A3020, 0x211B12, 0x2D2518, 0x75603A, 0x3B311E, 0xF1E5C4,
    0xBEAC82, 0x9C8961, 0x5A4C33, 0xF0C674, 0xE6D3A0, 0xD8B98A, 0xF0C674, 0xD4CAA4, 0xF2A07B,
    0x352B17, 0x75603A, 0x292211, 0x352B17, 0x2E2716, 0x30241A, 0x3A2E12, 0x000000,
};
// Used for Monitor::Lcd. As in the other rows, a value's place decides its meaning: the thirteenth
// is Accent, here 0x92D6F1.
constexpr std::array<std::uint32_t, kPaletteSize> kBlueprintsPalette = {
    0x071421, 0x0C1E30, 0x122B41, 0x1C354D, 0x0D1E2E, 0x142A3E, 0x426C8D, 0x24425C, 0xE0EDF7,
    0xA0B8CC, 0x7896AE, 0x3E5A73, 0x92D6F1, 0x8FD3E0, 0xB7A6E6, 0xE6D49A, 0xA9CBEA, 0xF59A85,
    0x193A50, 0x426C8D, 0x132F45, 0x193A50, 0x153646, 0x22284A, 0x2E3424, 0x000000,
};
// Applied by BuildModernPalette after the rows are converted, because the rows hold RGB only and
// convert to opaque colours.
constexpr float kScrimAlpha = 0.55f;
// Stands in for TextFaint as the editor comment colour with the Dark palette, where it is a little
// lighter than that entry's 0x5E6862.
constexpr std::uint32_t kDarkEditorComment = 0x6F7A72;

}  // namespace

vx::Color ColorFromRgb(std::uint32_t value) {
  // The top byte is masked off here and read as alpha below. 0x80FF0000 gives red with alpha
  // 128/255, about 0.5. A top byte of 0 means opaque, so full transparency can't be written this
  // way.
  vx::Color color = vx::ColorFromRgb(value & 0xFFFFFF, 1.0f);
  if (value >= 0x1000000) color.a = static_cast<float>(value >> 24) / 255.0f;
  return color;
}

// The mask keeps any index inside the table: 16 wraps to black and -1 to white.
vx::Color VgaColor(std::int32_t index) { return ColorFromRgb(kVgaPalette[static_cast<std::size_t>(index & 15)]); }

CellStyle VgaStyle(std::int32_t foreground, std::int32_t background, bool strong) {
  return {VgaColor(foreground), VgaColor(background), strong};
}

vx::Color MixColor(const vx::Color& a, const vx::Color& b, float t) {
  // Each step is rounded to single precision on its own.
  auto mix = [t](float x, float y) {
    // t is not clamped, so values outside 0..1 run past the end colours. Folded into one
    // expression, the multiply and add could be fused and rounded once, which can change the last
    // bit.
    const float difference = y - x;
    const float product = difference * t;
    return x + product;
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// No style here is strong: hotkeys stand out by colour alone, red on the grey bars and dialogs,
// yellow in windows. Windows use blue paper and dialogs light grey.
void BuildVgaTheme(Theme& t) {
  StartClassic(t, Monitor::Vga);
  t.screen = Style(kLightGrey, kBlue);
  t.shadow = Style(kDarkGrey, kBlack);
  t.console = Style(kLightGrey, kBlack);
  t.menuBar = Style(kBlack, kLightGrey);
  t.menuBarHotkey = Style(kRed, kLightGrey);
  t.menuBarSelected = Style(kBlack, kGreen);
  t.menuBarSelectedHotkey = Style(kRed, kGreen);
  t.statusBar = Style(kBlack, kLightGrey);
  t.statusBarKey = Style(kRed, kLightGrey);
  t.statusBarSelected = Style(kBlack, kGreen);
  t.statusBarSelectedKey = Style(kRed, kGreen);
  t.statusBarDisabled = Style(kDarkGrey, kLightGrey);
  t.statusBarNotice = Style(kWhite, kRed);
  t.field = Style(kYellow, kBlue);
  t.fieldFocused = Style(kYellow, kBlue);
  t.accent = Style(kBlack, kCyan);
  t.selection = Style(kBlack, kLightGrey);
  t.panel = Style(kLightGrey, kBlack);
  t.panelHighlight = Style(kYellow, kDarkGrey);
  t.alert = Style(kWhite, kRed);
  t.failMark = Style(kWhite, kRed);
  t.traceCursor = Style(kBlack, kLightGrey);
  t.editorBackground = C(kBlue);
  t.editorText = C(kYellow);
  t.editorMnemonic = C(kWhite);
  t.editorNumber = C(kLightCyan);
  t.editorComment = C(kLightGrey);
  t.editorLabel = C(kLightGreen);
  t.editorLineNumber = C(kCyan);
  t.editorCurrentLine = C(kYellow);
  t.editorGhost = C(kLightBlue);
  t.errorColor = C(kLightRed);
  t.warningColor = C(kYellow);
  t.lineSpecTx = C(kCyan);
  t.lineTx = C(kWhite);
  t.lineRx = C(kLightCyan);
  t.lineHostIn = C(kLightMagenta);
  t.good = C(kLightGreen);
  t.bad = C(kLightRed);
  t.warn = C(kYellow);
  t.timer = C(kYellow);
  // The order must match the slots filled by the other builders, as nothing names them.
  SetArt(t, {kWhite, kLightCyan, kCyan, kBlue, kBlue, kBlue, kBlack, kLightGrey, kWhite, kLightGrey, kWhite, kCyan,
             kDarkGrey, kCyan, kBlack, kCyan, kWhite});

  BoxStyle& w = t.window;
  w.body = Style(kLightGrey, kBlue);
  w.emphasis = Style(kWhite, kBlue);
  w.label = Style(kYellow, kBlue);
  w.dim = Style(kCyan, kBlue);
  w.hotkey = Style(kYellow, kBlue);
  w.frame = Style(kWhite, kBlue);
  w.frameInactive = Style(kLightGrey, kBlue);
  w.selection = Style(kBlack, kCyan);
  w.selectionUnfocused = Style(kBlack, kLightGrey);
  w.disabled = Style(kDarkGrey, kBlue);
  // Track and thumb share one style, so colour alone doesn't tell them apart; the dialog does the
  // same.
  w.scrollTrack = Style(kBlue, kCyan);
  w.scrollThumb = Style(kBlue, kCyan);
  w.button = Style(kBlack, kGreen);
  w.buttonDefault = Style(kWhite, kGreen);
  w.buttonFocused = Style(kWhite, kGreen);
  w.buttonDisabled = Style(kDarkGrey, kGreen);
  w.buttonHotkey = Style(kYellow, kGreen);
  w.buttonShadow = C(kBlack);

  BoxStyle& d = t.dialog;
  d.body = Style(kBlack, kLightGrey);
  d.emphasis = Style(kBlue, kLightGrey);
  d.label = Style(kBlack, kLightGrey);
  d.dim = Style(kDarkGrey, kLightGrey);
  d.hotkey = Style(kRed, kLightGrey);
  d.frame = Style(kWhite, kLightGrey);
  d.frameInactive = Style(kBlack, kLightGrey);
  d.selection = Style(kBlack, kCyan);
  // The window's black on light grey would vanish here, being exactly the dialog's body style, so
  // an unfocused selection gets white on dark grey.
  d.selectionUnfocused = Style(kWhite, kDarkGrey);
  d.disabled = Style(kDarkGrey, kLightGrey);
  d.scrollTrack = Style(kBlue, kCyan);
  d.scrollThumb = Style(kBlue, kCyan);
  d.button = Style(kBlack, kGreen);
  d.buttonDefault = Style(kWhite, kGreen);
  d.buttonFocused = Style(kWhite, kGreen);
  d.buttonDisabled = Style(kDarkGrey, kGreen);
  d.buttonHotkey = Style(kYellow, kGreen);
  d.buttonShadow = C(kBlack);
}

// Everything is made from black and the three given shades, and dark is used for editorGhost
// alone. With one hue to work with, states are shown by swapping foreground and background or by
// the strong flag.
void BuildTubeTheme(Theme& t, Monitor monitor, std::uint32_t dim, std::uint32_t bright, std::uint32_t dark) {
  constexpr std::uint32_t black = 0x000000;
  constexpr Strength strong = Strength::Strong;
  StartClassic(t, monitor);
  // These two fields are set after StartClassic, whose reset would otherwise clear them. No other
  // builder turns the tube on or gives the scanlines an alpha above 0.
  t.tube = true;
  t.scanlineAlpha = 0.14f;
  t.screen = Style(dim, black);
  // Black on black hides whatever text a shadowed cell holds.
  t.shadow = Style(black, black);
  t.console = Style(bright, black);
  t.menuBar = Style(black, dim);
  // Same colours as menuBar; the strong flag is the only thing that marks the hotkey.
  t.menuBarHotkey = Style(black, dim, strong);
  t.menuBarSelected = Style(bright, black);
  t.menuBarSelectedHotkey = Style(bright, black, strong);
  t.statusBar = Style(black, dim);
  t.statusBarKey = Style(bright, dim);
  t.statusBarSelected = Style(bright, black);
  t.statusBarSelectedKey = Style(bright, black);
  t.statusBarDisabled = Style(black, dim);
  t.statusBarNotice = Style(bright, black);
  t.field = Style(bright, black);
  t.fieldFocused = Style(bright, black);
  t.accent = Style(black, bright);
  t.selection = Style(black, dim);
  t.panel = Style(black, dim);
  t.panelHighlight = Style(bright, black);
  t.alert = Style(black, bright);
  t.failMark = Style(black, bright);
  t.traceCursor = Style(black, dim);
  t.editorBackground = C(black);
  t.editorText = C(bright);
  t.editorMnemonic = C(bright);
  t.editorNumber = C(bright);
  t.editorComment = C(dim);
  t.editorLabel = C(bright);
  t.editorLineNumber = C(dim);
  t.editorCurrentLine = C(bright);
  t.editorGhost = C(dark);
  // Errors, warnings, good, bad and timer all get the bright shade, so code that draws them can't
  // count on colour alone to tell them apart.
  t.errorColor = C(bright);
  t.warningColor = C(bright);
  t.lineSpecTx = C(dim);
  t.lineTx = C(bright);
  t.lineRx = C(bright);
  t.lineHostIn = C(bright);
  t.good = C(bright);
  t.bad = C(bright);
  t.warn = C(bright);
  t.timer = C(bright);
  SetArt(t, {bright, bright, dim, black, black, black, dim, dim, bright, bright, bright, dim, dim, bright, black, dim,
             bright});

  BoxStyle& w = t.window;
  // Windows are lit text on black. The dialog below reverses this to black text on dim paper,
  // which sets it apart from a window behind it.
  w.body = Style(bright, black);
  w.emphasis = Style(bright, black);
  w.label = Style(bright, black);
  w.dim = Style(dim, black);
  w.hotkey = Style(bright, black, strong);
  w.frame = Style(bright, black);
  w.frameInactive = Style(dim, black);
  w.selection = Style(black, bright);
  w.selectionUnfocused = Style(black, dim);
  w.disabled = Style(dim, black);
  w.scrollTrack = Style(dim, black);
  w.scrollThumb = Style(bright, black);
  w.button = Style(black, bright);
  w.buttonDefault = Style(black, bright);
  w.buttonFocused = Style(black, bright);
  // Keeps the bright face of an active button and only fades the text to dim.
  w.buttonDisabled = Style(dim, bright);
  w.buttonHotkey = Style(black, bright, strong);
  w.buttonShadow = C(black);

  BoxStyle& d = t.dialog;
  d.body = Style(black, dim);
  d.emphasis = Style(black, dim);
  d.label = Style(black, dim);
  // The dialog paper is already the dim shade, so dim text would be invisible on it; bright is
  // used for the subdued and disabled styles instead.
  d.dim = Style(bright, dim);
  d.hotkey = Style(black, dim, strong);
  d.frame = Style(bright, dim);
  d.frameInactive = Style(black, dim);
  // Reversed from the window's black on bright, since black on a lit paper is the normal dialog
  // text.
  d.selection = Style(bright, black);
  d.selectionUnfocused = Style(dim, black);
  d.disabled = Style(bright, dim);
  d.scrollTrack = Style(black, dim);
  d.scrollThumb = Style(black, dim);
  d.button = Style(black, bright);
  d.buttonDefault = Style(black, bright);
  d.buttonFocused = Style(black, bright);
  d.buttonDisabled = Style(dim, bright);
  d.buttonHotkey = Style(black, bright, strong);
  d.buttonShadow = C(black);
}

// Four fixed tones, with dark text on light paper. As in the tube theme, hotkeys differ from their
// surroundings only by the strong flag.
void BuildLcdTheme(Theme& t) {
  constexpr std::uint32_t light = 0x9DA88F;
  constexpr std::uint32_t dark = 0x1E2430;
  constexpr std::uint32_t mid = 0x5E6B5C;
  // Lies between mid and light and is used for editorGhost alone, which makes ghost text paler
  // than comments.
  constexpr std::uint32_t faint = 0x717D6B;
  constexpr Strength strong = Strength::Strong;
  StartClassic(t, Monitor::Lcd);
  // Must follow StartClassic, whose reset sets glow to true. This is the only builder that changes
  // it.
  t.glow = false;
  t.screen = Style(mid, light);
  t.shadow = Style(mid, dark);
  t.console = Style(dark, light);
  t.menuBar = Style(light, dark);
  t.menuBarHotkey = Style(light, dark, strong);
  t.menuBarSelected = Style(dark, light);
  t.menuBarSelectedHotkey = Style(dark, light, strong);
  t.statusBar = Style(light, dark);
  t.statusBarKey = Style(light, dark, strong);
  t.statusBarSelected = Style(dark, light);
  t.statusBarSelectedKey = Style(dark, light, strong);
  t.statusBarDisabled = Style(mid, dark);
  t.statusBarNotice = Style(dark, light);
  t.field = Style(dark, mid);
  t.fieldFocused = Style(dark, mid);
  t.accent = Style(light, dark);
  t.selection = Style(light, mid);
  t.panel = Style(light, dark);
  t.panelHighlight = Style(dark, mid);
  t.alert = Style(light, dark);
  t.failMark = Style(light, dark);
  t.traceCursor = Style(light, mid);
  t.editorBackground = C(light);
  t.editorText = C(dark);
  t.editorMnemonic = C(dark);
  t.editorNumber = C(dark);
  t.editorComment = C(mid);
  t.editorLabel = C(dark);
  t.editorLineNumber = C(mid);
  t.editorCurrentLine = C(dark);
  t.editorGhost = C(faint);
  // As on the tubes, errors, warnings and the good and bad marks share one tone and can't be told
  // apart by colour.
  t.errorColor = C(dark);
  t.warningColor = C(dark);
  t.lineSpecTx = C(mid);
  t.lineTx = C(dark);
  t.lineRx = C(dark);
  t.lineHostIn = C(dark);
  t.good = C(dark);
  t.bad = C(dark);
  t.warn = C(dark);
  t.timer = C(dark);
  SetArt(t, {dark, dark, mid, light, light, light, mid, mid, dark, dark, dark, mid, mid, dark, light, mid, dark});

  BoxStyle& w = t.window;
  w.body = Style(dark, light);
  w.emphasis = Style(dark, light);
  w.label = Style(dark, light);
  w.dim = Style(mid, light);
  w.hotkey = Style(dark, light, strong);
  w.frame = Style(dark, light);
  w.frameInactive = Style(mid, light);
  w.selection = Style(light, dark);
  // The mid background marks a selection without focus; the focused one uses the full dark
  // background.
  w.selectionUnfocused = Style(light, mid);
  w.disabled = Style(mid, light);
  w.scrollTrack = Style(mid, light);
  w.scrollThumb = Style(dark, light);
  w.button = Style(light, dark);
  w.buttonDefault = Style(light, dark);
  w.buttonFocused = Style(light, dark);
  w.buttonDisabled = Style(mid, dark);
  w.buttonHotkey = Style(light, dark, strong);
  // Mid rather than dark, because the button face itself is dark and a dark shadow would merge
  // with it.
  w.buttonShadow = C(mid);

  BoxStyle& d = t.dialog;
  // The window's pair reversed, light on dark. Buttons and selections are reversed with it, so
  // they still stand out from the paper.
  d.body = Style(light, dark);
  d.emphasis = Style(light, dark);
  d.label = Style(light, dark);
  d.dim = Style(mid, dark);
  d.hotkey = Style(light, dark, strong);
  d.frame = Style(light, dark);
  d.frameInactive = Style(mid, dark);
  d.selection = Style(dark, light);
  d.selectionUnfocused = Style(dark, mid);
  d.disabled = Style(mid, dark);
  d.scrollTrack = Style(mid, dark);
  d.scrollThumb = Style(light, dark);
  d.button = Style(dark, light);
  d.buttonDefault = Style(dark, light);
  d.buttonFocused = Style(dark, light);
  d.buttonDisabled = Style(mid, light);
  d.buttonHotkey = Style(dark, light, strong);
  d.buttonShadow = C(mid);
}

ModernPalette BuildModernPalette(Monitor monitor) {
  // Vga and Green both fall through to the Dark row. The rows share one array type, so the
  // reference binds to the chosen table without a copy.
  const auto& rows = monitor == Monitor::Amber ? kAmberPalette
                     : monitor == Monitor::Lcd ? kBlueprintsPalette
                                               : kDarkPalette;
  ModernPalette palette;
  for (std::size_t i = 0; i < kPaletteSize; ++i) palette[i] = C(rows[i]);
  // Has to come after the loop, which writes each entry as opaque.
  palette[static_cast<std::size_t>(PaletteEntry::Scrim)].a = kScrimAlpha;
  return palette;
}

// The paper is a parameter so that one recipe serves windows and dialogs. Selection and focus
// backgrounds are mixed from that paper, so the tints follow whichever one is given.
BoxStyle BuildModernBoxStyle(const ModernPalette& palette, const vx::Color& paper, bool brightBody) {
  auto p = [&palette](PaletteEntry e) { return palette[static_cast<std::size_t>(e)]; };
  using E = PaletteEntry;
  BoxStyle s;
  // Without brightBody the text moves 35% of the way to TextMuted. In the Dark palette red goes
  // from 232 towards 144 and ends near 201.
  s.body = Style(brightBody ? p(E::TextBright) : MixColor(p(E::TextBright), p(E::TextMuted), 0.35f), paper);
  s.emphasis = Style(p(E::TextBright), paper);
  s.label = Style(p(E::Blue), paper);
  s.dim = Style(p(E::TextMuted), paper);
  s.hotkey = Style(p(E::Accent), paper);
  s.frame = Style(p(E::TextBright), paper);
  s.frameInactive = Style(p(E::TextMuted), paper);
  // A fifth of the way from paper to Accent. On Dark window paper green goes from 16 towards 237
  // and ends near 60.
  s.selection = Style(p(E::TextBright), MixColor(paper, p(E::Accent), 0.2f));
  // A selection without focus gets a neutral 8% lift towards the text colour instead of the accent
  // tint, so the two states differ in hue as well as strength.
  s.selectionUnfocused = Style(p(E::TextBright), MixColor(paper, p(E::TextBright), 0.08f));
  s.disabled = Style(p(E::TextFaint), paper);
  s.scrollTrack = Style(p(E::TextGhost), paper);
  s.scrollThumb = Style(p(E::TextFaint), paper);
  s.button = Style(p(E::TextBright), p(E::ButtonFace));
  // The default button is marked by accent text on the usual face, the focused one by a tinted
  // face, so the two can be told apart side by side.
  s.buttonDefault = Style(p(E::Accent), p(E::ButtonFace));
  s.buttonFocused = Style(p(E::TextBright), MixColor(paper, p(E::Accent), 0.16f));
  // The face fades halfway into the paper along with the fainter text.
  s.buttonDisabled = Style(p(E::TextFaint), MixColor(paper, p(E::ButtonFace), 0.5f));
  s.buttonHotkey = Style(p(E::Accent), p(E::ButtonFace));
  s.buttonShadow = p(E::Screen);
  return s;
}

void BuildModernTheme(Theme& t, Monitor monitor) {
  using E = PaletteEntry;
  const ModernPalette palette = BuildModernPalette(monitor);
  auto p = [&palette](PaletteEntry e) { return palette[static_cast<std::size_t>(e)]; };
  // Resets the record itself rather than through StartClassic, which would mark the look as
  // classic. Any field not set below keeps its default, such as a scanline alpha of 0.
  t = Theme{};
  t.monitor = monitor;
  t.look = Look::Modern;
  t.tube = false;
  t.modernPalette = palette;
  // Windows get the softened body text and dialogs the full bright one, each on its own paper.
  t.window = BuildModernBoxStyle(palette, p(E::Paper), false);
  t.dialog = BuildModernBoxStyle(palette, p(E::DialogPaper), true);
  // Must follow the two box styles, since building them overwrites the flags. Only the box hotkeys
  // become strong; the menu and status bar keys stay plain on Amber as well.
  if (monitor == Monitor::Amber) {
    t.window.hotkey.strong = true;
    t.dialog.hotkey.strong = true;
  }
  // The same mix as the window body text, repeated here for the console and one art slot; change
  // both together to keep them equal.
  const vx::Color softBright = MixColor(p(E::TextBright), p(E::TextMuted), 0.35f);
  t.screen = Style(p(E::TextGhost), p(E::Screen));
  t.shadow = Style(p(E::TextFaint), p(E::Screen));
  t.console = Style(softBright, p(E::Screen));
  t.menuBar = Style(p(E::TextBright), p(E::Bar));
  t.menuBarHotkey = Style(p(E::Accent), p(E::Bar));
  t.menuBarSelected = Style(p(E::TextBright), p(E::TintAccent));
  t.menuBarSelectedHotkey = Style(p(E::Accent), p(E::TintAccent));
  t.statusBar = Style(p(E::TextMuted), p(E::ButtonFace));
  t.statusBarKey = Style(p(E::Accent), p(E::ButtonFace));
  t.statusBarSelected = Style(p(E::TextBright), p(E::TintAccent));
  t.statusBarSelectedKey = Style(p(E::Accent), p(E::TintAccent));
  t.statusBarDisabled = Style(p(E::TextGhost), p(E::ButtonFace));
  t.statusBarNotice = Style(p(E::Red), p(E::Bar));
  t.field = Style(p(E::TextBright), p(E::Screen));
  // Copied, so field has to be set first; focus doesn't change the colours of a field.
  t.fieldFocused = t.field;
  t.editorBackground = p(E::Paper);
  t.editorText = MixColor(p(E::TextBright), p(E::TextMuted), 0.25f);
  t.editorMnemonic = p(E::Cyan);
  t.editorNumber = p(E::Yellow);
  // Names the monitors that BuildModernPalette gives the Dark row. The two choices have to stay in
  // step if a monitor is added or given another palette.
  const bool darkPalette = monitor == Monitor::Vga || monitor == Monitor::Green;
  t.editorComment = darkPalette ? C(kDarkEditorComment) : p(E::TextFaint);
  t.editorLabel = p(E::Violet);
  t.editorLineNumber = p(E::TextGhost);
  t.editorCurrentLine = p(E::TextMuted);
  // Starts from the paper and goes 70% of the way to TextFaint, so ghost text stays weaker than
  // comments. With the Dark palette red is 13 + 81 x 0.7, about 70, against 111 for a comment.
  t.editorGhost = MixColor(p(E::Paper), p(E::TextFaint), 0.7f);
  t.errorColor = p(E::Red);
  t.warningColor = p(E::Yellow);
  // The same tint as the selection in a modern window, so accent, selection and t.window.selection
  // match.
  const vx::Color accentTint = MixColor(p(E::Paper), p(E::Accent), 0.2f);
  t.accent = Style(p(E::TextBright), accentTint);
  t.selection = Style(p(E::TextBright), accentTint);
  t.panel = Style(p(E::TextBright), p(E::PaperRaised));
  // Mixed from PaperRaised, the panel's own background, so the highlight reads as a tint of the
  // panel.
  t.panelHighlight = Style(p(E::TextBright), MixColor(p(E::PaperRaised), p(E::Accent), 0.2f));
  t.lineSpecTx = p(E::TextMuted);
  t.lineTx = p(E::TextBright);
  t.lineRx = p(E::Cyan);
  t.lineHostIn = p(E::Violet);
  t.good = p(E::Accent);
  t.bad = p(E::Red);
  t.warn = p(E::Yellow);
  t.timer = p(E::Yellow);
  // A stronger mix than the selection tints, 35% towards Red, with the text left bright to stay
  // readable on it.
  t.alert = Style(p(E::TextBright), MixColor(p(E::Paper), p(E::Red), 0.35f));
  t.failMark = t.alert;
  // Neutral like the unfocused selection but twice as strong, 16% against 8%, so it doesn't pass
  // for an accent selection.
  t.traceCursor = Style(p(E::TextBright), MixColor(p(E::Paper), p(E::TextBright), 0.16f));
  // Follows the slot order of the SetArt lists. The entries are ready colours, so they are
  // assigned directly instead of being converted from RGB.
  t.artColors = {p(E::Accent),    MixColor(p(E::Accent), p(E::Cyan), 0.5f),
                 p(E::Cyan),      p(E::Screen),
                 p(E::Screen),    p(E::Paper),
                 p(E::PaperRaised), p(E::Line),
                 p(E::LineStrong), softBright,
                 p(E::TextBright), p(E::TextMuted),
                 p(E::TextFaint), p(E::Accent),
                 p(E::Screen),    p(E::TextMuted),
                 p(E::TextBright)};
}

Theme MakeClassicTheme(Monitor monitor) {
  Theme theme;
  switch (monitor) {
    case Monitor::Amber:
      // The shades go in as dim, bright, dark. All three are plain integers, so swapped arguments
      // would compile unnoticed.
      BuildTubeTheme(theme, Monitor::Amber, 0xAA7000, 0xFFB000, 0x7A5000);
      break;
    case Monitor::Green:
      BuildTubeTheme(theme, Monitor::Green, 0x1F9E3A, 0x55FF66, 0x167030);
      break;
    case Monitor::Lcd:
      BuildLcdTheme(theme);
      break;
    // Takes Vga and any value without a case of its own, so the theme is always filled by some
    // builder.
    default:
      BuildVgaTheme(theme);
      break;
  }
  return theme;
}

Theme MakeLookTheme(Monitor monitor, Look look) {
  if (look != Look::Modern) return MakeClassicTheme(monitor);
  Theme theme;
  // The monitor still matters in the modern look, as it picks the palette. Vga and Green come out
  // with equal colours and differ only in the monitor field.
  BuildModernTheme(theme, monitor);
  return theme;
}

}  // namespace Vesk
