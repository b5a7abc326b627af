#include "echo_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "screen_text.h"

namespace t310 {
namespace {

// Blocks grow from small to large, so that a short echo costs little and a
// long one wastes at most part of its last block.
constexpr std::size_t kFirstBlockBytes = 4 * 1024;
constexpr std::size_t kMaxBlockBytes = 256 * 1024;
// Wrapped lines kept for the current width: far more than a screen holds.
constexpr std::size_t kMaxWrappedLines = 2048;

constexpr std::string_view kNullSymbol = "\xE2\x90\x80";  // U+2400

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t NextBoundary(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  ++i;
  while (i < text.size() && IsContinuation(text[i])) ++i;
  return i;
}

std::size_t PreviousBoundary(std::string_view text, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && IsContinuation(text[i])) --i;
  return i;
}

// The ends of the characters of text[start, end), in order.
std::vector<std::size_t> Boundaries(std::string_view text, std::size_t start, std::size_t end) {
  std::vector<std::size_t> ends;
  for (std::size_t i = NextBoundary(text, start); i <= end; i = NextBoundary(text, i)) {
    ends.push_back(i);
    if (i >= end) break;
  }
  return ends;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Letters, digits and every character beyond ASCII make words; a point or a
// comma between digits belongs to the number ("512.34", "0,25").
bool IsWordByte(std::string_view text, std::size_t i) {
  const char c = text[i];
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c) || c == '_') return true;
  if ((c == '.' || c == ',') && i > 0 && i + 1 < text.size()) {
    return IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i + 1]);
  }
  return false;
}

// What kind of character starts at i: 0 space, 1 word, 2 anything else.
int KindAt(std::string_view text, std::size_t i) {
  if (IsSpace(text[i])) return 0;
  return IsWordByte(text, i) ? 1 : 2;
}

}  // namespace

struct EchoModel::Impl {
  struct LineRef {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
  };
  // The line index in chunks of a fixed size: it grows without moving what
  // it holds, and wastes at most part of its last chunk.
  class LineIndex {
   public:
    static constexpr std::size_t kChunk = 4096;
    void push_back(const LineRef& ref) {
      if (size_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<LineRef[]>(kChunk));
      chunks_[size_ / kChunk][size_ % kChunk] = ref;
      ++size_;
    }
    const LineRef& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t MemoryBytes() const {
      return chunks_.size() * kChunk * sizeof(LineRef) +
             chunks_.capacity() * sizeof(std::unique_ptr<LineRef[]>);
    }

   private:
    std::vector<std::unique_ptr<LineRef[]>> chunks_;
    std::size_t size_ = 0;
  };
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  // A line's display text and where its rows start, at the current width.
  struct Wrapped {
    std::string text;
    std::vector<std::size_t> rowStarts;  // rowStarts[0] == 0
  };
  // A row of the view: the row-th row of a line.
  struct RowAddress {
    std::size_t line = 0;
    std::size_t row = 0;
    friend bool operator==(const RowAddress&, const RowAddress&) = default;
    friend auto operator<=>(const RowAddress&, const RowAddress&) = default;
  };

  std::vector<Block> blocks;
  LineIndex lines;
  std::size_t echoBytes = 0;

  MeasureText measure;
  int rowHeight = 1;
  int width = 0;
  int height = 0;
  mutable std::unordered_map<std::size_t, std::shared_ptr<const Wrapped>> wrapped;

  bool following = true;
  // The user's place when not following: the top row's start.
  EchoPosition top;

  EchoPosition anchor;
  EchoPosition focus;
  EchoPosition clicked;
  bool hasClicked = false;
  bool dragging = false;
  int dragUnit = 1;
  // What the press selected (a word or a line), kept while dragging.
  EchoPosition unitStart;
  EchoPosition unitEnd;

  // ---- The echo ----

