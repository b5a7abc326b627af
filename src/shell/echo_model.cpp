/*
 * Turns stored echo lines into wrapped rows for a view measured in pixels, and keeps the scroll
 * place, caret and selection on them. A position is a line number and a byte offset in the line's
 * shown text; rows are worked out on demand by Wrap and cached for the current width and font.
 * Scrolling, hit testing and painting convert between the two with RowOf, StartOf and Move. The
 * view either follows the newest line or stands at a saved position, and appending, trimming and
 * caret moves keep that flag and the positions in step.
 */
#include "echo_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "screen_text.h"

namespace t310 {
namespace {

// Wrapped lines kept for the current width: far more than a screen holds.
constexpr std::size_t kMaxWrappedLines = 2048;

// Later bytes of a UTF-8 character have the form 10xxxxxx, so the top two bits tell them from a
// character's first byte.
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Offsets are in bytes: in "éa" the character after 0 starts at 2. At the end of the text it
// returns the end again, so loops that step with it need their own stop.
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
    // Needed when end is the text's end: NextBoundary would return that same offset again and the
    // loop would not finish.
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
  // Both neighbours must exist and be digits: the point in "512.34" is part of the word, the one
  // ending "12." is not, nor is the comma in "1, 2".
  if ((c == '.' || c == ',') && i > 0 && i + 1 < text.size()) {
    return IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i + 1]);
  }
  return false;
}

// What kind of character starts at i: 0 space, 1 word, 2 anything else.
int KindAt(std::string_view text, std::size_t i) {
  // i must be the start of a character inside the text. Callers compare i with the text's size
  // first or come from PreviousBoundary.
  if (IsSpace(text[i])) return 0;
  return IsWordByte(text, i) ? 1 : 2;
}

}  // namespace

struct EchoModel::Impl {
  // A line's shown text and where its rows start, at the current width.
  struct Wrapped {
    // Every EchoPosition offset counts bytes of this shown text, not of the stored line, whose
    // length may differ.
    std::string text;
    std::vector<std::size_t> rowStarts;  // rowStarts[0] == 0
  };
  // A row of the view: the row-th row of a line.
  struct RowAddress {
    // Declared before row, so that the defaulted comparisons order addresses from the top of the
    // echo to its bottom.
    std::size_t line = 0;
    std::size_t row = 0;
    friend bool operator==(const RowAddress&, const RowAddress&) = default;
    friend auto operator<=>(const RowAddress&, const RowAddress&) = default;
  };

  EchoStore store;
  DroppingLines dropping;

  // Until SetMetrics provides one, Measure gives 0 for any text.
  MeasureText measure;
  int rowHeight = 1;
  int width = 0;
  int height = 0;
  // Filled by const queries, hence mutable. The key is the line's number, so the cache has to be
  // cleared whenever numbers shift, or when the width or the font changes.
  mutable std::unordered_map<std::size_t, std::shared_ptr<const Wrapped>> wrapped;

  // While this is true, top is not read: TopRow works out the place from the newest line each
  // time.
  bool following = true;
  // The user's place when not following: the top row's start.
  EchoPosition top;

  // The fixed end of the selection; focus is the moving end and the caret. Either may come first
  // in the text, and equal values mean that nothing is selected.
  EchoPosition anchor;
  EchoPosition focus;
  bool dragging = false;
  // 1 selects by position, 2 by word and 3 by line, from the number of clicks in Press.
  int dragUnit = 1;
  // What the press selected (a word or a line), kept while dragging.
  EchoPosition unitStart;
  EchoPosition unitEnd;

  // ---- The echo ----

  bool Empty() const { return store.Empty(); }
  std::size_t Count() const { return store.Count(); }

  std::string Display(std::size_t line) const { return ShownLine(store.Bytes(line)); }

  std::size_t DisplayLength(std::size_t line) const { return Wrap(line)->text.size(); }

  EchoPosition End() const {
    if (Empty()) return {};
    return {Count() - 1, DisplayLength(Count() - 1)};
  }

  EchoPosition Clamp(EchoPosition p) const {
    if (Empty()) return {};
    // A line number past the last one gives the end of the echo. An offset past its line gives
    // that line's end, and one inside a character moves back to the character's start.
    if (p.line >= Count()) return End();
    const std::string& text = Wrap(p.line)->text;
    p.offset = std::min(p.offset, text.size());
    while (p.offset > 0 && p.offset < text.size() && IsContinuation(text[p.offset])) --p.offset;
    return p;
  }

