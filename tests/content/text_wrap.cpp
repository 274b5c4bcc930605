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
// consecutive words (one fewer than the words).
struct LineWords {
  std::string indent;
  std::vector<std::string> words;
  std::vector<std::string> gaps;
};

LineWords SplitWords(std::string_view line) {
  LineWords out;
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  out.indent = std::string(line.substr(0, pos));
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
  std::string out = first == 0 ? words.indent : std::string();
  for (std::size_t k = first; k < last; ++k) {
    if (k > first) out += words.gaps[k - 1];
    out += words.words[k];
  }
  return out;
}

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
    std::string candidate;
    if (!row.empty()) {
      candidate = row + std::string(gap) + std::string(word);
    } else if (first_word) {
      candidate = std::string(gap) + std::string(word);
    } else {
      candidate = std::string(word);
    }
    first_word = false;
    if (candidate.size() <= w) {
      row = candidate;
      continue;
    }
    if (!row.empty()) {
      rows.push_back(row);
      candidate = std::string(word);
    }
    while (candidate.size() > w) {
      rows.push_back(candidate.substr(0, w));
      candidate.erase(0, w);
    }
    row = candidate;
  }
  rows.push_back(row);
}

std::vector<std::string> Words(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    const LineWords words = SplitWords(row);
    out.insert(out.end(), words.words.begin(), words.words.end());
  }
  return out;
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
  const std::size_t rows = first_fit.size();
  const LineWords words = SplitWords(line);
  const std::size_t count = words.words.size();
  if (rows <= 1 || count < 3) return first_fit;
  for (std::size_t k = 0; k < count; ++k) {
    if (JoinWords(words, k, k + 1).size() > w) return first_fit;
  }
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
  std::vector<std::vector<double>> cost(rows + 1, std::vector<double>(count + 1, kUnreachable));
  std::vector<std::vector<std::size_t>> back(rows + 1, std::vector<std::size_t>(count + 1, 0));
  cost[0][0] = 0;
  for (std::size_t r = 1; r <= rows; ++r) {
    for (std::size_t j = 1; j <= count; ++j) {
      for (std::size_t i = j; i-- > 0;) {
        const std::size_t n = length(i, j);
        if (n > w) break;
        if (cost[r - 1][i] >= kUnreachable) continue;
        double row_cost = 0;
        if (r == rows && j == count) {
          row_cost = j - i == 1 ? 1e12 : 0;
        } else {
          const double free_cells = static_cast<double>(w - n);
          row_cost = free_cells * free_cells;
          if (j < count) {
            const std::string& next = words.words[j];
            if (!next.empty() && next[0] >= '0' && next[0] <= '9') {
              row_cost += 100;
            } else if (words.words[j - 1] == "of") {
              row_cost += 100;
            }
          }
        }
        if (cost[r - 1][i] + row_cost < cost[r][j]) {
          cost[r][j] = cost[r - 1][i] + row_cost;
          back[r][j] = i;
        }
      }
    }
  }
  if (cost[rows][count] >= kUnreachable) return first_fit;
  std::vector<std::string> balanced(rows);
  std::size_t j = count;
  for (std::size_t r = rows; r >= 1; --r) {
    const std::size_t i = back[r][j];
    balanced[r - 1] = JoinWords(words, i, j);
    j = i;
  }
  return balanced;
}

bool CheckWrapLayout(std::string_view text, int width, std::string* message) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  const auto fail = [&](std::string text_of_failure) {
    if (message != nullptr) *message = std::move(text_of_failure);
    return false;
  };
  for (const std::string_view line : SplitLines(text)) {
    const std::vector<std::string> balanced = WrapBalanced(line, width);
    const std::vector<std::string> first_fit = WrapParagraph(line, width);
    if (balanced.size() != first_fit.size()) {
      return fail("rows " + std::to_string(balanced.size()) + " for " + std::to_string(first_fit.size()));
    }
    if (Words(balanced) != Words(first_fit)) return fail("the words differ");
    for (const std::string& row : balanced) {
      if (row.size() > w) return fail("a row is wider than " + std::to_string(width));
    }
    const LineWords words = SplitWords(line);
    const std::size_t count = words.words.size();
    bool long_word = false;
    for (std::size_t k = 0; k < count; ++k) long_word = long_word || JoinWords(words, k, k + 1).size() > w;
    if (balanced.size() >= 2 && count >= 3 && !long_word && SplitWords(balanced.back()).words.size() == 1 &&
        JoinWords(words, count - 2, count).size() <= w &&
        WrapParagraph(JoinWords(words, 0, count - 2), width).size() <= balanced.size() - 1) {
      return fail("a lone last word at width " + std::to_string(width) + ": " + balanced.back());
    }
  }
  return true;
}

}  // namespace tb::content_check