  void AppendLine(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("echo line too long");
    }
    if (blocks.empty() || blocks.back().capacity - blocks.back().used < bytes.size()) {
      std::size_t size =
          blocks.empty() ? kFirstBlockBytes : std::min(kMaxBlockBytes, blocks.back().capacity * 2);
      size = std::max(size, bytes.size());
      Block block;
      block.bytes = std::make_unique_for_overwrite<char[]>(size);
      block.capacity = size;
      blocks.push_back(std::move(block));
    }
    Block& block = blocks.back();
    if (!bytes.empty()) std::memcpy(block.bytes.get() + block.used, bytes.data(), bytes.size());
    lines.push_back(LineRef{static_cast<std::uint32_t>(blocks.size() - 1),
                            static_cast<std::uint32_t>(block.used),
                            static_cast<std::uint32_t>(bytes.size())});
    block.used += bytes.size();
    echoBytes += bytes.size();
  }

  std::string_view Bytes(std::size_t line) const {
    const LineRef& ref = lines[line];
    return std::string_view(blocks[ref.block].bytes.get() + ref.offset, ref.length);
  }

  std::string Display(std::size_t line) const {
    const std::string_view bytes = Bytes(line);
    std::string text = IsValidUtf8(bytes) ? std::string(bytes) : ScreenUtf8(bytes);
    if (text.find('\0') == std::string::npos) return text;
    std::string shown;
    shown.reserve(text.size() + 8);
    for (const char c : text) {
      if (c == '\0') {
        shown += kNullSymbol;
      } else {
        shown += c;
      }
    }
    return shown;
  }

  std::size_t DisplayLength(std::size_t line) const { return Wrap(line)->text.size(); }

  EchoPosition End() const {
    if (lines.empty()) return {};
    return {lines.size() - 1, DisplayLength(lines.size() - 1)};
  }

  EchoPosition Clamp(EchoPosition p) const {
    if (lines.empty()) return {};
    if (p.line >= lines.size()) return End();
    const std::string& text = Wrap(p.line)->text;
    p.offset = std::min(p.offset, text.size());
    while (p.offset > 0 && p.offset < text.size() && IsContinuation(text[p.offset])) --p.offset;
    return p;
  }

  // ---- Wrapping ----

  int Measure(std::string_view text) const { return measure ? measure(text) : 0; }

  // The longest part of text from start that fits the width, broken after
  // spaces where it can and anywhere where a word alone is too wide; at
  // least one character.
  std::size_t RowEnd(std::string_view text, std::size_t start) const {
    // A character is at least a pixel wide and at most 4 bytes long, so no
    // row holds more than this: what lies beyond is never measured, and a
    // long line costs in proportion to its length.
    std::size_t limit = text.size();
    const std::size_t most = start + 4 * (static_cast<std::size_t>(std::max(width, 0)) + 1);
    if (most < limit) {
      limit = most;
      while (limit > start && IsContinuation(text[limit])) --limit;
    } else {
      std::size_t trimmed = text.size();
      while (trimmed > start && IsSpace(text[trimmed - 1])) --trimmed;
      if (Measure(text.substr(start, trimmed - start)) <= width) return text.size();
    }
    std::size_t fitted = start;
    std::size_t i = start;
    while (i < limit) {
      std::size_t wordEnd = i;
      while (wordEnd < limit && !IsSpace(text[wordEnd])) ++wordEnd;
      // A word going on past the limit is too long for the row.
      if (wordEnd == limit && limit < text.size() && !IsSpace(text[limit])) break;
      std::size_t next = wordEnd;
      while (next < text.size() && IsSpace(text[next])) ++next;
      if (Measure(text.substr(start, wordEnd - start)) > width) break;
      fitted = next;
      i = next;
    }
    if (fitted > start) return fitted;
    return CharactersThatFit(text, start, limit);
  }

  // The end of as many characters from start as fit the width (at least
  // one, at most up to limit): found by doubling, then halving.
  std::size_t CharactersThatFit(std::string_view text, std::size_t start, std::size_t limit) const {
    const auto alignedDown = [&](std::size_t p) {
      while (p > start && IsContinuation(text[p])) --p;
      return p;
    };
    const auto fits = [&](std::size_t end) {
      return Measure(text.substr(start, end - start)) <= width;
    };
    std::size_t good = NextBoundary(text, start);
    if (good >= limit) return good;
    std::size_t bad = limit;
    for (std::size_t step = 16;; step *= 2) {
      const std::size_t probe = start + step >= limit ? limit : alignedDown(start + step);
      if (probe <= good) continue;
      if (!fits(probe)) {
        bad = probe;
        break;
      }
      good = probe;
      if (probe == limit) return limit;
    }
    while (true) {
      std::size_t mid = alignedDown(good + (bad - good) / 2);
      if (mid <= good) mid = NextBoundary(text, good);
      if (mid >= bad) return good;
      if (fits(mid)) {
        good = mid;
      } else {
        bad = mid;
      }
    }
  }

  std::shared_ptr<const Wrapped> Wrap(std::size_t line) const {
    const auto found = wrapped.find(line);
    if (found != wrapped.end()) return found->second;
    auto w = std::make_shared<Wrapped>();
    w->text = Display(line);
    w->rowStarts.push_back(0);
    std::size_t start = 0;
    while (true) {
      const std::size_t end = RowEnd(w->text, start);
      if (end >= w->text.size()) break;
      w->rowStarts.push_back(end);
      start = end;
    }
    if (wrapped.size() >= kMaxWrappedLines) wrapped.clear();
    wrapped.emplace(line, w);
    return w;
  }

  void Rewrap() { wrapped.clear(); }

  std::size_t RowCount(std::size_t line) const { return Wrap(line)->rowStarts.size(); }

  RowAddress RowOf(EchoPosition p) const {
    if (lines.empty()) return {};
    p = Clamp(p);
    const auto w = Wrap(p.line);
    const auto it = std::upper_bound(w->rowStarts.begin(), w->rowStarts.end(), p.offset);
    return {p.line, static_cast<std::size_t>(it - w->rowStarts.begin()) - 1};
  }

  EchoPosition StartOf(RowAddress r) const {
    if (lines.empty()) return {};
    return {r.line, Wrap(r.line)->rowStarts[r.row]};
  }

  // r moved by rows, stopping at the first and the last row; how far it
  // went is subtracted from rows.
  RowAddress Move(RowAddress r, long long& rows) const {
    if (lines.empty()) return {};
    while (rows > 0) {
      if (r.row + 1 < RowCount(r.line)) {
        ++r.row;
      } else if (r.line + 1 < lines.size()) {
        ++r.line;
        r.row = 0;
      } else {
        break;
      }
      --rows;
    }
    while (rows < 0) {
      if (r.row > 0) {
        --r.row;
      } else if (r.line > 0) {
        --r.line;
        r.row = RowCount(r.line) - 1;
      } else {
        break;
      }
      ++rows;
    }
    return r;
  }

  RowAddress Moved(RowAddress r, long long rows) const { return Move(r, rows); }

  int PageRows() const { return std::max(1, height / std::max(1, rowHeight)); }

  // The top row that puts the newest line's last row at the bottom.
  RowAddress EndTop() const {
    if (lines.empty()) return {};
    const RowAddress last{lines.size() - 1, RowCount(lines.size() - 1) - 1};
    return Moved(last, -(PageRows() - 1));
  }

  RowAddress TopRow() const {
    const RowAddress end = EndTop();
    if (following) return end;
    return std::min(RowOf(top), end);
  }

  // Puts the top at r, as the user's scrolling: back at the end, the view
  // follows the newest line again.
  void SetTop(RowAddress r) {
    const RowAddress end = EndTop();
    if (r >= end) {
      following = true;
      return;
    }
    following = false;
    top = StartOf(r);
  }

  bool InView(EchoPosition p) const {
    if (lines.empty()) return true;
    const RowAddress r = RowOf(p);
    const RowAddress first = TopRow();
    return r >= first && r <= Moved(first, PageRows() - 1);
  }

  void ScrollTo(EchoPosition p) {
    if (InView(p)) return;
    const RowAddress r = RowOf(p);
    if (r < TopRow()) {
      SetTop(r);
    } else {
      SetTop(Moved(r, -(PageRows() - 1)));
    }
  }

  // ---- Positions ----

  EchoPosition AtX(RowAddress r, int x) const {
    const auto w = Wrap(r.line);
    const std::string_view text = w->text;
    const std::size_t start = w->rowStarts[r.row];
    const bool lastRow = r.row + 1 == w->rowStarts.size();
    std::size_t end = lastRow ? text.size() : w->rowStarts[r.row + 1];
    // A row broken inside its line ends before its last character: the
    // place after it is the next row's start.
    if (!lastRow && end > start) end = PreviousBoundary(text, end);
    if (x <= 0 || end == start) return {r.line, start};
    if (Measure(text.substr(start, end - start)) < x) return {r.line, end};
    // The first character end at or beyond x, by halving (widths grow with
    // it), then the nearer of it and the boundary before.
    const std::vector<std::size_t> ends = Boundaries(text, start, end);
    std::size_t low = 0, high = ends.size() - 1;
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (Measure(text.substr(start, ends[mid] - start)) >= x) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    const std::size_t after = ends[low];
    const std::size_t before = low == 0 ? start : ends[low - 1];
    const int beforeX = Measure(text.substr(start, before - start));
    const int afterX = Measure(text.substr(start, after - start));
    return {r.line, (x - beforeX < afterX - x) ? before : after};
  }

  int XOf(EchoPosition p) const {
    const RowAddress r = RowOf(p);
    const auto w = Wrap(r.line);
    const std::size_t start = w->rowStarts[r.row];
    return Measure(std::string_view(w->text).substr(start, p.offset - start));
  }

  EchoPosition PositionAt(int x, int y) const {
    if (lines.empty()) return {};
    const long long row = y < 0 ? 0 : y / std::max(1, rowHeight);
    long long left = row;
    const RowAddress r = Move(TopRow(), left);
    if (left > 0) return End();
    return AtX(r, x);
  }

  // The position before the character under a point (words and lines are
  // chosen by it, not by the nearest boundary).
  EchoPosition CharacterAt(int x, int y) const {
    const EchoPosition p = PositionAt(x, y);
    if (lines.empty() || p.offset == 0 || XOf(p) <= x) return p;
    return {p.line, PreviousBoundary(Wrap(p.line)->text, p.offset)};
  }

  EchoPosition PreviousPosition(EchoPosition p) const {
    if (p.offset > 0) return {p.line, PreviousBoundary(Wrap(p.line)->text, p.offset)};
    if (p.line == 0) return p;
    return {p.line - 1, DisplayLength(p.line - 1)};
  }

  EchoPosition NextPosition(EchoPosition p) const {
    const std::size_t length = DisplayLength(p.line);
    if (p.offset < length) return {p.line, NextBoundary(Wrap(p.line)->text, p.offset)};
    if (p.line + 1 >= lines.size()) return p;
    return {p.line + 1, 0};
  }

  // The start of the word at or before p (Ctrl+Left).
  EchoPosition PreviousWord(EchoPosition p) const {
    if (p.offset == 0) return PreviousPosition(p);
    const std::string_view text = Wrap(p.line)->text;
    std::size_t i = p.offset;
    while (i > 0 && KindAt(text, PreviousBoundary(text, i)) != 1) i = PreviousBoundary(text, i);
    while (i > 0 && KindAt(text, PreviousBoundary(text, i)) == 1) i = PreviousBoundary(text, i);
    return {p.line, i};
  }

  // The start of the next word after p, or the line's end (Ctrl+Right).
  EchoPosition NextWord(EchoPosition p) const {
    const std::string_view text = Wrap(p.line)->text;
    if (p.offset >= text.size()) return NextPosition(p);
    std::size_t i = p.offset;
    while (i < text.size() && KindAt(text, i) == 1) i = NextBoundary(text, i);
    while (i < text.size() && KindAt(text, i) != 1) i = NextBoundary(text, i);
    return {p.line, i};
  }

  // The word, the run of spaces or the single other character at p.
  void WordAt(EchoPosition p, EchoPosition& start, EchoPosition& end) const {
    const std::string_view text = Wrap(p.line)->text;
    start = end = p;
    if (text.empty()) return;
    std::size_t at = p.offset;
    if (at >= text.size()) at = PreviousBoundary(text, text.size());
    const int kind = KindAt(text, at);
    std::size_t s = at, e = NextBoundary(text, at);
    if (kind != 2) {
      while (s > 0 && KindAt(text, PreviousBoundary(text, s)) == kind) {
        s = PreviousBoundary(text, s);
      }
      while (e < text.size() && KindAt(text, e) == kind) e = NextBoundary(text, e);
    }
    start = {p.line, s};
    end = {p.line, e};
  }

  void LineAt(EchoPosition p, EchoPosition& start, EchoPosition& end) const {
    start = {p.line, 0};
    end = p.line + 1 < lines.size() ? EchoPosition{p.line + 1, 0}
                                    : EchoPosition{p.line, DisplayLength(p.line)};
  }

  void UnitAt(EchoPosition p, EchoPosition& start, EchoPosition& end) const {
    if (dragUnit == 2) {
      WordAt(p, start, end);
    } else if (dragUnit == 3) {
      LineAt(p, start, end);
    } else {
      start = end = p;
    }
  }

  // Where Shift+key starts when nothing is selected.
  EchoPosition KeyStart() const {
    if (anchor != focus) return focus;
    if (hasClicked && InView(clicked)) return clicked;
    return StartOf(TopRow());
  }

  // p moved by rows, keeping its place across the row.
  EchoPosition MoveRows(EchoPosition p, long long rows) const {
    const int x = XOf(p);
    long long left = rows;
    const RowAddress r = Move(RowOf(p), left);
    if (left < 0) return {};
    if (left > 0) return End();
    return AtX(r, x);
  }
};