  // Drops what passes the budget, keeping every position on its text.
  void Trim() {
    const std::size_t count = store.LinesToDrop();
    if (count == 0) return;
    // The hook runs while the lines are still in the store and before any position changes, so it
    // can still read what is about to go.
    if (dropping) dropping(count);
    // Has to be worked out before DropFront, since it wraps lines by their old numbers.
    const RowAddress topRow = TopRow();
    const EchoPosition topStart = StartOf(topRow);
    const auto moved = [&](EchoPosition p, bool& lost) {
      if (p.line < count) {
        lost = true;
        return EchoPosition{1, 0};
      }
      return EchoPosition{p.line - count + 1, p.offset};
    };
    bool anchorLost = false, focusLost = false, unused = false;
    EchoPosition newAnchor = moved(anchor, anchorLost);
    EchoPosition newFocus = moved(focus, focusLost);
    const EchoPosition newUnitStart = moved(unitStart, unused);
    const EchoPosition newUnitEnd = moved(unitEnd, unused);
    bool topLost = false;
    EchoPosition newTop = moved(topStart, topLost);
    store.DropFront(count);
    // The remaining lines have new numbers, so each cached entry would now belong to a different
    // line.
    wrapped.clear();
    anchor = newAnchor;
    focus = newFocus;
    unitStart = newUnitStart;
    unitEnd = newUnitEnd;
    // The user's place in the dropped part: the dropped-echo line at the top.
    top = topLost ? EchoPosition{} : newTop;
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
    // For a width of 100 this looks at no more than 404 bytes from start.
    const std::size_t most = start + 4 * (static_cast<std::size_t>(std::max(width, 0)) + 1);
    if (most < limit) {
      limit = most;
      while (limit > start && IsContinuation(text[limit])) --limit;
    } else {
      std::size_t trimmed = text.size();
      while (trimmed > start && IsSpace(text[trimmed - 1])) --trimmed;
      // Spaces at the end of a line are not measured: they may hang over the edge rather than make
      // a row of their own.
      if (Measure(text.substr(start, trimmed - start)) <= width) return text.size();
    }
    std::size_t fitted = start;
    std::size_t i = start;
    while (i < limit) {
      std::size_t wordEnd = i;
      while (wordEnd < limit && !IsSpace(text[wordEnd])) ++wordEnd;
      // A word going on past the limit is too long for the row.
      if (wordEnd == limit && limit < text.size() && !IsSpace(text[limit])) break;
      // The spaces after a word go with it onto this row and are left out of the measuring below,
      // so a row normally starts with a word. "ab  cd" broken after "ab" gives the rows "ab  " and
      // "cd".
      std::size_t next = wordEnd;
      while (next < text.size() && IsSpace(text[next])) ++next;
      if (Measure(text.substr(start, wordEnd - start)) > width) break;
      fitted = next;
      i = next;
    }
    if (fitted > start) return fitted;
    // Not even the first word fits, so it is broken between characters.
    return CharactersThatFit(text, start, limit);
  }

