#include "tests/content/text_wrap.h"

#include <algorithm>
#include <cstddef>

namespace tb::content_check {

namespace {

constexpr double kUnreachable = 1e300;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// A line cut at blanks: the leading blanks, the words, and the blanks between
// consecutive words (one fewer than the words). The parts view the line,
// which must outlive them.
struct LineWords {
  std::string_view indent;
  std::vector<std::string_view> words;
  std::vector<std::string_view> gaps;
};

// The number of blank-separated words in text.
std::size_t CountWords(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != ' ' && (k == 0 || text[k - 1] == ' ')) ++count;
  }
  return count;
}

LineWords SplitWords(std::string_view line) {
  LineWords out;
  const std::size_t count = CountWords(line);
  out.words.reserve(count);
  out.gaps.reserve(count);
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  out.indent = line.substr(0, pos);
  while (pos < line.size()) {
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    out.words.emplace_back(line.substr(pos, end - pos));
    std::size_t next = end;
    while (next < line.size() && line[next] == ' ') ++next;
    if (next < line.size()) out.gaps.emplace_back(line.substr(end, next - end));
    pos = next;
  }
  return out;
}

std::string JoinWords(const LineWords& words, std::size_t first, std::size_t last) {
  std::string out(first == 0 ? words.indent : std::string_view());
  for (std::size_t k = first; k < last; ++k) {
    if (k > first) out += words.gaps[k - 1];
    out += words.words[k];
  }
  return out;
}

// The length of JoinWords(words, first, last), without building it.
std::size_t JoinedLength(const LineWords& words, std::size_t first, std::size_t last) {
  std::size_t n = first == 0 ? words.indent.size() : 0;
  for (std::size_t k = first; k < last; ++k) {
    if (k > first) n += words.gaps[k - 1].size();
    n += words.words[k].size();
  }
  return n;
}

// Whether a single word (with the indent, for the first) is wider than w.
bool AnyWordWiderThan(const LineWords& words, std::size_t w) {
  for (std::size_t k = 0; k < words.words.size(); ++k) {
    if (JoinedLength(words, k, k + 1) > w) return true;
  }
  return false;
}

// First-fit rows of one line, appended to rows. A row grows in place while
// the next word fits; a word wider than w is cut into rows of w bytes.
void WrapLine(std::string_view line, std::size_t w, std::vector<std::string>& rows) {
  std::string row;
  bool first_word = true;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t gap_start = pos;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos == line.size()) break;
    const std::string_view gap = line.substr(gap_start, pos - gap_start);
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    const std::string_view word = line.substr(pos, end - pos);
    pos = end;
    // The gap joins the word after a row's text, or as the indent before the
    // line's first word; a row started by a cut-off word drops it.
    const bool with_gap = !row.empty() || first_word;
    first_word = false;
    if (row.size() + (with_gap ? gap.size() : 0) + word.size() <= w) {
      if (with_gap) row += gap;
      row += word;
      continue;
    }
    std::string candidate;
    if (!row.empty()) {
      rows.push_back(std::move(row));
      candidate = std::string(word);
    } else {
      if (with_gap) candidate = gap;
      candidate += word;
    }
    while (candidate.size() > w) {
      rows.push_back(candidate.substr(0, w));
      candidate.erase(0, w);
    }
    row = std::move(candidate);
  }
  rows.push_back(std::move(row));
}

// The words of a layout's rows, as views of the rows.
std::vector<std::string_view> Words(const std::vector<std::string>& rows) {
  std::size_t count = 0;
  for (const std::string& row : rows) count += CountWords(row);
  std::vector<std::string_view> out;
  out.reserve(count);
  for (const std::string_view row : rows) {
    std::size_t pos = 0;
    while (pos < row.size()) {
      while (pos < row.size() && row[pos] == ' ') ++pos;
      const std::size_t start = pos;
      while (pos < row.size() && row[pos] != ' ') ++pos;
      if (pos > start) out.push_back(row.substr(start, pos - start));
    }
  }
  return out;
}