EchoModel::EchoModel() : impl_(std::make_unique<Impl>()) {}
EchoModel::~EchoModel() = default;

void EchoModel::AppendLines(std::string_view lines) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) {
      impl_->AppendLine(lines.substr(start));
      break;
    }
    impl_->AppendLine(lines.substr(start, end - start));
    start = end + 1;
  }
  impl_->following = true;
}

std::size_t EchoModel::LineCount() const {
  return impl_->lines.size();
}

std::string_view EchoModel::LineBytes(std::size_t line) const {
  return impl_->Bytes(line);
}

std::string EchoModel::DisplayText(std::size_t line) const {
  return impl_->Display(line);
}

std::string EchoModel::Text() const {
  std::string text;
  text.reserve(impl_->echoBytes + impl_->lines.size());
  for (std::size_t i = 0; i < impl_->lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += impl_->Display(i);
  }
  return text;
}

std::size_t EchoModel::MemoryBytes() const {
  std::size_t bytes = impl_->lines.MemoryBytes() + impl_->blocks.capacity() * sizeof(Impl::Block);
  for (const Impl::Block& block : impl_->blocks) bytes += block.capacity;
  for (const auto& [line, w] : impl_->wrapped) {
    bytes +=
        sizeof(Impl::Wrapped) + w->text.capacity() + w->rowStarts.capacity() * sizeof(std::size_t);
  }
  return bytes;
}

