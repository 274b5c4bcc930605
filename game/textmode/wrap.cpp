// First-fit and balanced word wrap, and the self-check of the balanced wrap.
#include "game/textmode/wrap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/textmode/text.h"

namespace Vesk {
namespace {

constexpr char32_t kSpace = U' ';
constexpr double kUnreachable = 1e300;
constexpr double kLoneLastWordCost = 1e12;
constexpr double kTypographicPenalty = 100.0;
// Above this many (rows + 1) x (words + 1) entries the balanced wrap falls back
// to the first-fit rows rather than allocate without bound.
constexpr std::size_t kMaxBalanceTableEntries = 4'194'304;

std::size_t EffectiveWidth(std::int32_t width) { return static_cast<std::size_t>(std::max(width, 1)); }

// Code points [from, from + count) of the text `head` followed by `tail`.
std::u32string SliceOfTwo(std::u32string_view head, std::u32string_view tail, std::size_t from, std::size_t count) {
  std::u32string out;
  out.reserve(count);
  if (from < head.size()) {
    const std::size_t taken = std::min(count, head.size() - from);
    out.append(head.substr(from, taken));
    from = 0;
    count -= taken;
  } else {
    from -= head.size();
  }
  out.append(tail.substr(from, count));
  return out;
}

// First-fit rows of one line, in code points, in one pass over the line.
// Each word joins the current row, after its gap (or, on the first row,
// after the indent), when the result fits; otherwise it starts the next row,
// cut into rows of w code points when it is wider than w.
std::vector<std::u32string> FirstFitLine(std::u32string_view line, std::size_t w) {
  std::vector<std::u32string> rows;
  std::u32string current;
  bool firstWord = true;
  std::size_t pos = 0;
  while (true) {
    const std::size_t gapStart = pos;
    while (pos < line.size() && line[pos] == kSpace) ++pos;
    if (pos == line.size()) break;
    const std::size_t wordStart = pos;
    while (pos < line.size() && line[pos] != kSpace) ++pos;
    const std::u32string_view gap = line.substr(gapStart, wordStart - gapStart);
    const std::u32string_view word = line.substr(wordStart, pos - wordStart);

    // The gap goes before the word after a word on the same row, and as the
    // indent before the line's first word.
    const std::u32string_view before = !current.empty() || firstWord ? gap : std::u32string_view();
    firstWord = false;
    if (current.size() + before.size() + word.size() <= w) {
      current += before;
      current += word;
      continue;
    }
    // The word starts a row: after the full row, alone; on an empty row,
    // after what goes before it. That text is cut straight from the line
    // into rows of w code points; the rest stays the current row.
    const std::u32string_view head = current.empty() ? before : std::u32string_view();
    if (!current.empty()) rows.push_back(std::move(current));
    const std::size_t length = head.size() + word.size();
    std::size_t cut = 0;
    for (; length - cut > w; cut += w) rows.push_back(SliceOfTwo(head, word, cut, w));
    current = SliceOfTwo(head, word, cut, length - cut);
  }
  rows.push_back(std::move(current));
  return rows;
}

std::vector<std::string> ToUtf8Rows(const std::vector<std::u32string>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(Utf32ToUtf8(row));
  return out;
}

// The U+0020-separated words of text (empty runs skipped).
std::vector<std::u32string> WordsOf(std::u32string_view text) {
  std::vector<std::u32string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == kSpace) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != kSpace) ++pos;
    if (pos > start) words.emplace_back(text.substr(start, pos - start));
  }
  return words;
}

// The words of a layout: its rows, each followed by one space, concatenated.
std::vector<std::u32string> LayoutWords(const std::vector<std::string>& rows) {
  std::u32string joined;
  for (const auto& row : rows) {
    joined += Utf8ToUtf32(row);
    joined += kSpace;
  }
  return WordsOf(joined);
}

bool AnyWordWiderThan(const LineWords& words, std::size_t w) {
  for (std::size_t k = 0; k < words.words.size(); ++k) {
    if (JoinWords(words, k, k + 1).size() > w) return true;
  }
  return false;
}