  // The end of as many characters from start as fit the width (at least
  // one, at most up to limit): found by doubling, then halving.
  std::size_t CharactersThatFit(std::string_view text, std::size_t start, std::size_t limit) const {
    // Moves a probe back to a character's start, since text cut inside a character can't be
    // measured sensibly.
    const auto alignedDown = [&](std::size_t p) {
      while (p > start && IsContinuation(text[p])) --p;
      return p;
    };
    const auto fits = [&](std::size_t end) {
      return Measure(text.substr(start, end - start)) <= width;
    };
    // The first character is taken without measuring. This lets Wrap move forward even when the
    // view is narrower than one character.
    std::size_t good = NextBoundary(text, start);
    if (good >= limit) return good;
    std::size_t bad = limit;
    // Doubling keeps the measured pieces near the row's real length. If 40 one-byte characters fit
    // and limit lies beyond 64, the ends 16 and 32 fit and 64 does not, and the halving below then
    // searches between 32 and 64.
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
      // The middle may fall back onto good when characters take several bytes. Trying the next
      // boundary instead guarantees progress, and when that reaches bad, good is the answer.
      if (mid <= good) mid = NextBoundary(text, good);
      if (mid >= bad) return good;
      if (fits(mid)) {
        good = mid;
      } else {
        bad = mid;
      }
    }
  }

  // Returns shared ownership so that a caller can keep the entry while other lines are wrapped. A
  // caller that keeps only a reference or view into the text relies on the cache holding it, and
  // must not wrap another line while using it.
  std::shared_ptr<const Wrapped> Wrap(std::size_t line) const {
    const auto found = wrapped.find(line);
    if (found != wrapped.end()) return found->second;
    auto w = std::make_shared<Wrapped>();
    w->text = Display(line);
    w->rowStarts.push_back(0);
    std::size_t start = 0;
    while (true) {
      const std::size_t end = RowEnd(w->text, start);
      // An empty line also ends here, with the single row that starts at 0.
      if (end >= w->text.size()) break;
      w->rowStarts.push_back(end);
      start = end;
    }
    // A full cache is dropped as a whole. Entries are rebuilt when next asked for, so this costs
    // time but changes no result.
    if (wrapped.size() >= kMaxWrappedLines) wrapped.clear();
    wrapped.emplace(line, w);
    return w;
  }

  void Rewrap() { wrapped.clear(); }

  std::size_t RowCount(std::size_t line) const { return Wrap(line)->rowStarts.size(); }

  RowAddress RowOf(EchoPosition p) const {
    if (Empty()) return {};
    p = Clamp(p);
    const auto w = Wrap(p.line);
    // A position where a line is broken belongs to the row that starts there: with row starts 0,
    // 10 and 20, offset 10 is in row 1 and offset 9 in row 0. The first start is 0, so the
    // subtraction can't go below zero.
    const auto it = std::upper_bound(w->rowStarts.begin(), w->rowStarts.end(), p.offset);
    return {p.line, static_cast<std::size_t>(it - w->rowStarts.begin()) - 1};
  }

  EchoPosition StartOf(RowAddress r) const {
    if (Empty()) return {};
    return {r.line, Wrap(r.line)->rowStarts[r.row]};
  }

  // r moved by rows, stopping at the first and the last row; how far it
  // went is subtracted from rows.
  RowAddress Move(RowAddress r, long long& rows) const {
    if (Empty()) return {};
    while (rows > 0) {
      // Steps through the rows of one line before going to the next, so only lines actually passed
      // are wrapped. If 5 rows are asked for and 2 exist, rows is left at 3, which tells the
      // caller that the end was reached.
      if (r.row + 1 < RowCount(r.line)) {
        ++r.row;
      } else if (r.line + 1 < Count()) {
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

  // Counts whole rows only: a height of 50 with rows of 20 gives 2. It is at least 1, so that
  // paging moves even in a tiny view.
  int PageRows() const { return std::max(1, height / std::max(1, rowHeight)); }

  // The top row that puts the newest line's last row at the bottom.
  RowAddress EndTop() const {
    if (Empty()) return {};
    const RowAddress last{Count() - 1, RowCount(Count() - 1) - 1};
    // With 10 rows to a page this goes 9 rows up from the last. An echo shorter than the page
    // stops at its first row, which then is the end's top as well.
    return Moved(last, -(PageRows() - 1));
  }

  RowAddress TopRow() const {
    const RowAddress end = EndTop();
    if (following) return end;
    // The saved top is a text position, so it finds its row again after a new width. Limiting it
    // to the end's top avoids empty space below the newest line when the rows have become fewer or
    // the view taller.
    return std::min(RowOf(top), end);
  }

  // Puts the top at r, as the user's scrolling: back at the end, the view
  // follows the newest line again.
  void SetTop(RowAddress r) {
    const RowAddress end = EndTop();
    // An echo that fits in the view has its first row as the end's top, so scrolling to any row in
    // it means following.
    if (r >= end) {
      following = true;
      return;
    }
    following = false;
    top = StartOf(r);
  }

  bool InView(EchoPosition p) const {
    if (Empty()) return true;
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
      // Puts the row at the bottom of the view, the shortest scroll that shows it. If it is the
      // newest row, SetTop starts following again.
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
    // A point right of the row's text gives the row's end, which for a broken row is the place
    // before its last character.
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
    // With characters 10 pixels wide, x = 14 lies 4 from the boundary at 10 and 6 from the one at
    // 20, so it gives the first. At x = 15 the distances are equal and the later boundary wins.
    return {r.line, (x - beforeX < afterX - x) ? before : after};
  }

  int XOf(EchoPosition p) const {
    const RowAddress r = RowOf(p);
    const auto w = Wrap(r.line);
    const std::size_t start = w->rowStarts[r.row];
    return Measure(std::string_view(w->text).substr(start, p.offset - start));
  }

  EchoPosition PositionAt(int x, int y) const {
    if (Empty()) return {};
    const long long row = y < 0 ? 0 : y / std::max(1, rowHeight);
    long long left = row;
    const RowAddress r = Move(TopRow(), left);
    // Rows left over mean that the point is below the last row.
    if (left > 0) return End();
    return AtX(r, x);
  }

  // The position before the character under a point (words and lines are
  // chosen by it, not by the nearest boundary).
  EchoPosition CharacterAt(int x, int y) const {
    const EchoPosition p = PositionAt(x, y);
    // PositionAt rounds to the nearest boundary, which may be the far side of the character. With
    // characters 10 pixels wide, x = 16 gives the boundary at 20, and one step back gives the
    // character that covers 10 to 20.
    if (Empty() || p.offset == 0 || XOf(p) <= x) return p;
    return {p.line, PreviousBoundary(Wrap(p.line)->text, p.offset)};
  }

  EchoPosition PreviousPosition(EchoPosition p) const {
    if (p.offset > 0) return {p.line, PreviousBoundary(Wrap(p.line)->text, p.offset)};
    if (p.line == 0) return p;
    // The line break counts as one step: from a line's start the caret goes to the end of the line
    // before.
    return {p.line - 1, DisplayLength(p.line - 1)};
  }

  EchoPosition NextPosition(EchoPosition p) const {
    const std::size_t length = DisplayLength(p.line);
    if (p.offset < length) return {p.line, NextBoundary(Wrap(p.line)->text, p.offset)};
    if (p.line + 1 >= Count()) return p;
    return {p.line + 1, 0};
  }

  // The start of the word at or before p (Ctrl+Left).
  EchoPosition PreviousWord(EchoPosition p) const {
    // From a line's start this goes only to the end of the line before. Elsewhere it passes
    // whatever is not a word and then the word itself: in "foo, bar" it goes from 8 to 5 and then
    // to 0.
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
    // At a line's end this goes to the start of the next line, whether or not a word starts there.
    // In "foo, bar" it goes from 0 to 5, past the word, the comma and the space.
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
    // Past the last character, as after a click right of the text, the last character decides.
    if (at >= text.size()) at = PreviousBoundary(text, text.size());
    const int kind = KindAt(text, at);
    std::size_t s = at, e = NextBoundary(text, at);
    // Other characters don't group: in "a==b" each "=" is a unit of its own.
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
    // Ends at the start of the next line, so that the line break is selected too. The last line
    // has no break and ends with its text.
    end = p.line + 1 < Count() ? EchoPosition{p.line + 1, 0}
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

  // Stops following the newest line, keeping the view where it is.
  void Unfollow() {
    if (!following) return;
    // Saves the top before the flag is cleared, since TopRow reads it from then on.
    top = StartOf(EndTop());
    following = false;
  }

  // The caret was moved by the user: back at the end, the view follows the
  // newest line; elsewhere it stays, with the caret in view.
  void CaretMoved() {
    if (focus == End()) {
      following = true;
      return;
    }
    Unfollow();
    ScrollTo(focus);
    // ScrollTo may have gone to the end's top, which sets following again. The caret is not at the
    // end here, so the view is fixed at that place to stay put when lines arrive.
    if (following) {
      following = false;
      top = StartOf(EndTop());
    }
  }

  // p moved by rows, keeping its place across the row.
  EchoPosition MoveRows(EchoPosition p, long long rows) const {
    const int x = XOf(p);
    long long left = rows;
    const RowAddress r = Move(RowOf(p), left);
    // A move that runs out of rows goes to the very start or end of the echo: Up on the first row
    // puts the caret at its first character.
    if (left < 0) return {};
    if (left > 0) return End();
    return AtX(r, x);
  }

  EchoPosition RowEndOf(EchoPosition p) const {
    const RowAddress r = RowOf(p);
    const auto w = Wrap(r.line);
    if (r.row + 1 == w->rowStarts.size()) return {r.line, w->text.size()};
    std::size_t end = w->rowStarts[r.row + 1];
    // The offset where the next row starts would put the caret on that row, so it stops before the
    // last of the spaces that ended this one. A space is one byte, so the step can't land inside a
    // character.
    if (IsSpace(w->text[end - 1])) --end;
    return {r.line, end};
  }

  // The shown text's length in UTF-16 code units of a line's first bytes.
  static std::uint64_t Utf16Units(std::string_view text) {
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      // First bytes from 0xF0 start four-byte characters, which take two UTF-16 units; any other
      // first byte counts one. "a…" is 4 bytes and 2 units.
      if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
  }
};

std::string CopyTooLargeText(std::uint64_t selected, std::uint64_t limit) {
  return "The selection is " + ByteSizeText(selected) + " of text, more than Copy takes (" +
         ByteSizeText(limit) + "). Select less and copy again.";
}

EchoModel::EchoModel() : impl_(std::make_unique<Impl>()) {}
EchoModel::~EchoModel() = default;

void EchoModel::AppendLines(std::string_view lines) {
  Impl& m = *impl_;
  // Has to be read before appending, as End moves with each line added.
  const bool caretAtEnd = m.anchor == m.focus && m.focus == m.End();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = lines.find('\n', start);
    // Also reached for empty input and after a final '\n', so either adds an empty line: "a\n"
    // gives "a" and "".
    if (end == std::string_view::npos) {
      m.store.Append(lines.substr(start));
      break;
    }
    m.store.Append(lines.substr(start, end - start));
    start = end + 1;
  }
  m.Trim();
  // A caret that waited at the end goes along with the newest line; a selection, or a caret
  // elsewhere, stays on its text.
  if (m.following && caretAtEnd) m.anchor = m.focus = m.End();
}

void EchoModel::StartFile() {
  impl_->store.StartFile();
}

void EchoModel::SetBudget(std::size_t bytes) {
  impl_->store.SetBudget(bytes);
  impl_->wrapped.clear();
}

void EchoModel::SetDroppingLines(DroppingLines hook) {
  impl_->dropping = std::move(hook);
}

const EchoStore& EchoModel::Store() const {
  return impl_->store;
}

std::size_t EchoModel::LineCount() const {
  return impl_->Count();
}

std::string_view EchoModel::LineBytes(std::size_t line) const {
  return impl_->store.Bytes(line);
}

std::string EchoModel::DisplayText(std::size_t line) const {
  return impl_->Display(line);
}

std::string EchoModel::Text() const {
  return TextBetween({}, End());
}

std::string EchoModel::TextBetween(EchoPosition from, EchoPosition to) const {
  const Impl& m = *impl_;
  if (m.Empty()) return {};
  EchoPosition s = m.Clamp(std::min(from, to));
  EchoPosition e = m.Clamp(std::max(from, to));
  if (s == e) return {};
  std::string text;
  // SizeBetween counts from running totals, so the size is known before any line in between is
  // read.
  text.reserve(static_cast<std::size_t>(SizeBetween(s, e)));
  for (std::size_t line = s.line; line <= e.line; ++line) {
    if (line > s.line) text += '\n';
    // Lines taken whole are appended straight to the result; only the first and the last need a
    // text of their own to cut from.
    if (line != s.line && line != e.line) {
      AppendShownLine(m.store.Bytes(line), text);
      continue;
    }
    const std::string shown = m.Display(line);
    const std::size_t a = line == s.line ? s.offset : 0;
    const std::size_t b = line == e.line ? e.offset : shown.size();
    text.append(shown, a, b - a);
  }
  return text;
}

std::uint64_t EchoModel::SizeBetween(EchoPosition from, EchoPosition to) const {
  const Impl& m = *impl_;
  if (m.Empty()) return 0;
  const EchoPosition s = m.Clamp(std::min(from, to));
  const EchoPosition e = m.Clamp(std::max(from, to));
  if (s.line == e.line) return e.offset - s.offset;
  // The lines from s's to e's, less what lies before s and after e.
  const std::uint64_t lines = m.store.Before(e.line).utf8 - m.store.Before(s.line).utf8;
  return lines + (e.line - s.line) - s.offset + e.offset;
}

std::size_t EchoModel::MemoryBytes() const {
  std::size_t bytes = impl_->store.MemoryBytes();
  // Counts the cached texts and row starts but not the map's own nodes, so the sum is an estimate.
  // It varies with the lines wrapped so far.
  for (const auto& [line, w] : impl_->wrapped) {
    bytes +=
        sizeof(Impl::Wrapped) + w->text.capacity() + w->rowStarts.capacity() * sizeof(std::size_t);
  }
  return bytes;
}

std::size_t EchoModel::EchoBytes() const {
  return static_cast<std::size_t>(impl_->store.KeptBytes());
}

std::uint64_t EchoModel::Utf16Length() const {
  const Impl& m = *impl_;
  if (m.Empty()) return 0;
  // One unit for each line break between lines; there is none after the last.
  return m.store.Before(m.Count()).utf16 + (m.Count() - 1);
}

std::uint64_t EchoModel::Utf16Offset(EchoPosition p) const {
  const Impl& m = *impl_;
  if (m.Empty()) return 0;
  p = m.Clamp(p);
  const std::string& text = m.Wrap(p.line)->text;
  return m.store.Before(p.line).utf16 + p.line +
         Impl::Utf16Units(std::string_view(text).substr(0, p.offset));
}

EchoPosition EchoModel::AtUtf16(std::uint64_t offset) const {
  const Impl& m = *impl_;
  if (m.Empty()) return {};
  const std::size_t line = m.store.LineAtUtf16(offset);
  // Each earlier line contributes one unit for its break, as in Utf16Offset, of which this is the
  // reverse.
  const std::uint64_t start = m.store.Before(line).utf16 + line;
  const std::string& text = m.Wrap(line)->text;
  std::uint64_t left = offset > start ? offset - start : 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::uint64_t units = c >= 0xF0 ? 2 : 1;
    // An offset between the two units of a pair gives the place before that character, and one
    // past the line's text gives its end.
    if (left < units) break;
    left -= units;
    i = NextBoundary(text, i);
  }
  return {line, i};
}

void EchoModel::SetMetrics(MeasureText measure, int rowHeight) {
  impl_->measure = std::move(measure);
  // At least 1, since VisibleRows advances by it and would not finish with 0.
  impl_->rowHeight = std::max(1, rowHeight);
  impl_->Rewrap();
}

void EchoModel::SetViewSize(int width, int height) {
  // Only the width decides where lines break, so a new height keeps the cached rows.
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
  if (impl_->Empty() || rows == 0) return;
  impl_->SetTop(impl_->Moved(impl_->TopRow(), rows));
}

void EchoModel::ScrollToStart() {
  // If the whole echo fits in the view, the start is also the end's top and the view goes on
  // following.
  impl_->SetTop({});
}

void EchoModel::ScrollToEnd() {
  Impl& m = *impl_;
  m.following = true;
  // A plain caret goes to the end too, so that AppendLines carries it along; a selection is left
  // as it is.
  if (m.anchor == m.focus) m.anchor = m.focus = m.End();
}

bool EchoModel::NewestInView() const {
  // Can be true without following, for instance when the caret was moved up within the last page.
  return impl_->Empty() || impl_->TopRow() == impl_->EndTop();
}

std::vector<EchoRow> EchoModel::VisibleRows() const {
  std::vector<EchoRow> rows;
  if (impl_->Empty()) return rows;
  const EchoPosition selStart = std::min(impl_->anchor, impl_->focus);
  const EchoPosition selEnd = std::max(impl_->anchor, impl_->focus);
  Impl::RowAddress r = impl_->TopRow();
  // Includes a row cut off at the bottom: a height of 50 with rows of 20 gives tops 0, 20 and 40,
  // although PageRows counts 2.
  for (int top = 0; top < impl_->height; top += impl_->rowHeight) {
    const auto w = impl_->Wrap(r.line);
    EchoRow row;
    row.line = r.line;
    row.start = w->rowStarts[r.row];
    const bool lastRow = r.row + 1 == w->rowStarts.size();
    row.end = lastRow ? w->text.size() : w->rowStarts[r.row + 1];
    row.text = w->text.substr(row.start, row.end - row.start);
    row.top = top;
    // Cuts the selection to this row. Offsets stored in the row are relative to its start, not to
    // the line's.
    const EchoPosition from = std::max(selStart, EchoPosition{r.line, row.start});
    const EchoPosition to = std::min(selEnd, EchoPosition{r.line, row.end});
    if (from < to) {
      row.selectionStart = from.offset - row.start;
      row.selectionEnd = to.offset - row.start;
    }
    row.breakSelected =
        lastRow && selStart <= EchoPosition{r.line, row.end} && selEnd.line > r.line;
    // The selection covers the line break but none of the row's characters, as on an empty line,
    // so an empty range at the row's end marks the place.
    if (row.breakSelected && !(from < to)) {
      row.selectionStart = row.selectionEnd = row.end - row.start;
    }
    rows.push_back(std::move(row));
    long long one = 1;
    r = impl_->Move(r, one);
    // The step wasn't used up, so this was the last row of the echo.
    if (one != 0) break;
  }
  return rows;
}

std::string EchoModel::VisibleText() const {
  std::string text;
  const std::vector<EchoRow> rows = VisibleRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows of one wrapped line are joined again without a break between them.
    if (i > 0 && rows[i].line != rows[i - 1].line) text += '\n';
    text += rows[i].text;
  }
  return text;
}

