// The echo of a window's runs and the read-only text view that shows it,
// without a toolkit: a window only measures text, paints the rows this model
// lays out, and turns the user's input into its calls.
//
// The lines are kept by an EchoStore: appended in batches, each run's echo a
// file of its own (StartFile()), within a budget past which the oldest files'
// echo is dropped whole and one line says so (echo_store.h). The view, the
// caret, the selection and the user's place survive a drop: they stay on the
// same text, and what lay in the dropped part moves to the top (a selection
// wholly there is cleared).
//
// Each line is shown as ShownLine() of its bytes (screen_text.h). Every
// position in the model is a (line, offset) pair, the offset counting bytes
// of the line's shown text and always on a character's boundary.
//
// The view: the lines are word-wrapped to the view's width into rows of one
// height, measured by the window's measuring function. Only the lines in
// view (and those passed over while scrolling) are wrapped, never the whole
// echo. The view's top is always the start of a row.
//
// The caret and the selection, as in a read-only text box: the caret is the
// selection's moving end (Focus()), the anchor its fixed end; no selection
// when they are equal. Keys move the caret (Left/Right a character,
// Ctrl+Left/Right a word, Up/Down a row, Page Up/Down a page, scrolling the
// view by as much, Home/End the row's start and end, Ctrl+Home/End the
// echo's start and end) and scroll to keep it in view; without Shift they
// drop the selection (Left and Right first go to its start or end), with
// Shift they extend it. Ctrl+Up/Down scroll a row and leave the caret.
// Mouse: a press places the caret (with Shift, extends the selection to
// it), a drag extends it (and scrolls a row when dragged above or below the
// view), a double press selects a word, a triple press a line and its line
// break.
//
// Following the newest line, as terminal windows and log viewers do: while
// the user is at the end, appended lines put the newest line's last row at
// the bottom (or show every line, if all fit), a caret at the echo's end
// stays there, and every resize keeps the bottom. Once the user scrolls up,
// or moves the caret or the selection away from the end, the view stays
// where they put it (the row holding the same text stays at the top),
// through every append and resize, until they return to the end: the caret
// moved to the echo's end (Ctrl+End, or End, Down or Page Down on the last
// row), the view scrolled to the bottom, or ScrollToEnd().
//
// Appending lines never changes the selection. The selected text is shown
// text with '\n' between lines.
//
// Coordinates are pixels relative to the text area's top left corner (the
// window adds its margins). Not thread-safe; one window's thread uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "echo_store.h"

namespace t310 {

// The largest selection Copy puts on the clipboard, in bytes of shown text:
// the echo of eight max-size files, far more than anyone pastes, which both
// windows copy well within a second (bench/long_batch_bench), while a larger
// one would hold the window for seconds and ask the clipboard for hundreds
// of MB.
inline constexpr std::uint64_t kCopyLimitBytes = 32'000'000;

// The box shown instead of copying a larger selection.
std::string CopyTooLargeText(std::uint64_t selected, std::uint64_t limit);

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
  // The width in pixels of a piece of shown text (UTF-8, no line break) in
  // the view's font.
  using MeasureText = std::function<int(std::string_view text)>;
  // Called before lines [0, count) are dropped, while they are still there.
  using DroppingLines = std::function<void(std::size_t count)>;

  EchoModel();
  ~EchoModel();
  EchoModel(const EchoModel&) = delete;
  EchoModel& operator=(const EchoModel&) = delete;

  // ---- The echo ----

  // Appends lines, separated by '\n' (so "" is one empty line and "a\n" two
  // lines, the second empty); while the view follows the newest line it
  // brings it into view. Then drops the oldest files' echo if the budget is
  // passed.
  void AppendLines(std::string_view lines);
  // The next lines appended are a new file's echo (a run starts).
  void StartFile();
  // The budget (kEchoBudgetBytes unless set); applies from the next append.
  void SetBudget(std::size_t bytes);
  void SetDroppingLines(DroppingLines hook);
  const EchoStore& Store() const;
  std::size_t LineCount() const;
  // The bytes of a line, as appended (the dropped-echo line's text for it).
  // line < LineCount().
  std::string_view LineBytes(std::size_t line) const;
  // A line as shown (see above).
  std::string DisplayText(std::size_t line) const;
  // Every line's shown text, with '\n' between lines.
  std::string Text() const;
  // The shown text from one position to another, '\n' between lines.
  std::string TextBetween(EchoPosition from, EchoPosition to) const;
  // Its length in bytes, counted without making it.
  std::uint64_t SizeBetween(EchoPosition from, EchoPosition to) const;
  // What the echo and its index take in memory, in bytes (capacity, not
  // use), and the bytes kept; for benchmarks.
  std::size_t MemoryBytes() const;
  std::size_t EchoBytes() const;

  // ---- Offsets in UTF-16 code units, for assistive technology ----

  // The whole shown text's length, '\n' between lines counted.
  std::uint64_t Utf16Length() const;
  std::uint64_t Utf16Offset(EchoPosition p) const;
  // The position at an offset (within a surrogate pair: before it).
  EchoPosition AtUtf16(std::uint64_t offset) const;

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
  // Scroll to the first line; and to the end, following the newest line (a
  // caret without a selection goes to the end too).
  void ScrollToStart();
  void ScrollToEnd();
  // Whether the newest line's last row is fully in view.
  bool NewestInView() const;

  // ---- Painting ----

  // The rows in view, top to bottom, the last possibly cut off by the view's
  // bottom. Wraps only those lines.
  std::vector<EchoRow> VisibleRows() const;
  // The text in view: the visible part of each line in view, lines separated
  // by '\n'.
  std::string VisibleText() const;
  // Where the caret is painted: its row's top in pixels from the text area's
  // top and its x, or nullopt when it is out of view.
  struct CaretPlace {
    int x = 0;
    int top = 0;
  };
  std::optional<CaretPlace> CaretInView() const;

  // ---- Selection and caret ----

  // The selection's fixed end and moving end (the caret); no selection if
  // equal.
  EchoPosition Anchor() const;
  EchoPosition Focus() const;
  EchoPosition Caret() const { return Focus(); }
  bool HasSelection() const;
  // The selected text: shown text, '\n' between lines.
  std::string SelectedText() const;
  // Its length in bytes, counted without making it (at once, however large).
  std::uint64_t SelectedSize() const;
  // Selects from anchor to focus (clamped to the echo); the caret goes to
  // focus, and into view if scrollIntoView.
  void Select(EchoPosition anchor, EchoPosition focus, bool scrollIntoView = false);
  void SelectAll();
  // The echo's end.
  EchoPosition End() const;

  // The position nearest to a point of the text area (above the view: in the
  // top row; below the last row: at the echo's end).
  EchoPosition PositionAt(int x, int y) const;
  // The word and the line around a position, as a double and a triple press
  // select them (the line with its line break).
  std::pair<EchoPosition, EchoPosition> WordAround(EchoPosition p) const;
  std::pair<EchoPosition, EchoPosition> LineAround(EchoPosition p) const;
  // The row around a position at the view's width: its start and end (a
  // row broken inside its line ends where the next begins).
  std::pair<EchoPosition, EchoPosition> RowAround(EchoPosition p) const;
  // Scrolls so that a position is in view, as the user's scrolling does.
  void Reveal(EchoPosition p);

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
