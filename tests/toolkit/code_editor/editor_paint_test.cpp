// The editor's painting, read from the painter's primitive recording on an
// offscreen painter: selection slivers and line-feed tails, brackets in the
// selection, the current-line band, the caret, the find bar's status, an
// editor too small for a text area. Also the token cache with its carried
// states, token colours and the contrast rule for text on highlights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"


namespace vx::ui {
namespace {

using render::PackColor;
using render::PrimitiveKind;
using render::PrimitiveRecord;
using testing::FocusHost;
using testing::MakeEditor;

// One paint of the editor (background, paint, overlay) into a recording.
struct Painted {
  render::PrimitiveRecorder recorder;

  std::vector<PrimitiveRecord> Rects(const Color& colour) const {
    std::vector<PrimitiveRecord> found;
    for (const PrimitiveRecord& r : recorder.Records()) {
      if (r.kind == PrimitiveKind::Rect && r.flags == 0 && r.color == PackColor(colour)) found.push_back(r);
    }
    return found;
  }
  // The drawn texts in order, with their colours.
  std::vector<std::pair<std::wstring, std::uint32_t>> Texts() const {
    std::vector<std::pair<std::wstring, std::uint32_t>> texts;
    for (const PrimitiveRecord& r : recorder.Records()) {
      if (r.kind != PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder.TextRuns()[r.aux];
      texts.push_back({recorder.TextBuffer().substr(run.first, run.count), r.color});
    }
    return texts;
  }
  bool HasText(const std::wstring& text) const {
    for (const auto& t : Texts()) {
      if (t.first == text) return true;
    }
    return false;
  }
};

void Paint(CodeEditor& editor, Painted& out) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(400, 240, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.SetCurrentRecorderForTesting(&out.recorder);
  editor.OnPaintBackground(renderer);
  editor.OnPaint(renderer);
  editor.OnPaintOverlay(renderer);
  renderer.SetCurrentRecorderForTesting(nullptr);
  renderer.EndFrame(nullptr, nullptr);
}

void ExpectRect(const PrimitiveRecord& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.geometry[0], x);
  EXPECT_FLOAT_EQ(r.geometry[1], y);
  EXPECT_FLOAT_EQ(r.geometry[2], w);
  EXPECT_FLOAT_EQ(r.geometry[3], h);
}

// vi's Visual mode at `index`: it selects the cell under the cursor, with
// the anchor on it.
void StartVisual(CodeEditor& editor, std::uint64_t index) {
  editor.SetViMode(true);
  editor.SetSelection(index, index);
  editor.HandleViInput('v');
  ASSERT_EQ(editor.anchor, editor.cursor);
}

TEST(EditorPaint, SelectionSliverAndLineFeedTail) {
  auto editor = MakeEditor(L"ab\ncd");
  editor->SetSelection(0, 3);  // takes the line feed, ends at the start of row 1
  Painted painted;
  Paint(*editor, painted);
  const float cell = editor->charWidth;
  const float row = editor->lineHeight;
  ASSERT_GT(cell, 0.0f);
  std::vector<PrimitiveRecord> fills = painted.Rects(CurrentTheme().EditorSelectionInactive);
  ASSERT_EQ(fills.size(), 2u);
  ExpectRect(fills[0], 0, 0, 2.6f * cell, row);
  ExpectRect(fills[1], 0, row, 1, row);
  ASSERT_NO_FATAL_FAILURE(StartVisual(*editor, 1));
  Painted visual;
  Paint(*editor, visual);
  fills = visual.Rects(CurrentTheme().EditorSelectionInactive);
  ASSERT_EQ(fills.size(), 1u);
  ExpectRect(fills[0], cell, 0, cell, row);
  // A selection on the second row alone leaves the first row bare.
  editor->SetViMode(false);
  editor->SetSelection(4, 5);
  Painted below;
  Paint(*editor, below);
  fills = below.Rects(CurrentTheme().EditorSelectionInactive);
  ASSERT_EQ(fills.size(), 1u);
  ExpectRect(fills[0], cell, row, cell, row);
}

TEST(EditorPaint, CurrentLineBandVanishesWithASelection) {
  auto editor = MakeEditor(L"ab\ncd");
  editor->SetSelection(4, 4);
  Painted plain;
  Paint(*editor, plain);
  std::vector<PrimitiveRecord> band = plain.Rects(CurrentTheme().EditorLineHighlight);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_FLOAT_EQ(band[0].geometry[1], editor->lineHeight);
  editor->SetSelection(3, 4);
  Painted selected;
  Paint(*editor, selected);
  EXPECT_TRUE(selected.Rects(CurrentTheme().EditorLineHighlight).empty());
  // vi's Visual mode, though its anchor is on the cursor, is a selection.
  ASSERT_NO_FATAL_FAILURE(StartVisual(*editor, 4));
  Painted visual;
  Paint(*editor, visual);
  EXPECT_TRUE(visual.Rects(CurrentTheme().EditorLineHighlight).empty());
}

TEST(EditorPaint, BracketsInsideTheSelectionTakeTheSelectionTextColour) {
  auto editor = MakeEditor(L"[a] []");
  editor->SetBracketPairs(L"[", L"]");
  const Theme& theme = CurrentTheme();
  editor->SetTokenizer([](std::wstring_view line, unsigned int state, std::vector<TokenRun>& runs) {
    runs.push_back({.start = 0, .length = line.size(), .kind = 1});
    return state;
  });
  // A bracket pair outside the selection is filled.
  editor->SetSelection(5, 5);
  Painted outside;
  Paint(*editor, outside);
  EXPECT_EQ(outside.Rects(theme.EditorMarker).size(), 2u);
  // The fills move with the view.
  const float cell = editor->charWidth;
  editor->scrollX = cell;
  Painted scrolled;
  Paint(*editor, scrolled);
  std::vector<PrimitiveRecord> fills = scrolled.Rects(theme.EditorMarker);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_FLOAT_EQ(std::min(fills[0].geometry[0], fills[1].geometry[0]), 3 * cell);
  editor->scrollX = 0;
  // Inside it, neither is filled and every piece is drawn in the selection's
  // text colour, not the token's.
  editor->SetSelection(0, 3);
  ASSERT_EQ(editor->bracketAt, 2);
  Painted inside;
  Paint(*editor, inside);
  EXPECT_TRUE(inside.Rects(theme.EditorMarker).empty());
  std::vector<std::pair<std::wstring, std::uint32_t>> texts = inside.Texts();
  std::vector<std::pair<std::wstring, std::uint32_t>> expected = {
      {L"[", PackColor(theme.TextOnSelection)},
      {L"a", PackColor(theme.TextOnSelection)},
      {L"]", PackColor(theme.TextOnSelection)},
      {L" []", PackColor(theme.Syntax1)}};
  EXPECT_EQ(texts, expected);
}

TEST(EditorPaint, RowPiecesAndTheirColoursOnHighlights) {
  // A dark selection on black, where both text colours read equally well
  // (the choice goes to the selection's own), and a white bracket fill on
  // which neither does (black text, judged on the fill, not the background).
  const Theme saved = CurrentTheme();
  Theme t = saved;
  const Color black{0, 0, 0, 1};
  t.EditorBackground = black;
  t.EditorSelection = t.EditorSelectionInactive = {0, 0, 0.2f, 1};
  t.EditorMarker = {1, 1, 1, 1};
  t.Text = {1, 1, 1, 1};
  t.TextOnSelection = {1, 1, 1, 0.8f};
  SetTheme(t);
  struct Case {
    std::wstring text;
    std::uint64_t anchor, cursor;
    std::vector<std::pair<std::wstring, Color>> pieces;
  };
  const std::vector<Case> cases = {
      {L"[a]b", 4, 3, {{L"[", black}, {L"a", t.Text}, {L"]", black}, {L"b", t.TextOnSelection}}},
      {L"abcd", 1, 3, {{L"a", t.Text}, {L"bc", t.TextOnSelection}, {L"d", t.Text}}},
      {L"ax\ty", 1, 4, {{L"a", t.Text}, {L"x  y", t.TextOnSelection}}},  // the tab from column 2
  };
  for (const Case& c : cases) {
    auto editor = MakeEditor(c.text);
    editor->SetBracketPairs(L"[", L"]");
    editor->SetTabWidth(4);
    editor->SetSelection(c.anchor, c.cursor);
    Painted painted;
    Paint(*editor, painted);
    std::vector<std::pair<std::wstring, std::uint32_t>> expected;
    for (const auto& [piece, colour] : c.pieces) expected.push_back({piece, PackColor(colour)});
    EXPECT_EQ(painted.Texts(), expected) << c.anchor << "-" << c.cursor;
  }
  SetTheme(saved);
}

TEST(EditorPaint, TheCaretOnlyWithFocus) {
  auto editor = MakeEditor(L"ab");
  editor->SetSelection(1, 1);
  const Color text_colour = CurrentTheme().Text;
  Painted unfocused;
  Paint(*editor, unfocused);
  EXPECT_TRUE(unfocused.Rects(text_colour).empty());
  FocusHost host;
  editor->SetHeadlessHost(&host);
  ASSERT_TRUE(editor->Focus());
  Painted focused;
  Paint(*editor, focused);
  std::vector<PrimitiveRecord> caret = focused.Rects(text_colour);
  ASSERT_EQ(caret.size(), 1u);
  const float cell = editor->charWidth;
  ExpectRect(caret[0], cell, 0, std::max(0.12f * cell, 1.0f), editor->lineHeight);
  // In vi Normal mode the caret is a cell outline.
  editor->SetViMode(true);
  editor->SetSelection(1, 1);
  Painted normal;
  Paint(*editor, normal);
  EXPECT_TRUE(normal.Rects(text_colour).empty());
  int outlines = 0;
  for (const PrimitiveRecord& r : normal.recorder.Records()) {
    if (r.kind != PrimitiveKind::Rect || r.flags == 0 || r.color != PackColor(text_colour)) continue;
    ++outlines;
    ExpectRect(r, cell, 0, cell, editor->lineHeight);
  }
  EXPECT_EQ(outlines, 1);
  editor->SetViMode(false);
  // The focused selection colour is used with focus.
  editor->SetSelection(0, 1);
  Painted selected;
  Paint(*editor, selected);
  EXPECT_EQ(selected.Rects(CurrentTheme().EditorSelection).size(), 1u);
  editor->SetHeadlessHost(nullptr);
}

TEST(EditorPaint, FindBarStatus) {
  auto editor = MakeEditor(L"ab ab");
  editor->OpenFind(false);
  Painted empty;
  Paint(*editor, empty);
  EXPECT_TRUE(empty.HasText(L"Find"));
  EXPECT_FALSE(empty.HasText(L"No results"));
  editor->SetFindQuery(L"ab");
  editor->SetSelection(2, 2);
  editor->FindNext();
  Painted found;
  Paint(*editor, found);
  EXPECT_TRUE(found.HasText(L"2 of 2"));
  EXPECT_EQ(found.Rects(CurrentTheme().FindMatch).size(), 1u);
  EXPECT_EQ(found.Rects(CurrentTheme().FindMatchCurrent).size(), 1u);
  editor->SetFindQuery(L"zz");
  Painted none;
  Paint(*editor, none);
  EXPECT_TRUE(none.HasText(L"No results"));
  // Cells narrower than a DIP still show a match a DIP wide.
  editor->SetFindQuery(L"b");
  editor->fontSize = 1;
  Painted tiny;
  Paint(*editor, tiny);
  ASSERT_LT(editor->charWidth, 1.0f);
  std::vector<PrimitiveRecord> slim = tiny.Rects(CurrentTheme().FindMatch);
  ASSERT_EQ(slim.size() + tiny.Rects(CurrentTheme().FindMatchCurrent).size(), 2u);
  ASSERT_FALSE(slim.empty());
  EXPECT_FLOAT_EQ(slim[0].geometry[2], 1.0f);
}

TEST(EditorPaint, AMatchAcrossAWrapIsCutAtEachRowsEnd) {
  auto editor = MakeEditor(std::wstring(60, L'a'), 20);
  editor->SetWordWrap(true);
  Painted measure;
  Paint(*editor, measure);
  const std::uint64_t width = editor->displayRows[0].length;
  editor->SetFindQuery(std::wstring(width - 1, L'a'));  // the second match crosses the first row's end
  Painted painted;
  Paint(*editor, painted);
  const float cell = editor->charWidth;
  std::size_t fills = 0;
  for (const Color& colour : {CurrentTheme().FindMatch, CurrentTheme().FindMatchCurrent}) {
    for (const PrimitiveRecord& r : painted.Rects(colour)) {
      ++fills;
      const auto row = static_cast<std::size_t>(std::lround(r.geometry[1] / editor->lineHeight));
      EXPECT_LE(r.geometry[0] + r.geometry[2], static_cast<float>(editor->displayRows[row].length) * cell + 0.01f);
    }
  }
  EXPECT_GE(fills, 3u);
}

TEST(EditorPaint, TheFindBarsRowsStayAboveTheText) {
  // 16-DIP lines: 2.4 of them are fewer than the two field rows take.
  for (const bool replace : {false, true}) {
    auto editor = MakeEditor(L"ab\ncd");
    editor->OpenFind(replace);
    Painted painted;
    Paint(*editor, painted);
    const float textTop = editor->ViewportRect().y;
    int fields = 0;
    for (const PrimitiveRecord& r : painted.recorder.Records()) {
      if (r.color != PackColor(CurrentTheme().FieldBackground)) continue;
      ++fields;
      EXPECT_LE(r.geometry[1] + r.geometry[3], textTop) << "replace " << replace;
    }
    EXPECT_EQ(fields, replace ? 2 : 1);
    // A press on the lower row's field focuses it, on the upper one the query;
    // without the replace field the whole bar is the query's.
    const Rect bar = editor->FindBarRect(editor->Bounds());
    EXPECT_EQ(editor->CursorAt({100, bar.y + 6}, 0), 1u) << "the arrow";
    editor->OnPointerDown(testing::Pointer({100, bar.y + bar.height - 6}));
    EXPECT_EQ(editor->findFocusReplace, replace ? 1 : 0);
    editor->OnPointerDown(testing::Pointer({100, bar.y + 6}));
    EXPECT_EQ(editor->findFocusReplace, 0);
  }
}

TEST(EditorPaint, TooSmallForATextAreaPaintsOnlyTheBackground) {
  auto editor = MakeEditor(L"ab");
  editor->SetCompletionProvider([](std::wstring_view) { return std::vector<CompletionItem>{{L"abc", L"", 0}}; });
  editor->TriggerCompletion();
  editor->OpenFind(true);
  editor->Arrange({0, 0, 10, 200});  // narrower than the scroll bar
  Painted painted;
  Paint(*editor, painted);
  ASSERT_EQ(painted.recorder.Records().size(), 1u);
  EXPECT_EQ(painted.recorder.Records()[0].color, PackColor(CurrentTheme().EditorBackground));
}

TEST(EditorPaint, CompletionPopupListsItemsUnderTheWord) {
  auto editor = MakeEditor(L"lo");
  editor->SetSelection(2, 2);
  editor->SetCompletionProvider([](std::wstring_view) {
    return std::vector<CompletionItem>{{L"load", L"op", 1}, {L"loop", L"", 2}};
  });
  editor->TriggerCompletion();
  Painted painted;
  Paint(*editor, painted);
  EXPECT_TRUE(painted.HasText(L"load"));
  EXPECT_TRUE(painted.HasText(L"op"));
  const Rect popup = editor->completionPopupRect;
  EXPECT_FLOAT_EQ(popup.y, editor->lineHeight + 2);
  EXPECT_FLOAT_EQ(popup.height, 2 * (editor->lineHeight + 4) + 8);
  EXPECT_FLOAT_EQ(popup.width, 16 * editor->charWidth);
  EXPECT_EQ(editor->CursorAt({popup.x + 5, popup.y + 5}, 0), 1u) << "the arrow";
  // A press on the list's bottom margin does nothing, not even close it.
  EXPECT_TRUE(editor->OnPointerDown(testing::Pointer({popup.x + 5, popup.y + popup.height - 2})));
  EXPECT_TRUE(editor->completionOpen);
  EXPECT_EQ(editor->cursor, 2u);
  // A press on the second row accepts it.
  editor->OnPointerDown(testing::Pointer({popup.x + 5, popup.y + 4 + editor->lineHeight + 4 + 1}));
  EXPECT_EQ(editor->text, L"loop");
  // A press in the text closes the list. A closed list's place is forgotten:
  // until the reopened list is painted, nothing there belongs to it.
  editor->TriggerCompletion();
  ASSERT_TRUE(editor->completionOpen);
  EXPECT_EQ(editor->CursorAt({popup.x + 5, popup.y + 5}, 0), 3u) << "the I-beam";
  editor->OnPointerDown(testing::Pointer({1, 1}));
  EXPECT_FALSE(editor->completionOpen);
  // With a listener the editor draws no list, nor keeps the place of the
  // one it drew before.
  editor->TriggerCompletion();
  Painted drawn;
  Paint(*editor, drawn);
  ASSERT_TRUE(drawn.HasText(L"load"));
  editor->SetCompletionListener([](const std::vector<CompletionItem>&, int, bool) {});
  EXPECT_EQ(editor->CursorAt({popup.x + 5, popup.y + 5}, 0), 3u) << "the I-beam";
  editor->TriggerCompletion();
  Painted listened;
  Paint(*editor, listened);
  EXPECT_FALSE(listened.HasText(L"load"));
  // Without room under the line the list opens above it.
  auto low = MakeEditor(L"\n\nlo", 40, 3);
  low->SetSelection(4, 4);
  low->SetCompletionProvider([](std::wstring_view) {
    return std::vector<CompletionItem>{{L"load", L"", 1}, {L"loop", L"", 2}};
  });
  low->TriggerCompletion();
  Painted above;
  Paint(*low, above);
  EXPECT_FLOAT_EQ(low->completionPopupRect.y, 2 * low->lineHeight - low->completionPopupRect.height - 2);
}

TEST(EditorPaint, GutterMarkersAndUnderlines) {
  auto editor = MakeEditor(L"a\nb\nc");
  editor->SetShowLineNumbers(true);
  editor->SetSelection(3, 3);
  editor->SetMarkedLines({3});
  editor->SetLineAnnotations({{.line = 1, .column = 1, .length = 1, .severity = kAnnotationError, .message = L"x"}});
  const Theme& theme = CurrentTheme();
  Painted painted;
  Paint(*editor, painted);
  const std::vector<std::pair<std::wstring, std::uint32_t>> expected = {
      {L"1", PackColor(theme.LineNumber)}, {L"2", PackColor(theme.LineNumberCurrent)},
      {L"3", PackColor(theme.LineNumber)}, {L"a", PackColor(theme.Text)},
      {L"b", PackColor(theme.Text)},       {L"c", PackColor(theme.Accent)}};
  EXPECT_EQ(painted.Texts(), expected);
  const float gutter = editor->GutterWidth();
  // Numbers stand right-aligned a cell and a half short of the separator,
  // clipped to the gutter.
  for (const PrimitiveRecord& r : painted.recorder.Records()) {
    if (r.kind != PrimitiveKind::Text || r.geometry[0] != 0) continue;
    const render::TextRunRecord& run = painted.recorder.TextRuns()[r.aux];
    EXPECT_EQ((run.flags >> 3) & 3, 2);
    EXPECT_FLOAT_EQ(r.geometry[2], gutter - 1.5f * editor->charWidth);
    const Rect clip = painted.recorder.ClipRects()[r.clip_id];
    EXPECT_FLOAT_EQ(clip.x + clip.width, gutter);
  }
  std::vector<PrimitiveRecord> marked = painted.Rects(theme.EditorMarkedLine);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_FLOAT_EQ(marked[0].geometry[0], gutter);
  EXPECT_FLOAT_EQ(marked[0].geometry[1], 2 * editor->lineHeight);
  std::size_t dots = 0;
  std::size_t dashes = 0;
  for (const PrimitiveRecord& r : painted.recorder.Records()) {
    if (r.color != PackColor(theme.Error)) continue;
    if (r.kind == PrimitiveKind::Circle) ++dots;
    if (r.kind == PrimitiveKind::Line) {
      ++dashes;
      EXPECT_FLOAT_EQ(r.geometry[1], editor->lineHeight - 2);  // two DIPs above the row's bottom
    }
  }
  EXPECT_EQ(dots, 1u);
  EXPECT_GT(dashes, 0u);
  std::vector<PrimitiveRecord> gutter_fill = painted.Rects(MixColor(theme.EditorBackground, theme.Surface, 0.35f));
  ASSERT_EQ(gutter_fill.size(), 1u);
  ExpectRect(gutter_fill[0], 0, 0, gutter, editor->ViewportRect().height);
  // The current-line marker (which also moves the cursor to its line) fills
  // its row but leaves its text alone; a marked line's text is in the accent
  // colour whatever its token kind.
  editor->SetCurrentLine(1);
  editor->SetTokenizer([](std::wstring_view line, unsigned int state, std::vector<TokenRun>& runs) {
    runs.push_back({.start = 0, .length = line.size(), .kind = 1});
    return state;
  });
  Painted tokens;
  Paint(*editor, tokens);
  EXPECT_EQ(tokens.Rects(theme.EditorMarkedLine).size(), 2u);
  const std::vector<std::pair<std::wstring, std::uint32_t>> coloured = {
      {L"1", PackColor(theme.LineNumberCurrent)}, {L"2", PackColor(theme.LineNumber)},
      {L"3", PackColor(theme.LineNumber)},        {L"a", PackColor(theme.Syntax1)},
      {L"b", PackColor(theme.Syntax1)},    {L"c", PackColor(theme.Accent)}};
  EXPECT_EQ(tokens.Texts(), coloured);
}

TEST(EditorPaint, AnnotationDotsTakeTheirSeverityColour) {
  auto editor = MakeEditor(L"abcd\nb");
  editor->SetShowLineNumbers(true);
  editor->SetFontSize(8);  // cells narrow enough for the smallest dot
  editor->SetLineAnnotations({{.line = 1, .column = 2, .length = 3, .severity = kAnnotationWarning, .message = L"w"},
                              {.line = 2, .column = 1, .length = 0, .severity = 2, .message = L"i"},
                              {.line = 0, .column = 1, .length = 1, .severity = kAnnotationError, .message = L"e"}});
  const Theme& theme = CurrentTheme();
  Painted painted;
  Paint(*editor, painted);
  for (const Color& colour : {theme.Warning, theme.TextSecondary, theme.Error}) {  // line 0 shows on line 1
    std::size_t dots = 0;
    for (const PrimitiveRecord& r : painted.recorder.Records()) {
      if (r.kind == PrimitiveKind::Circle && r.color == PackColor(colour)) ++dots;
    }
    EXPECT_EQ(dots, 1u) << PackColor(colour);
  }
  const float cell = editor->charWidth;
  ASSERT_LT(0.28f * cell, 2.0f);
  // Dashed underlines 1.5 DIPs wide: the warning's over its three units, the
  // information's of length 0 over one cell.
  const float text_x = editor->ViewportRect().x;
  for (const auto& [colour, from, to] : {std::tuple{theme.Warning, 1.0f, 4.0f}, std::tuple{theme.TextSecondary, 0.0f, 1.0f}}) {
    float left = 1e9f;
    float right = -1e9f;
    for (const PrimitiveRecord& r : painted.recorder.Records()) {
      if (r.color != PackColor(colour)) continue;
      if (r.kind == PrimitiveKind::Circle) {
        EXPECT_FLOAT_EQ(r.param, 2.0f);
      }
      if (r.kind != PrimitiveKind::Line) continue;
      EXPECT_FLOAT_EQ(r.param, 1.5f);
      left = std::min(left, r.geometry[0] - text_x);
      right = std::max(right, r.geometry[2] - text_x);
    }
    EXPECT_FLOAT_EQ(left, from * cell) << PackColor(colour);
    EXPECT_GT(right, (to - 1) * cell) << PackColor(colour);
    EXPECT_LE(right, to * cell) << PackColor(colour);
  }
}

TEST(EditorPaint, RowsFromTheScrollBandAndGutterNumbers) {
  std::wstring lines;
  for (int i = 0; i < 40; ++i) lines += L"r" + std::to_wstring(i) + L"\n";
  auto editor = MakeEditor(lines, 40, 10, 10, 20);
  editor->SetShowLineNumbers(true);
  Painted measure;
  Paint(*editor, measure);
  editor->scrollY = 5 * editor->lineHeight;
  editor->SyncScrollBars();
  editor->SetSelection(21, 21);  // on "r6", the seventh line
  Painted painted;
  Paint(*editor, painted);
  std::vector<std::wstring> rows;
  for (const auto& [text, colour] : painted.Texts()) {
    if (text[0] == L'r') rows.push_back(text);
  }
  const auto visible = static_cast<std::size_t>(std::floor(editor->ViewportRect().height / editor->lineHeight));
  ASSERT_EQ(rows.size(), visible + 2);  // the partly shown rows below too
  EXPECT_EQ(rows.front(), L"r5");
  // The current-line band reaches under the line number, from the left edge.
  std::vector<PrimitiveRecord> band = painted.Rects(CurrentTheme().EditorLineHighlight);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_FLOAT_EQ(band[0].geometry[0], 10);
  std::size_t separators = 0;
  for (const PrimitiveRecord& r : painted.recorder.Records()) {
    if (r.kind == PrimitiveKind::Line && r.color == PackColor(CurrentTheme().Separator)) ++separators;
  }
  EXPECT_EQ(separators, 1u);  // between the gutter and the text
  editor->SetHighlightCurrentLine(false);
  // An empty coloured range fills nothing.
  DiagnosticRange empty_range;
  empty_range.start = 21;
  empty_range.length = 0;
  empty_range.colour = {0.1f, 0.9f, 0.2f, 1};
  DiagnosticRange shown = empty_range;
  shown.length = 2;
  shown.colour = {0.9f, 0.1f, 0.8f, 1};
  DiagnosticRange to_end = empty_range;  // a length past the text reaches its end
  to_end.length = std::numeric_limits<std::uint64_t>::max();
  to_end.colour = {0.2f, 0.3f, 0.9f, 1};
  editor->SetDiagnostics({empty_range, shown, to_end});
  Painted unbanded;
  Paint(*editor, unbanded);
  EXPECT_TRUE(unbanded.Rects(CurrentTheme().EditorLineHighlight).empty());
  EXPECT_TRUE(unbanded.Rects(empty_range.colour).empty());
  EXPECT_EQ(unbanded.Rects(shown.colour).size(), 1u);  // a range in its own colour
  EXPECT_EQ(unbanded.Rects(to_end.colour).size(), rows.size() - 2);  // every row from line 7 on
  // A wrapped line is numbered once.
  auto wrapped = MakeEditor(std::wstring(100, L'a'), 20);
  wrapped->SetShowLineNumbers(true);
  wrapped->SetWordWrap(true);
  Painted wrapped_paint;
  Paint(*wrapped, wrapped_paint);
  ASSERT_GT(wrapped->displayRows.size(), 1u);
  std::size_t numbers = 0;
  for (const auto& [text, colour] : wrapped_paint.Texts()) {
    if (text == L"1") ++numbers;
  }
  EXPECT_EQ(numbers, 1u);
  EXPECT_FALSE(wrapped_paint.HasText(L"2"));
  // An indentation of eight columns with tab stops of four has one guide,
  // at column 4, on the line's first row only.
  auto indented = MakeEditor(std::wstring(8, L' ') + std::wstring(100, L'x'), 20);
  indented->SetTabWidth(4);
  indented->SetWordWrap(true);
  Painted guided;
  Paint(*indented, guided);
  ASSERT_GT(indented->displayRows.size(), 1u);
  std::size_t guides = 0;
  for (const PrimitiveRecord& r : guided.recorder.Records()) {
    if (r.kind == PrimitiveKind::Line && r.color == PackColor(CurrentTheme().EditorGuide)) ++guides;
  }
  EXPECT_EQ(guides, 1u);
}

TEST(EditorPaint, TextStopsAtTheViewportsRightEdge) {
  // Runs come in the tokenizer's order: once one starts right of the text
  // area, the rest of the row is skipped, also runs further left.
  auto editor = MakeEditor(std::wstring(50, L'x') + L" tail", 40);
  editor->SetTokenizer([](std::wstring_view, unsigned int state, std::vector<TokenRun>& runs) {
    runs.push_back({.start = 51, .length = 4, .kind = 2});
    runs.push_back({.start = 0, .length = 4, .kind = 1});
    return state;
  });
  Painted painted;
  Paint(*editor, painted);
  EXPECT_TRUE(painted.Texts().empty());
}

TEST(EditorPaint, RunsAreCutToTheirLine) {
  // A run to the end of the line, and a run starting past it, on lines that
  // do not start the text.
  constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::vector<TokenRun> runs;
    std::vector<std::wstring> texts;
  };
  const std::vector<Case> cases = {
      {{{.start = 2, .length = kFar, .kind = 1}}, {L"cdef"}},
      {{{.start = kFar, .length = 5, .kind = 1}, {.start = 0, .length = 2, .kind = 2}}, {L"x", L"ab"}},
  };
  for (const Case& c : cases) {
    auto editor = MakeEditor(L"x\nabcdef");
    editor->SetTokenizer([&](std::wstring_view, unsigned int state, std::vector<TokenRun>& runs) {
      runs = c.runs;
      return state;
    });
    Painted painted;
    Paint(*editor, painted);
    std::vector<std::wstring> texts;
    for (const auto& t : painted.Texts()) texts.push_back(t.first);
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(EditorPaint, MagnifierWhileAHandleIsDragged) {
  auto editor = MakeEditor(L"x\n\tmov a, b ; a long comment\ny");
  editor->SetSelection(4, 4);
  // Fourteen units on each side of the cursor, tabs expanded.
  const std::wstring loupe = L"    mov a, b ; a lo";
  Painted idle;
  Paint(*editor, idle);
  EXPECT_FALSE(idle.HasText(loupe));
  EXPECT_TRUE(idle.Rects(CurrentTheme().Accent).empty());
  editor->dragHandle = 2;
  Painted dragged;
  Paint(*editor, dragged);
  EXPECT_TRUE(dragged.HasText(loupe));
  EXPECT_EQ(dragged.Rects(CurrentTheme().Accent).size(), 1u);
}

TEST(EditorPaint, SelectionHandlesOnATouchSizedTheme) {
  const Theme saved = CurrentTheme();
  Theme touch = saved;
  touch.SmallControlSize = 40;
  SetTheme(touch);
  std::wstring text;
  for (int line = 0; line < 30; ++line) text += L"abcd\n";
  auto editor = MakeEditor(text);
  const float radius = UiScale() * 40 * 0.18f;
  auto handles = [&](const Painted& painted) {
    std::vector<PrimitiveRecord> found;
    for (const PrimitiveRecord& r : painted.recorder.Records()) {
      if (r.kind == PrimitiveKind::Circle && r.color == PackColor(touch.Accent)) found.push_back(r);
    }
    return found;
  };
  editor->SetSelection(1, 7);
  Painted both;
  Paint(*editor, both);
  std::vector<PrimitiveRecord> dots = handles(both);
  ASSERT_EQ(dots.size(), 2u);
  for (std::uint32_t h = 1; h <= 2; ++h) {
    Rect square = editor->SelectionHandleRect(h);
    ExpectRect(dots[h - 1], square.x + square.width / 2 - radius, square.y + square.height / 2 - radius,
               2 * radius, 2 * radius);
  }
  // The end lies rows below the view: only the start's handle is drawn.
  editor->SetSelection(25 * 5, 1);
  Painted start_only;
  Paint(*editor, start_only);
  dots = handles(start_only);
  ASSERT_EQ(dots.size(), 1u);
  const Rect start = editor->SelectionHandleRect(1);
  EXPECT_FLOAT_EQ(dots[0].geometry[1] + radius, start.y + start.height / 2);
  SetTheme(saved);
}

TEST(EditorTokens, StatesAreCarriedAndEachLineTokenizedOnce) {
  auto editor = MakeEditor(L"a\nb\nc\nd\ne");
  std::vector<std::pair<std::wstring, unsigned int>> calls;
  editor->SetTokenizer([&](std::wstring_view line, unsigned int state, std::vector<TokenRun>& runs) {
    EXPECT_TRUE(runs.empty());
    calls.push_back({std::wstring(line), state});
    runs.push_back({.start = 0, .length = 1, .kind = static_cast<std::uint8_t>(state)});
    return state + 10;
  });
  const std::vector<TokenRun>& runs = editor->TokensForLine(3);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, 30);
  const std::vector<std::pair<std::wstring, unsigned int>> first = {{L"a", 0}, {L"b", 10}, {L"c", 20}, {L"d", 30}};
  EXPECT_EQ(calls, first);
  calls.clear();
  editor->TokensForLine(3);
  EXPECT_TRUE(calls.empty());
  // The next line costs one carrying call and its own.
  editor->TokensForLine(4);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.front(), std::make_pair(std::wstring(L"d"), 30u));  // from the known state of line 4
  calls.clear();
  editor->TokensForLine(1);
  EXPECT_EQ(calls, (std::vector<std::pair<std::wstring, unsigned int>>{{L"b", 10}}));
  // An edit makes every carried state unknown.
  calls.clear();
  editor->SetSelection(0, 0);
  editor->InsertText(L"x", UndoCoalesce::kNewStep);
  editor->TokensForLine(1);
  EXPECT_EQ(calls, (std::vector<std::pair<std::wstring, unsigned int>>{{L"xa", 0}, {L"b", 10}}));
}

TEST(EditorPaint, MeasuredMetricsReplaceStaleOnes) {
  auto measured = MakeEditor(L"x");
  Painted first;
  Paint(*measured, first);
  const float cell = measured->charWidth;
  const float row = measured->lineHeight;
  // A cell width off by a tenth is measured again.
  auto editor = MakeEditor(std::wstring(100, L'a') + std::wstring(100, L'\n'));
  editor->charWidth = cell + 0.1f;
  editor->lineHeight = row;
  Painted close;
  Paint(*editor, close);
  EXPECT_FLOAT_EQ(editor->charWidth, cell);
  // Far-off metrics: the wrapped rows and the scroll range follow the new ones.
  editor->SetWordWrap(true);
  editor->charWidth = 1000;
  editor->lineHeight = 1;
  editor->EnsureDisplayRows();
  editor->SyncScrollBars();
  const std::size_t stale_rows = editor->displayRows.size();
  const float stale_range = editor->verticalBar->MaxValue();
  Painted fresh;
  Paint(*editor, fresh);
  EXPECT_FLOAT_EQ(editor->charWidth, cell);
  EXPECT_LT(editor->displayRows.size(), stale_rows);  // one character a row no longer
  EXPECT_GT(editor->verticalBar->MaxValue(), stale_range);
}

TEST(EditorTokens, KindsToColours) {
  const Theme& t = CurrentTheme();
  const std::vector<std::pair<std::uint8_t, Color>> cases = {
      {0, t.Text},     {1, t.Syntax1}, {2, t.Syntax2}, {3, t.Syntax3}, {4, t.Syntax4},  {5, t.Syntax5},
      {6, t.Syntax5},  {7, t.Syntax6}, {8, t.Syntax7}, {9, t.Syntax7}, {10, t.Syntax8}, {11, t.Text},
      {255, t.Text}};
  for (const auto& [kind, colour] : cases) EXPECT_EQ(PackColor(TokenColor(t, kind)), PackColor(colour)) << int(kind);
}

TEST(EditorColours, LuminanceAndReadableText) {
  const Color black{0, 0, 0, 1};
  const Color white{1, 1, 1, 1};
  EXPECT_FLOAT_EQ(RelativeLuminance(white), 1.0f);
  EXPECT_FLOAT_EQ(RelativeLuminance(black), 0.0f);
  EXPECT_NEAR(RelativeLuminance({1, 0, 0, 0}), 0.2126f, 1e-6);
  EXPECT_NEAR(ContrastRatio(white, black), 21.0f, 1e-4);
  struct Case {
    Color background, first, second, expected;
  };
  const Color grey_light{0.5f, 0.5f, 0.5f, 1};  // L about 0.214
  const Color grey_dark{0.4f, 0.4f, 0.4f, 1};   // L about 0.133
  const Color pale{0.6f, 0.6f, 0.6f, 1};
  const std::vector<Case> cases = {
      {black, white, grey_dark, white},          // plenty of contrast
      {black, grey_dark, white, white},          // the higher one wins
      {grey_light, pale, grey_dark, black},      // both fail on a light grey
      {grey_dark, pale, grey_light, white},      // both fail on a dark grey
      {black, grey_dark, black, white},          // about 3.7:1 is not enough
      {black, white, white, white},              // ties go to the first
  };
  for (const Case& c : cases) {
    Color got = CodeEditor::ReadableTextColor(c.background, c.first, c.second);
    EXPECT_EQ(PackColor(got), PackColor(c.expected));
  }
  // A grey just above 4.5:1 on black is kept.
  const Color just{0.463f, 0.463f, 0.463f, 1};
  ASSERT_GE(ContrastRatio(just, black), 4.5f);
  EXPECT_EQ(PackColor(CodeEditor::ReadableTextColor(black, just, black)), PackColor(just));
  EXPECT_EQ(PackColor(CodeEditor::HigherContrastColor(grey_light, pale, grey_dark)), PackColor(grey_dark));
  const Color faint_white{1, 1, 1, 0.5f};  // the same contrast: a tie goes to the first
  EXPECT_EQ(PackColor(CodeEditor::HigherContrastColor(black, white, faint_white)), PackColor(white));
}

TEST(EditorColours, ExpandTabsCountsFromTheStartColumn) {
  EXPECT_EQ(CodeEditor::ExpandTabs(L"a\tb", 4, 0), L"a   b");
  EXPECT_EQ(CodeEditor::ExpandTabs(L"\tb", 4, 3), L" b");
  EXPECT_EQ(CodeEditor::ExpandTabs(L"\t", 8, 8), std::wstring(8, L' '));
  EXPECT_EQ(CodeEditor::ExpandTabs(L"\tb", 1, 0), L" b");
}

}  // namespace
}  // namespace vx::ui