std::size_t EchoModel::EchoBytes() const {
  return impl_->echoBytes;
}

void EchoModel::SetMetrics(MeasureText measure, int rowHeight) {
  impl_->measure = std::move(measure);
  impl_->rowHeight = std::max(1, rowHeight);
  impl_->Rewrap();
}

void EchoModel::SetViewSize(int width, int height) {
  if (width != impl_->width) impl_->Rewrap();
  impl_->width = width;
  impl_->height = height;
}

int EchoModel::ViewWidth() const {
  return impl_->width;
}

int EchoModel::ViewHeight() const {
  return impl_->height;
}

int EchoModel::RowHeight() const {
  return impl_->rowHeight;
}

int EchoModel::PageRows() const {
  return impl_->PageRows();
}

bool EchoModel::FollowsNewest() const {
  return impl_->following;
}

EchoPosition EchoModel::Top() const {
  return impl_->StartOf(impl_->TopRow());
}

void EchoModel::ScrollRows(int rows) {
  if (impl_->lines.empty() || rows == 0) return;
  impl_->SetTop(impl_->Moved(impl_->TopRow(), rows));
}

void EchoModel::ScrollToStart() {
  impl_->SetTop({});
}

void EchoModel::ScrollToEnd() {
  impl_->following = true;
}