std::optional<EchoModel::CaretPlace> EchoModel::CaretInView() const {
  const Impl& m = *impl_;
  if (m.Empty()) return CaretPlace{0, 0};
  if (!m.InView(m.focus)) return std::nullopt;
  const Impl::RowAddress r = m.RowOf(m.focus);
  long long rows = 0;
  // Counts rows from the top down to the caret's. InView has already limited this to one page.
  for (Impl::RowAddress at = m.TopRow(); at < r; ++rows) {
    long long one = 1;
    at = m.Move(at, one);
    if (one != 0) break;
  }
  return CaretPlace{m.XOf(m.focus), static_cast<int>(rows) * m.rowHeight};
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
  return TextBetween(impl_->anchor, impl_->focus);
}

std::uint64_t EchoModel::SelectedSize() const {
  return SizeBetween(impl_->anchor, impl_->focus);
}

void EchoModel::Select(EchoPosition anchor, EchoPosition focus, bool scrollIntoView) {
  Impl& m = *impl_;
  m.anchor = m.Clamp(anchor);
  m.focus = m.Clamp(focus);
  // Without this the view and its following stay as they were, even if the caret is now outside.
  if (scrollIntoView) m.CaretMoved();
}

void EchoModel::SelectAll() {
  impl_->anchor = {};
  impl_->focus = impl_->End();
}