bool StartsWithDigit(const std::u32string& word) { return !word.empty() && word[0] >= U'0' && word[0] <= U'9'; }

}  // namespace

std::vector<std::u32string> SplitLines(std::string_view text) {
  const std::u32string decoded = Utf8ToUtf32(text);
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = decoded.find(U'\n', start);
    if (end == std::u32string::npos) {
      lines.push_back(decoded.substr(start));
      return lines;
    }
    lines.push_back(decoded.substr(start, end - start));
    start = end + 1;
  }
}

LineWords SplitWords(std::u32string_view line) {
  LineWords out;
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == kSpace) ++pos;
  out.indent = line.substr(0, pos);
  while (pos < line.size()) {
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != kSpace) ++pos;
    out.words.emplace_back(line.substr(start, pos - start));
    const std::size_t gapStart = pos;
    while (pos < line.size() && line[pos] == kSpace) ++pos;
    if (pos < line.size()) out.gaps.emplace_back(line.substr(gapStart, pos - gapStart));
  }
  return out;
}

std::u32string JoinWords(const LineWords& line, std::size_t first, std::size_t last) {
  std::u32string out;
  if (first >= last) return out;
  if (first == 0) out = line.indent;
  out += line.words[first];
  for (std::size_t k = first + 1; k < last; ++k) {
    out += line.gaps[k - 1];
    out += line.words[k];
  }
  return out;
}

std::vector<std::string> WrapFirstFit(std::u32string_view line, std::int32_t width) {
  return ToUtf8Rows(FirstFitLine(line, EffectiveWidth(width)));
}

std::vector<std::string> WrapParagraph(std::string_view text, std::int32_t width) {
  const std::size_t w = EffectiveWidth(width);
  std::vector<std::string> rows;
  for (const auto& line : SplitLines(text)) {
    for (const auto& row : FirstFitLine(line, w)) rows.push_back(Utf32ToUtf8(row));
  }
  return rows;
}

std::vector<std::string> WrapBalanced(std::u32string_view line, std::int32_t width) {
  const std::size_t w = EffectiveWidth(width);
  const std::vector<std::u32string> firstFit = FirstFitLine(line, w);
  const LineWords words = SplitWords(line);
  const std::size_t R = firstFit.size();
  const std::size_t W = words.words.size();
  if (R <= 1 || W < 3 || AnyWordWiderThan(words, w) || (R + 1) * (W + 1) > kMaxBalanceTableEntries) {
    return ToUtf8Rows(firstFit);
  }

  // P[k]: code points of words 0..k-1 with the gap after each.
  std::vector<std::size_t> P(W + 1, 0);
  for (std::size_t k = 0; k < W; ++k) P[k + 1] = P[k] + words.words[k].size() + (k < W - 1 ? words.gaps[k].size() : 0);
  auto rowLength = [&](std::size_t i, std::size_t j) {
    return P[j] - P[i] - (j < W ? words.gaps[j - 1].size() : 0) + (i == 0 ? words.indent.size() : 0);
  };

  // A row ending before word j pays the typographic penalty when word j
  // starts with a digit or the row ends on "of" (never the last row).
  std::vector<double> penalty(W + 1, 0.0);
  for (std::size_t j = 1; j < W; ++j) {
    if (StartsWithDigit(words.words[j]) || words.words[j - 1] == U"of") penalty[j] = kTypographicPenalty;
  }

  // C[r] depends only on C[r - 1], so two cost rows suffice; the back
  // pointers keep every row for the walk back.
  const std::size_t stride = W + 1;
  std::vector<double> previous(stride, kUnreachable);
  std::vector<double> current(stride, kUnreachable);
  std::vector<std::uint32_t> back((R + 1) * stride, 0);
  previous[0] = 0;
  // The lowest and highest reachable ends of the previous row: a row starts
  // at one of them, so only rows from those starts are tried.
  std::size_t reachLow = 0;
  std::size_t reachHigh = 0;
  for (std::size_t r = 1; r <= R; ++r) {
    std::fill(current.begin(), current.end(), kUnreachable);
    std::size_t nextLow = stride;
    std::size_t nextHigh = 0;
    // Row r ends after at least r words and leaves at least one word for
    // each of the R - r rows after it; no other end lies on a path to the
    // last row, so the others stay unreachable. Once a row from the highest
    // start no longer fits, rows that end later fit from no start.
    for (std::size_t j = std::max(r, reachLow + 1); j <= W - (R - r); ++j) {
      if (rowLength(std::min(reachHigh, j - 1), j) > w) break;
      for (std::size_t i = std::min(reachHigh + 1, j); i-- > reachLow;) {
        const std::size_t length = rowLength(i, j);
        if (length > w) break;  // rows that start earlier are longer still
        const double before = previous[i];
        if (before >= kUnreachable) continue;
        double rowCost;
        if (r == R && j == W) {
          rowCost = j - i == 1 ? kLoneLastWordCost : 0.0;
        } else {
          const double free = static_cast<double>(w - length);
          rowCost = free * free;
        }
        if (j < W) rowCost += penalty[j];
        // An equal cost keeps the earlier, later-starting row.
        if (before + rowCost < current[j]) {
          current[j] = before + rowCost;
          back[r * stride + j] = static_cast<std::uint32_t>(i);
        }
      }
      if (current[j] < kUnreachable) {
        nextLow = std::min(nextLow, j);
        nextHigh = j;
      }
    }
    if (nextLow > nextHigh) return ToUtf8Rows(firstFit);  // no row r fits, so neither does the last
    reachLow = nextLow;
    reachHigh = nextHigh;
    std::swap(previous, current);
  }
  if (previous[W] >= kUnreachable) return ToUtf8Rows(firstFit);

  std::vector<std::string> rows(R);
  std::size_t j = W;
  for (std::size_t r = R; r >= 1; --r) {
    const std::size_t i = back[r * stride + j];
    rows[r - 1] = Utf32ToUtf8(JoinWords(words, i, j));
    j = i;
  }
  return rows;
}