bool EchoModel::NewestInView() const {
  return impl_->lines.empty() || impl_->TopRow() == impl_->EndTop();
}

std::vector<EchoRow> EchoModel::VisibleRows() const {
  std::vector<EchoRow> rows;
  if (impl_->lines.empty()) return rows;
  const EchoPosition selStart = std::min(impl_->anchor, impl_->focus);
  const EchoPosition selEnd = std::max(impl_->anchor, impl_->focus);
  Impl::RowAddress r = impl_->TopRow();
  for (int top = 0; top < impl_->height; top += impl_->rowHeight) {
    const auto w = impl_->Wrap(r.line);
    EchoRow row;
    row.line = r.line;
    row.start = w->rowStarts[r.row];
    const bool lastRow = r.row + 1 == w->rowStarts.size();
    row.end = lastRow ? w->text.size() : w->rowStarts[r.row + 1];
    row.text = w->text.substr(row.start, row.end - row.start);
    row.top = top;
    const EchoPosition from = std::max(selStart, EchoPosition{r.line, row.start});
    const EchoPosition to = std::min(selEnd, EchoPosition{r.line, row.end});
    if (from < to) {
      row.selectionStart = from.offset - row.start;
      row.selectionEnd = to.offset - row.start;
    }
    row.breakSelected =
        lastRow && selStart <= EchoPosition{r.line, row.end} && selEnd.line > r.line;
    if (row.breakSelected && !(from < to)) {
      row.selectionStart = row.selectionEnd = row.end - row.start;
    }
    rows.push_back(std::move(row));
    long long one = 1;
    r = impl_->Move(r, one);
    if (one != 0) break;
  }
  return rows;
}