EchoPosition EchoModel::End() const {
  return impl_->End();
}

EchoPosition EchoModel::PositionAt(int x, int y) const {
  return impl_->PositionAt(x, y);
}

std::pair<EchoPosition, EchoPosition> EchoModel::WordAround(EchoPosition p) const {
  std::pair<EchoPosition, EchoPosition> word;
  if (impl_->Empty()) return word;
  impl_->WordAt(impl_->Clamp(p), word.first, word.second);
  return word;
}

std::pair<EchoPosition, EchoPosition> EchoModel::LineAround(EchoPosition p) const {
  std::pair<EchoPosition, EchoPosition> line;
  if (impl_->Empty()) return line;
  impl_->LineAt(impl_->Clamp(p), line.first, line.second);
  return line;
}

std::pair<EchoPosition, EchoPosition> EchoModel::RowAround(EchoPosition p) const {
  const Impl& m = *impl_;
  if (m.Empty()) return {};
  const Impl::RowAddress r = m.RowOf(p);
  const auto w = m.Wrap(r.line);
  const bool lastRow = r.row + 1 == w->rowStarts.size();
  return {{r.line, w->rowStarts[r.row]},
          {r.line, lastRow ? w->text.size() : w->rowStarts[r.row + 1]}};
}

void EchoModel::Reveal(EchoPosition p) {
  Impl& m = *impl_;
  if (m.Empty() || m.InView(p)) return;
  // The caret stays where it is. Following ends unless the scroll reaches the end's top, where
  // SetTop turns it on again.
  m.Unfollow();
  m.ScrollTo(m.Clamp(p));
}

