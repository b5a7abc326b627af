// The echo of a window's runs and the read-only text view that shows it,
// without a toolkit: a window only measures text, paints the rows this model
// lays out, and turns the user's input into its calls.
//
// The echo is bytes, kept in large blocks with an index of where each line
// starts, so that it costs about its own size however many lines it has. It
// is appended to in batches and never cleared: the echo of every run stays
// below that of the runs before it. A line once appended never changes.
//
// Each line is shown as its display text: the bytes as UTF-8 where the line
// is valid UTF-8, else one character per byte as if Latin-1 (ScreenUtf8), and
// a null byte as "␀" (U+2400). Every position in the model is a
// (line, offset) pair, the offset counting bytes of the line's display text
// and always on a character's boundary.
//
// The view: the lines are word-wrapped to the view's width into rows of one
// height, measured by the window's measuring function. Only the lines in
// view (and those passed over while scrolling) are wrapped, never the whole
// echo. The view's top is always the start of a row. The view follows the
// newest line: appending lines puts the newest line's last row at the bottom
// (or shows every line, if all fit), and so does every resize, until the
// user scrolls away from the end; the user's place is then kept (the row
// holding the same text stays at the top) until they scroll back to the end
// or lines are appended.
//
// There is no visible caret. Keys without Shift scroll (Up/Down a row, Page
// Up/Down a page, Home/End and Ctrl+Home/End to the first and the newest
// line) and leave the selection as it was; with Shift they move the
// selection's moving end (Left/Right a character, Ctrl+Left/Right a word,
// Up/Down a row, Page Up/Down a page, Home/End the row's start and end,
// Ctrl+Home/End the echo's start and end), starting from the last place
// clicked if that is in view, else from the start of the top row, and
// scroll to keep that end in view. Mouse: a press places the selection's
// both ends (with Shift, only the moving end), a drag moves its moving end
// (and scrolls a row when dragged above or below the view), a double press
// selects a word, a triple press a line and its line break.
//
// Appending lines never changes the selection. The selected text is display
// text with '\n' between lines.
//
// Coordinates are pixels relative to the text area's top left corner (the
// window adds its margins). Not thread-safe; one window's thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace t310 {

// A place in the echo: before the character at byte offset of the line's
// display text (offset == its length: at the line's end).
struct EchoPosition {
  std::size_t line = 0;
  std::size_t offset = 0;

  friend bool operator==(const EchoPosition&, const EchoPosition&) = default;
  friend auto operator<=>(const EchoPosition&, const EchoPosition&) = default;
};

// One row of the view, for painting.
struct EchoRow {
  std::size_t line = 0;
  // The row's part of the line's display text: [start, end).
  std::size_t start = 0;
  std::size_t end = 0;
  // The row's text (display text, UTF-8).
  std::string text;
  // The selected part of the row, in bytes of text: [selectionStart,
  // selectionEnd); empty if none of it is selected.
  std::size_t selectionStart = 0;
  std::size_t selectionEnd = 0;
  // The selection goes on past this row's end to the next line (the row is
  // its line's last); a window shows that as a space's width selected after
  // selectionEnd (which is then the row's end, also when nothing of the row
  // itself is selected).
  bool breakSelected = false;
  // The row's top, in pixels from the text area's top.
  int top = 0;
};

// Keys the view answers.
enum class EchoKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

class EchoModel {
 public:
  // The width in pixels of a piece of display text (UTF-8, no line break) in
  // the view's font.
  using MeasureText = std::function<int(std::string_view text)>;

  EchoModel();
  ~EchoModel();
  EchoModel(const EchoModel&) = delete;
  EchoModel& operator=(const EchoModel&) = delete;

  // ---- The echo ----

  // Appends lines, separated by '\n' (so "" is one empty line and "a\n" two
  // lines, the second empty), and brings the newest line into view; from
  // then on the view follows it.
  void AppendLines(std::string_view lines);
  std::size_t LineCount() const;
  // The bytes of a line, as appended. line < LineCount().
  std::string_view LineBytes(std::size_t line) const;
  // A line as shown (see above).
  std::string DisplayText(std::size_t line) const;
  // Every line's display text, with '\n' between lines.
  std::string Text() const;
  // What the echo and its index take in memory, in bytes (capacity, not
  // use), and the bytes appended; for benchmarks.
  std::size_t MemoryBytes() const;
  std::size_t EchoBytes() const;

  // ---- The view's geometry ----

  // The font's measuring function and row height (> 0). Rows are wrapped
  // anew; the view keeps following the newest line or keeps its place.
  void SetMetrics(MeasureText measure, int rowHeight);
  // The text area's size in pixels. As above.
  void SetViewSize(int width, int height);
  int ViewWidth() const;
  int ViewHeight() const;
  int RowHeight() const;
  // Rows fully in view (at least 1).
  int PageRows() const;

  // ---- Scrolling ----

  // Whether the view follows the newest line (see above).
  bool FollowsNewest() const;
  // The position at the start of the top row.
  EchoPosition Top() const;
  // Scroll by rows (negative: up), as the user does; stops at either end.
  void ScrollRows(int rows);
  // Scroll to the first line, and to the end (following the newest line).
  void ScrollToStart();
  void ScrollToEnd();
  // Whether the newest line's last row is fully in view.
  bool NewestInView() const;

  // ---- Painting ----

  // The rows in view, top to bottom, the last possibly cut off by the view's
  // bottom. Wraps only those lines.
  std::vector<EchoRow> VisibleRows() const;
  // The text in view: the visible part of each line in view, lines separated
  // by '\n' (what a screen reader is given).
  std::string VisibleText() const;

  // ---- Selection ----

  // The selection's fixed end and moving end; no selection if equal.
  EchoPosition Anchor() const;
  EchoPosition Focus() const;
  bool HasSelection() const;
  // The selected text: display text, '\n' between lines.
  std::string SelectedText() const;
  // Selects from anchor to focus (clamped to the echo).
  void Select(EchoPosition anchor, EchoPosition focus);
  void SelectAll();

  // The position nearest to a point of the text area (above the view: in the
  // top row; below the last row: at the echo's end).
  EchoPosition PositionAt(int x, int y) const;

  // ---- Input ----

  // A key, with Shift and Ctrl as held. Returns whether the view answers it.
  bool Key(EchoKey key, bool shift, bool ctrl);
  // A mouse press at a point: clicks is 1, 2 (a word) or 3 (a line).
  void Press(int x, int y, int clicks, bool shift);
  // The mouse moved to a point with the button held after a press; a point
  // above or below the view also scrolls a row towards it (a window repeats
  // the call on a timer while the mouse stays there).
  void DragTo(int x, int y);
  // The button was released.
  void Release();
  bool Dragging() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace t310