std::string EchoModel::VisibleText() const {
  std::string text;
  const std::vector<EchoRow> rows = VisibleRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i].line != rows[i - 1].line) text += '\n';
    text += rows[i].text;
  }
  return text;
}

EchoPosition EchoModel::Anchor() const {
  return impl_->anchor;
}

EchoPosition EchoModel::Focus() const {
  return impl_->focus;
}

bool EchoModel::HasSelection() const {
  return impl_->anchor != impl_->focus;
}

std::string EchoModel::SelectedText() const {
  const EchoPosition s = std::min(impl_->anchor, impl_->focus);
  const EchoPosition e = std::max(impl_->anchor, impl_->focus);
  if (s == e) return {};
  std::string text;
  for (std::size_t line = s.line; line <= e.line; ++line) {
    const std::string shown = impl_->Display(line);
    const std::size_t from = line == s.line ? s.offset : 0;
    const std::size_t to = line == e.line ? e.offset : shown.size();
    if (line > s.line) text += '\n';
    text.append(shown, from, to - from);
  }
  return text;
}

void EchoModel::Select(EchoPosition anchor, EchoPosition focus) {
  impl_->anchor = impl_->Clamp(anchor);
  impl_->focus = impl_->Clamp(focus);
}

void EchoModel::SelectAll() {
  impl_->anchor = {};
  impl_->focus = impl_->End();
}