bool EchoModel::Key(EchoKey key, bool shift, bool ctrl) {
  Impl& m = *impl_;
  // Scrolls without moving the caret or the selection, so it comes before the code that does.
  if (ctrl && (key == EchoKey::Up || key == EchoKey::Down)) {
    ScrollRows(key == EchoKey::Up ? -1 : 1);
    return true;
  }
  if (m.Empty()) return true;
  const EchoPosition from = m.focus;
  const EchoPosition selStart = std::min(m.anchor, m.focus);
  const EchoPosition selEnd = std::max(m.anchor, m.focus);
  const bool selected = m.anchor != m.focus;
  EchoPosition to = from;
  switch (key) {
    case EchoKey::Left:
      // Without Shift, a selection collapses to the side the arrow points to instead of moving on
      // from the caret.
      if (selected && !shift) {
        to = selStart;
      } else {
        to = ctrl ? m.PreviousWord(from) : m.PreviousPosition(from);
      }
      break;
    case EchoKey::Right:
      if (selected && !shift) {
        to = selEnd;
      } else {
        to = ctrl ? m.NextWord(from) : m.NextPosition(from);
      }
      break;
    case EchoKey::Up:
      to = m.MoveRows(from, -1);
      break;
    case EchoKey::Down:
      to = m.MoveRows(from, 1);
      break;
    case EchoKey::PageUp:
    case EchoKey::PageDown: {
      const int rows = key == EchoKey::PageUp ? -m.PageRows() : m.PageRows();
      to = m.MoveRows(from, rows);
      // The page turns with the caret, as in a text box.
      ScrollRows(rows);
      break;
    }
    case EchoKey::Home:
      to = ctrl ? EchoPosition{} : m.StartOf(m.RowOf(from));
      break;
    case EchoKey::End:
      to = ctrl ? m.End() : m.RowEndOf(from);
      break;
  }
  m.focus = to;
  // With Shift the anchor stays behind, which extends or shrinks the selection.
  if (!shift) m.anchor = to;
  m.CaretMoved();
  return true;
}