std::vector<std::string> WrapLines(std::string_view text, std::int32_t width) {
  std::vector<std::string> rows;
  for (const auto& line : SplitLines(text)) {
    for (auto& row : WrapBalanced(line, width)) rows.push_back(std::move(row));
  }
  return rows;
}

bool CheckWrapRows(std::u32string_view line, std::int32_t width, const std::vector<std::string>& balanced,
                   const std::vector<std::string>& firstFit, std::string* message) {
  const std::size_t w = EffectiveWidth(width);
  auto fail = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
    return false;
  };
  if (balanced.size() != firstFit.size()) {
    std::string text = "rows ";
    text += std::to_string(balanced.size());
    text += " for ";
    text += std::to_string(firstFit.size());
    return fail(std::move(text));
  }
  if (LayoutWords(balanced) != LayoutWords(firstFit)) return fail("the words differ");
  for (const auto& row : balanced) {
    if (Utf8ToUtf32(row).size() > w) {
      std::string text = "a row is wider than ";
      text += std::to_string(width);
      return fail(std::move(text));
    }
  }
  const LineWords words = SplitWords(line);
  const std::size_t R = balanced.size();
  const std::size_t W = words.words.size();
  if (R >= 2 && W >= 3 && WordsOf(Utf8ToUtf32(balanced.back())).size() == 1 && !AnyWordWiderThan(words, w)) {
    const bool lastTwoFit = JoinWords(words, W - 2, W).size() <= w;
    if (lastTwoFit && FirstFitLine(JoinWords(words, 0, W - 2), w).size() <= R - 1) {
      std::string text = "a lone last word at width ";
      text += std::to_string(width);
      text += ": ";
      text += balanced.back();
      return fail(std::move(text));
    }
  }
  return true;
}

bool CheckWrapLayout(std::string_view text, std::int32_t width, std::string* message) {
  for (const auto& line : SplitLines(text)) {
    if (!CheckWrapRows(line, width, WrapBalanced(line, width), WrapFirstFit(line, width), message)) {
      return false;
    }
  }
  return true;
}

}  // namespace Vesk