EchoPosition EchoModel::PositionAt(int x, int y) const {
  return impl_->PositionAt(x, y);
}

bool EchoModel::Key(EchoKey key, bool shift, bool ctrl) {
  Impl& m = *impl_;
  if (!shift) {
    switch (key) {
      case EchoKey::Up:
        ScrollRows(-1);
        return true;
      case EchoKey::Down:
        ScrollRows(1);
        return true;
      case EchoKey::PageUp:
        ScrollRows(-PageRows());
        return true;
      case EchoKey::PageDown:
        ScrollRows(PageRows());
        return true;
      case EchoKey::Home:
        ScrollToStart();
        return true;
      case EchoKey::End:
        ScrollToEnd();
        return true;
      case EchoKey::Left:
      case EchoKey::Right:
        return false;
    }
    return false;
  }
  if (m.lines.empty()) return true;
  const EchoPosition from = m.KeyStart();
  EchoPosition to = from;
  switch (key) {
    case EchoKey::Left:
      to = ctrl ? m.PreviousWord(from) : m.PreviousPosition(from);
      break;
    case EchoKey::Right:
      to = ctrl ? m.NextWord(from) : m.NextPosition(from);
      break;
    case EchoKey::Up:
      to = m.MoveRows(from, -1);
      break;
    case EchoKey::Down:
      to = m.MoveRows(from, 1);
      break;
    case EchoKey::PageUp:
      to = m.MoveRows(from, -m.PageRows());
      break;
    case EchoKey::PageDown:
      to = m.MoveRows(from, m.PageRows());
      break;
    case EchoKey::Home:
      to = ctrl ? EchoPosition{} : m.StartOf(m.RowOf(from));
      break;
    case EchoKey::End:
      if (ctrl) {
        to = m.End();
      } else {
        const Impl::RowAddress r = m.RowOf(from);
        const auto w = m.Wrap(r.line);
        if (r.row + 1 == w->rowStarts.size()) {
          to = {r.line, w->text.size()};
        } else {
          std::size_t end = w->rowStarts[r.row + 1];
          if (IsSpace(w->text[end - 1])) --end;
          to = {r.line, end};
        }
      }
      break;
  }
  if (m.anchor == m.focus) m.anchor = from;
  m.focus = to;
  m.ScrollTo(to);
  return true;
}

void EchoModel::Press(int x, int y, int clicks, bool shift) {
  Impl& m = *impl_;
  const EchoPosition p = clicks >= 2 ? m.CharacterAt(x, y) : m.PositionAt(x, y);
  m.clicked = p;
  m.hasClicked = true;
  m.dragging = true;
  m.dragUnit = std::clamp(clicks, 1, 3);
  if (m.lines.empty()) return;
  if (m.dragUnit == 1 && shift) {
    m.focus = p;
    m.unitStart = m.unitEnd = m.anchor;
    return;
  }
  m.UnitAt(p, m.unitStart, m.unitEnd);
  m.anchor = m.unitStart;
  m.focus = m.unitEnd;
}

void EchoModel::DragTo(int x, int y) {
  Impl& m = *impl_;
  if (!m.dragging || m.lines.empty()) return;
  if (y < 0) {
    ScrollRows(-1);
  } else if (y >= m.height) {
    ScrollRows(1);
  }
  const int inside = std::clamp(y, 0, std::max(0, m.height - 1));
  const EchoPosition p = m.dragUnit >= 2 ? m.CharacterAt(x, inside) : m.PositionAt(x, inside);
  EchoPosition start, end;
  m.UnitAt(p, start, end);
  if (p < m.unitStart) {
    m.anchor = m.unitEnd;
    m.focus = start;
  } else {
    m.anchor = m.unitStart;
    m.focus = std::max(m.unitEnd, end);
  }
}

void EchoModel::Release() {
  impl_->dragging = false;
}

bool EchoModel::Dragging() const {
  return impl_->dragging;
}

}  // namespace t310