void EchoModel::Press(int x, int y, int clicks, bool shift) {
  Impl& m = *impl_;
  m.dragging = true;
  m.dragUnit = std::clamp(clicks, 1, 3);
  if (m.Empty()) return;
  // Words and lines are chosen by the character under the pointer; a single click places the caret
  // at the nearest boundary.
  const EchoPosition p = clicks >= 2 ? m.CharacterAt(x, y) : m.PositionAt(x, y);
  if (m.dragUnit == 1 && shift) {
    m.focus = p;
    // An empty unit at the old anchor, so that a drag after Shift+click turns around that anchor
    // and not around the clicked place.
    m.unitStart = m.unitEnd = m.anchor;
  } else {
    m.UnitAt(p, m.unitStart, m.unitEnd);
    m.anchor = m.unitStart;
    m.focus = m.unitEnd;
  }
  if (m.focus == m.End()) {
    m.following = true;
  } else {
    // Holds the view still under the pointer while new lines arrive.
    m.Unfollow();
  }
}

void EchoModel::DragTo(int x, int y) {
  Impl& m = *impl_;
  if (!m.dragging || m.Empty()) return;
  if (y < 0) {
    // Scrolls one row for each call, so going on scrolling needs further calls while the pointer
    // is outside.
    ScrollRows(-1);
  } else if (y >= m.height) {
    ScrollRows(1);
  }
  // After scrolling, a pointer outside the view is taken to be on its first or last pixel row, so
  // the selection reaches only what is shown.
  const int inside = std::clamp(y, 0, std::max(0, m.height - 1));
  const EchoPosition p = m.dragUnit >= 2 ? m.CharacterAt(x, inside) : m.PositionAt(x, inside);
  EchoPosition start, end;
  m.UnitAt(p, start, end);
  // Dragging back swaps the ends so that the pressed unit stays selected. With the word at 4 to 7
  // pressed, going back to a word at 0 to 3 gives anchor 7 and focus 0; going on to one at 8 to 11
  // gives anchor 4 and focus 11.
  if (p < m.unitStart) {
    m.anchor = m.unitEnd;
    m.focus = start;
  } else {
    m.anchor = m.unitStart;
    m.focus = std::max(m.unitEnd, end);
  }
  if (m.focus == m.End()) {
    m.following = true;
  } else {
    m.Unfollow();
  }
}

void EchoModel::Release() {
  impl_->dragging = false;
}

bool EchoModel::Dragging() const {
  return impl_->dragging;
}

}  // namespace t310