// The balanced rows of one line given its first-fit rows: as many rows,
// with the least sum of squared free cells (a lone last word, a row ending on
// "of" or followed by a digit cost extra); the first-fit rows when the line
// has too few rows or words, a word wider than w, or no balanced layout.
std::vector<std::string> Balance(const LineWords& words, std::size_t w, std::vector<std::string> first_fit) {
  const std::size_t rows = first_fit.size();
  const std::size_t count = words.words.size();
  if (rows <= 1 || count < 3) return first_fit;
  if (AnyWordWiderThan(words, w)) return first_fit;
  std::vector<std::size_t> prefix(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k) {
    prefix[k + 1] = prefix[k] + words.words[k].size() + (k < words.gaps.size() ? words.gaps[k].size() : 0);
  }
  const auto length = [&](std::size_t i, std::size_t j) {
    std::size_t n = prefix[j] - prefix[i];
    if (j < count) n -= words.gaps[j - 1].size();
    if (i == 0) n += words.indent.size();
    return n;
  };
  // The least cost of r rows ending before word j depends only on that of
  // r - 1 rows, so two cost rows suffice; back[r * stride + j] is where the
  // r-th row starts. The tables are reused from call to call: the check runs
  // at every width of every paragraph.
  const std::size_t stride = count + 1;
  thread_local std::vector<double> before;
  thread_local std::vector<double> now;
  thread_local std::vector<std::size_t> back;
  before.assign(stride, kUnreachable);
  now.assign(stride, kUnreachable);
  back.assign((rows + 1) * stride, 0);
  before[0] = 0;
  for (std::size_t r = 1; r <= rows; ++r) {
    std::fill(now.begin(), now.end(), kUnreachable);
    for (std::size_t j = 1; j <= count; ++j) {
      // What ending a row before word j adds, whatever the row's start.
      double penalty = 0;
      if (j < count && !(r == rows && j == count)) {
        const std::string_view next = words.words[j];
        if ((!next.empty() && next[0] >= '0' && next[0] <= '9') || words.words[j - 1] == "of") penalty = 100;
      }
      for (std::size_t i = j; i-- > 0;) {
        const std::size_t n = length(i, j);
        if (n > w) break;
        if (before[i] >= kUnreachable) continue;
        double row_cost = 0;
        if (r == rows && j == count) {
          row_cost = j - i == 1 ? 1e12 : 0;
        } else {
          const double free_cells = static_cast<double>(w - n);
          row_cost = free_cells * free_cells + penalty;
        }
        if (before[i] + row_cost < now[j]) {
          now[j] = before[i] + row_cost;
          back[r * stride + j] = i;
        }
      }
    }
    std::swap(before, now);
  }
  if (before[count] >= kUnreachable) return first_fit;
  std::vector<std::string> balanced(rows);
  std::size_t j = count;
  for (std::size_t r = rows; r >= 1; --r) {
    const std::size_t i = back[r * stride + j];
    balanced[r - 1] = JoinWords(words, i, j);
    j = i;
  }
  return balanced;
}

}  // namespace

std::vector<std::string> WrapParagraph(std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> rows;
  for (const std::string_view line : SplitLines(text)) WrapLine(line, w, rows);
  return rows;
}

std::vector<std::string> WrapBalanced(std::string_view line, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> first_fit;
  WrapLine(line, w, first_fit);
  return Balance(SplitWords(line), w, std::move(first_fit));
}

bool CheckWrapLayout(std::string_view text, int width, std::string* message) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  const auto fail = [&](std::string text_of_failure) {
    if (message != nullptr) *message = std::move(text_of_failure);
    return false;
  };
  for (const std::string_view line : SplitLines(text)) {
    // A line holds no line break, so its first-fit rows are its paragraph's.
    std::vector<std::string> first_fit;
    WrapLine(line, w, first_fit);
    const LineWords words = SplitWords(line);
    const std::vector<std::string> balanced = Balance(words, w, first_fit);
    if (balanced.size() != first_fit.size()) {
      return fail("rows " + std::to_string(balanced.size()) + " for " + std::to_string(first_fit.size()));
    }
    if (Words(balanced) != Words(first_fit)) return fail("the words differ");
    for (const std::string& row : balanced) {
      if (row.size() > w) return fail("a row is wider than " + std::to_string(width));
    }
    const std::size_t count = words.words.size();
    if (balanced.size() >= 2 && count >= 3 && !AnyWordWiderThan(words, w) && CountWords(balanced.back()) == 1 && JoinedLength(words, count - 2, count) <= w &&
        WrapParagraph(JoinWords(words, 0, count - 2), width).size() <= balanced.size() - 1) {
      return fail("a lone last word at width " + std::to_string(width) + ": " + balanced.back());
    }
  }
  return true;
}

}  // namespace tb::content_check
