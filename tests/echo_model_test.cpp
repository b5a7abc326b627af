// The echo and its text view without a toolkit: what is kept and shown, word
// wrapping, following the newest line, selection by mouse and keys. Text is
// measured as 10 pixels a character in rows of 10 pixels, so a view 50
// pixels wide holds 5 characters a row and one 30 high holds 3 rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "echo_model.h"

namespace t310 {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kCharWidth = 10;
constexpr int kRowHeight = 10;

int Characters(std::string_view text) {
  int n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void Measured(EchoModel& model, int columns, int rows) {
  model.SetMetrics([](std::string_view text) { return kCharWidth * Characters(text); }, kRowHeight);
  model.SetViewSize(columns * kCharWidth, rows * kRowHeight);
}

// The rows in view as "text" (selected part in brackets).
std::vector<std::string> Rows(const EchoModel& model) {
  std::vector<std::string> rows;
  for (const EchoRow& row : model.VisibleRows()) {
    std::string text = row.text;
    if (row.selectionStart < row.selectionEnd) {
      const std::string_view all = row.text;
      text = std::string(all.substr(0, row.selectionStart)) + '[' +
             std::string(all.substr(row.selectionStart, row.selectionEnd - row.selectionStart)) +
             ']' + std::string(all.substr(row.selectionEnd));
    }
    if (row.breakSelected) text += "~";
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Numbered(int count, const char* prefix = "line ") {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = prefix;
    line += std::to_string(i);
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

// ---- What is kept and shown ----

// UTF-16 code units of UTF-8 text: one per character, two beyond U+FFFF.
std::size_t Utf16Units(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

TEST(EchoModel, DisplayTextOfOddBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"ASCII", "a, 1.5", "a, 1.5"},
      {"valid UTF-8 as it is", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a stray byte: each byte one character", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"a line with a stray byte: its valid UTF-8 too", "\xC3\xA9\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},
      {"a cut-off sequence: its C1 byte written out", "ab\xE2\x82", "ab\xC3\xA2\\x82"},
      {"null", std::string("a\0b", 3), "a\\0b"},
      {"null among stray bytes", std::string("\0\xE9", 2), "\\0\xC3\xA9"},
      {"tab and carriage return", "a\tb\rc", "a\\tb\\rc"},
      {"other controls and DEL", "\x01\x1B[0m\x7F", "\\x01\\x1b[0m\\x7f"},
      {"a C1 character in UTF-8",
       "a\xC2\x9B"
       "b\xC2\xA0",
       "a\\u009bb\xC2\xA0"},
      {"C1 bytes of a line read by bytes", "\x9B\x80\xA0\xFF", "\\x9b\\x80\xC2\xA0\xC3\xBF"},
      {"a backslash stays", "C:\\data\\0.csv", "C:\\data\\0.csv"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EchoModel model;
    model.AppendLines(c.bytes);
    ASSERT_EQ(model.LineCount(), 1u) << c.what;
    EXPECT_EQ(model.LineBytes(0), c.bytes) << c.what;
    EXPECT_EQ(model.DisplayText(0), c.shown) << c.what;
    EXPECT_EQ(model.Text(), c.shown) << c.what;
    const ShownLength length = ShownLineLength(c.bytes);
    EXPECT_EQ(length.utf8, c.shown.size()) << c.what;
    EXPECT_EQ(length.utf16, Utf16Units(c.shown)) << c.what;
  }
}

TEST(EchoModel, EachLineIsShownByItsOwnBytes) {
  // A stray byte in one line of a batch leaves the other lines' UTF-8 as it is.
  EchoModel model;
  model.AppendLines("\xC3\xA9\n\xE9");
  EXPECT_EQ(model.DisplayText(0), "\xC3\xA9");
  EXPECT_EQ(model.DisplayText(1), "\xC3\xA9");
  EXPECT_EQ(model.LineBytes(1), "\xE9");
}

TEST(EchoModel, BatchesAccumulateAsLines) {
  struct Case {
    std::vector<std::string> batches;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{""}, {""}},         {{"a"}, {"a"}},     {{"a\nb"}, {"a", "b"}},
      {{"a\n"}, {"a", ""}}, {{"\n"}, {"", ""}}, {{"a", "b\nc", ""}, {"a", "b", "c", ""}},
      {{"", ""}, {"", ""}},
  };
  for (const Case& c : cases) {
    EchoModel model;
    for (const std::string& batch : c.batches) model.AppendLines(batch);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < model.LineCount(); ++i) {
      lines.emplace_back(model.LineBytes(i));
    }
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.batches);
    EXPECT_EQ(model.Text(), Joined(c.lines));
  }
}

TEST(EchoModel, LongEchoKeepsEveryByteAndCostsAboutItsSize) {
  // Lines of every length around the blocks' sizes, and one larger than any.
  EchoModel model;
  std::vector<std::string> lines;
  std::string batch;
  for (int i = 0; i < 50000; ++i) {
    std::string line(static_cast<std::size_t>(i % 211), static_cast<char>('a' + i % 26));
    line += std::to_string(i);
    lines.push_back(line);
  }
  lines.push_back(std::string(600 * 1024, 'x'));
  lines.push_back("end");
  for (std::size_t i = 0; i < lines.size(); i += 1000) {
    std::vector<std::string> part(
        lines.begin() + static_cast<std::ptrdiff_t>(i),
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), i + 1000)));
    model.AppendLines(Joined(part));
  }
  ASSERT_EQ(model.LineCount(), lines.size());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(model.LineBytes(i), lines[i]) << i;
    bytes += lines[i].size();
  }
  EXPECT_EQ(model.EchoBytes(), bytes);
  EXPECT_LE(model.MemoryBytes(), 2 * bytes);
}

// ---- Wrapping ----

TEST(EchoModel, WrapsAtSpacesElseAnywhere) {
  struct Case {
    const char* line;
    int columns;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"abcde", 5, {"abcde"}},
      {"abcde   ", 5, {"abcde   "}},  // spaces at a row's end take no room
      {"aaa bbb ccc", 5, {"aaa ", "bbb ", "ccc"}},
      {"ab cd ef", 5, {"ab cd ", "ef"}},
      {"ab cde f", 5, {"ab ", "cde f"}},
      {"ab  cd", 5, {"ab  ", "cd"}},
      {"abcdefghij", 5, {"abcde", "fghij"}},
      {"ab cdefghijk", 5, {"ab ", "cdefg", "hijk"}},
      {"1, 512.34, 9999.99", 10, {"1, 512.34, ", "9999.99"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       5,
       {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
      {"", 5, {""}},
      {"abc", 1, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EchoModel model;
    Measured(model, c.columns, 10);
    model.AppendLines(c.line);
    EXPECT_EQ(Rows(model), c.rows) << c.line;
  }
}

TEST(EchoModel, RowsOfALineShowItsDisplayText) {
  EchoModel model;
  Measured(model, 3, 10);
  model.AppendLines(std::string("a\0bc\xE9", 5));
  // "a\0bcé": 6 characters, rows of 3.
  EXPECT_THAT(Rows(model), ElementsAre("a\\0", "bc\xC3\xA9"));
}

TEST(EchoModel, WrapsOnlyTheLinesInView) {
  // Wrapping the whole echo would measure each of its lines at least once.
  EchoModel model;
  int measured = 0;
  model.SetMetrics(
      [&](std::string_view text) {
        ++measured;
        return kCharWidth * Characters(text);
      },
      kRowHeight);
  model.SetViewSize(100, 50);
  model.AppendLines(Joined(Numbered(100000, "some words on line ")));
  ASSERT_EQ(model.VisibleRows().size(), 5u);
  model.ScrollRows(-20);
  model.VisibleRows();
  model.SetViewSize(80, 50);
  model.VisibleRows();
  model.Key(EchoKey::PageUp, true, false);
  model.SelectAll();
  EXPECT_LT(measured, 2000);
}

TEST(EchoModel, ALongLineCostsInProportionToItsLength) {
  // The longest line a data file may have, without a space, and one of
  // words: each row measures only about its own text.
  const std::string lines[] = {std::string(64 * 1024, 'x'), Joined(Numbered(6000, "w"))};
  for (const std::string& line : lines) {
    EchoModel model;
    std::size_t measuredBytes = 0;
    model.SetMetrics(
        [&](std::string_view text) {
          measuredBytes += text.size();
          return kCharWidth * Characters(text);
        },
        kRowHeight);
    model.SetViewSize(1000, 50);
    std::string oneLine = line;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    model.AppendLines(oneLine);
    const std::vector<EchoRow> rows = model.VisibleRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().end, oneLine.size());
    EXPECT_LE(rows.back().text.size(), 100u);
    EXPECT_LT(measuredBytes, 40 * oneLine.size());
  }
}

// ---- Following the newest line ----

TEST(EchoModel, FollowsTheNewestLineOnlyWhileTheUserIsAtTheEnd) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines(Joined(Numbered(10)));
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 7", "line 8", "line 9"));

  model.ScrollRows(-2);
  EXPECT_FALSE(model.FollowsNewest());
  EXPECT_FALSE(model.NewestInView());
  EXPECT_THAT(Rows(model), ElementsAre("line 5", "line 6", "line 7"));

  // Appending leaves the user's place, and so does a resize.
  model.AppendLines("line 10\nline 11");
  EXPECT_FALSE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 5", "line 6", "line 7"));
  model.SetViewSize(200, 40);
  EXPECT_THAT(Rows(model), ElementsAre("line 5", "line 6", "line 7", "line 8"));
  model.SetViewSize(200, 30);

  // Scrolling back to the end follows again; scrolling on stops there.
  model.ScrollRows(1);
  EXPECT_FALSE(model.FollowsNewest());
  model.ScrollRows(50);
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 9", "line 10", "line 11"));
  model.AppendLines("line 12");
  EXPECT_THAT(Rows(model), ElementsAre("line 10", "line 11", "line 12"));
}

TEST(EchoModel, WhatLeavesTheEndAndWhatReturnsToIt) {
  // Ten lines in a view three rows high, the caret at the end; the steps,
  // then whether the view follows an appended line.
  struct Step {
    enum { Key, Press, Scroll, ToEnd } kind;
    EchoKey key = EchoKey::End;
    bool shift = false, ctrl = false;
    int x = 0, y = 0;  // Press; Scroll: y rows
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool follows;
  };
  using K = EchoKey;
  const Case cases[] = {
      {"nothing", {}, true},
      {"the caret a row up", {{Step::Key, K::Up}}, false},
      {"the caret a character left", {{Step::Key, K::Left}}, false},
      {"a selection backwards", {{Step::Key, K::Left, true}}, false},
      {"a click in the text", {{Step::Press, K::End, false, false, 20, 10}}, false},
      {"a click below the last row", {{Step::Press, K::End, false, false, 20, 100}}, true},
      {"up, then down again", {{Step::Key, K::Up}, {Step::Key, K::Down}}, true},
      {"left, then End on the last row", {{Step::Key, K::Left}, {Step::Key, K::End}}, true},
      {"to the start, then Ctrl+End",
       {{Step::Key, K::Home, false, true}, {Step::Key, K::End, false, true}},
       true},
      {"to the start, then pages down",
       {{Step::Key, K::Home, false, true},
        {Step::Key, K::PageDown},
        {Step::Key, K::PageDown},
        {Step::Key, K::PageDown},
        {Step::Key, K::PageDown}},
       true},
      {"a selection from the start to the end",
       {{Step::Key, K::Home, false, true}, {Step::Key, K::End, true, true}},
       true},
      {"the wheel up", {{Step::Scroll, K::End, false, false, 0, -1}}, false},
      {"the wheel up and down again",
       {{Step::Scroll, K::End, false, false, 0, -4}, {Step::Scroll, K::End, false, false, 0, 4}},
       true},
      {"Ctrl+Up scrolls away", {{Step::Key, K::Up, false, true}}, false},
      {"a click, then back to the end",
       {{Step::Press, K::End, false, false, 20, 0}, {Step::ToEnd}},
       true},
  };
  for (const Case& c : cases) {
    EchoModel model;
    Measured(model, 20, 3);
    model.AppendLines(Joined(Numbered(10)));
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Key:
          EXPECT_TRUE(model.Key(step.key, step.shift, step.ctrl)) << c.what;
          break;
        case Step::Press:
          model.Press(step.x, step.y, 1, false);
          model.Release();
          break;
        case Step::Scroll:
          model.ScrollRows(step.y);
          break;
        case Step::ToEnd:
          model.ScrollToEnd();
          break;
      }
    }
    EXPECT_EQ(model.FollowsNewest(), c.follows) << c.what;
    const EchoPosition top = model.Top();
    model.AppendLines("line 10");
    if (c.follows) {
      EXPECT_EQ(model.VisibleText(), "line 8\nline 9\nline 10") << c.what;
    } else {
      EXPECT_EQ(model.Top(), top) << c.what;
    }
  }
}

TEST(EchoModel, ACaretAtTheEndStaysThereAsLinesAreAppended) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines("a\nb");
  EXPECT_EQ(model.Caret(), (EchoPosition{1, 1}));
  model.AppendLines("cc");
  EXPECT_EQ(model.Caret(), (EchoPosition{2, 2}));
  model.Key(EchoKey::Up, false, false);
  EXPECT_EQ(model.Caret(), (EchoPosition{1, 1}));
  model.AppendLines("d");
  EXPECT_EQ(model.Caret(), (EchoPosition{1, 1}));
  EXPECT_FALSE(model.HasSelection());
}

TEST(EchoModel, ResizeKeepsTheNewestLineAtTheBottomOrTheUsersPlace) {
  // Ten lines of 8 characters in a view 10 wide and 3 high, first scrolled
  // by the user (or not), then resized.
  struct Case {
    const char* what;
    int scroll;
    int columns, rows;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"following, narrower", 0, 5, 3, {"8-x", "line ", "9-x"}},
      {"following, shorter", 0, 10, 2, {"line 8-x", "line 9-x"}},
      {"following, taller than the echo",
       0,
       10,
       12,
       {"line 0-x", "line 1-x", "line 2-x", "line 3-x", "line 4-x", "line 5-x", "line 6-x",
        "line 7-x", "line 8-x", "line 9-x"}},
      {"scrolled away, narrower: the top line stays", -3, 5, 3, {"line ", "4-x", "line "}},
      {"scrolled away, wider", -3, 20, 3, {"line 4-x", "line 5-x", "line 6-x"}},
      {"scrolled away, taller than the rest",
       -1,
       10,
       5,
       {"line 5-x", "line 6-x", "line 7-x", "line 8-x", "line 9-x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Numbered(10);
    for (std::string& line : lines) line += "-x";
    EchoModel model;
    Measured(model, 10, 3);
    model.AppendLines(Joined(lines));
    model.ScrollRows(c.scroll);
    model.SetViewSize(c.columns * kCharWidth, c.rows * kRowHeight);
    EXPECT_EQ(Rows(model), c.shown) << c.what;
    EXPECT_EQ(model.FollowsNewest(), c.scroll == 0) << c.what;
  }
}

TEST(EchoModel, TheUsersPlaceInsideAWrappedLineSurvivesAResize) {
  // "aaaa bbbb cccc" wraps into three rows at 5 columns; the user's top row
  // is its second ("bbbb "), which at 10 columns is in its first row.
  EchoModel model;
  Measured(model, 5, 2);
  model.AppendLines("x\naaaa bbbb cccc\ny\nz");
  model.ScrollRows(-2);
  EXPECT_THAT(Rows(model), ElementsAre("bbbb ", "cccc"));
  model.SetViewSize(100, 20);
  EXPECT_THAT(Rows(model), ElementsAre("aaaa bbbb ", "cccc"));
  // Back to the first width, the same top as before.
  model.SetViewSize(50, 20);
  EXPECT_THAT(Rows(model), ElementsAre("bbbb ", "cccc"));
}

// Three lines in a view 10 wide and 5 high: row y = 0, 10, 20.
void ShowThreeLines(EchoModel& model) {
  Measured(model, 10, 5);
  model.AppendLines("alpha beta\ngamma 1.5\ndelta");
}

TEST(EchoModel, KeysMoveTheCaretAsInAReadOnlyTextBox) {
  struct Case {
    EchoKey key;
    bool ctrl;
    EchoPosition caret;
  };
  // From a click at "gamma"'s "m" (line 1, offset 3).
  const Case cases[] = {
      {EchoKey::Left, false, {1, 2}},   {EchoKey::Right, false, {1, 4}},
      {EchoKey::Left, true, {1, 0}},    {EchoKey::Right, true, {1, 6}},
      {EchoKey::Up, false, {0, 3}},     {EchoKey::Down, false, {2, 3}},
      {EchoKey::Home, false, {1, 0}},   {EchoKey::End, false, {1, 9}},
      {EchoKey::Home, true, {0, 0}},    {EchoKey::End, true, {2, 5}},
      {EchoKey::PageUp, false, {0, 0}}, {EchoKey::PageDown, false, {2, 5}},
  };
  for (const Case& c : cases) {
    EchoModel model;
    ShowThreeLines(model);
    model.Press(30, 10, 1, false);
    model.Release();
    ASSERT_EQ(model.Caret(), (EchoPosition{1, 3}));
    EXPECT_TRUE(model.Key(c.key, false, c.ctrl));
    EXPECT_EQ(model.Caret(), c.caret) << static_cast<int>(c.key) << " ctrl " << c.ctrl;
    EXPECT_FALSE(model.HasSelection());
  }
  // Left and Right without Shift go to the selection's start and end.
  for (const auto& [key, caret] : {std::pair{EchoKey::Left, EchoPosition{0, 2}},
                                   std::pair{EchoKey::Right, EchoPosition{1, 3}}}) {
    EchoModel model;
    ShowThreeLines(model);
    model.Select({1, 3}, {0, 2});
    model.Key(key, false, false);
    EXPECT_EQ(model.Caret(), caret);
    EXPECT_FALSE(model.HasSelection());
  }
}

TEST(EchoModel, PageKeysTurnTheViewWithTheCaretAndCtrlArrowsScrollAlone) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines(Joined(Numbered(10)));
  ASSERT_EQ(model.Caret(), (EchoPosition{9, 6}));
  model.Key(EchoKey::PageUp, false, false);
  EXPECT_EQ(model.Caret(), (EchoPosition{6, 6}));
  EXPECT_THAT(Rows(model), ElementsAre("line 4", "line 5", "line 6"));
  model.Key(EchoKey::Up, false, true);
  EXPECT_THAT(Rows(model), ElementsAre("line 3", "line 4", "line 5"));
  EXPECT_EQ(model.Caret(), (EchoPosition{6, 6}));
  // The caret out of view: a key brings it back.
  model.Key(EchoKey::Left, false, false);
  EXPECT_EQ(model.Caret(), (EchoPosition{6, 5}));
  EXPECT_THAT(Rows(model), ElementsAre("line 4", "line 5", "line 6"));
  EXPECT_FALSE(model.FollowsNewest());
}

TEST(EchoModel, SelectingWithTheMouse) {
  struct Step {
    int x, y, clicks;  // clicks 0: a drag
    bool shift = false;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* selected;
  };
  const Case cases[] = {
      {"a drag", {{0, 0, 1}, {50, 0, 0}}, "alpha"},
      {"to the nearest boundary", {{14, 0, 1}, {36, 10, 0}}, "lpha beta\ngamm"},
      {"backwards", {{36, 10, 1}, {14, 0, 0}}, "lpha beta\ngamm"},
      {"a click alone", {{14, 0, 1}}, ""},
      {"a double click on a word", {{75, 0, 2}}, "beta"},
      {"a double click on a number", {{75, 10, 2}}, "1.5"},
      {"a double click on a space", {{55, 0, 2}}, " "},
      {"a double click past a line's end", {{95, 20, 2}}, "delta"},
      {"a triple click: the line and its break", {{20, 10, 3}}, "gamma 1.5\n"},
      {"a triple click on the last line", {{20, 20, 3}}, "delta"},
      {"a double click dragged on by words", {{75, 0, 2}, {10, 20, 0}}, "beta\ngamma 1.5\ndelta"},
      {"a double click dragged back", {{75, 0, 2}, {10, 0, 0}}, "alpha beta"},
      {"a triple click dragged on", {{20, 0, 3}, {10, 10, 0}}, "alpha beta\ngamma 1.5\n"},
      {"below the last row: the end", {{0, 10, 1}, {30, 45, 0}}, "gamma 1.5\ndelta"},
      {"shift extends", {{0, 0, 1}, {50, 10, 1, true}}, "alpha beta\ngamma"},
  };
  for (const Case& c : cases) {
    EchoModel model;
    ShowThreeLines(model);
    for (const Step& step : c.steps) {
      if (step.clicks == 0) {
        model.DragTo(step.x, step.y);
      } else {
        model.Release();
        model.Press(step.x, step.y, step.clicks, step.shift);
      }
    }
    model.Release();
    EXPECT_EQ(model.SelectedText(), c.selected) << c.what;
  }
}

TEST(EchoModel, ADragPastTheViewScrollsTowardsIt) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines(Joined(Numbered(10)));
  model.ScrollToStart();
  model.Press(0, 0, 1, false);
  model.DragTo(0, 35);
  EXPECT_EQ(model.Top(), (EchoPosition{1, 0}));
  EXPECT_EQ(model.SelectedText(), "line 0\nline 1\nline 2\n");
  model.DragTo(0, 35);
  EXPECT_EQ(model.SelectedText(), "line 0\nline 1\nline 2\nline 3\n");
  EXPECT_EQ(model.Top(), (EchoPosition{2, 0}));
  model.DragTo(30, -5);
  EXPECT_EQ(model.Top(), (EchoPosition{1, 0}));
  EXPECT_EQ(model.SelectedText(), "line 0\nlin");
  model.Release();
  model.DragTo(0, 35);
  EXPECT_EQ(model.SelectedText(), "line 0\nlin");
}

TEST(EchoModel, SelectingWithShiftAndKeys) {
  struct Key {
    EchoKey key;
    bool ctrl = false;
  };
  struct Case {
    const char* what;
    int clickX, clickY;  // -1: no click
    std::vector<Key> keys;
    const char* selected;
  };
  const Case cases[] = {
      {"from the caret at the end, back",
       -1,
       0,
       {{EchoKey::Left}, {EchoKey::Left}, {EchoKey::Left}},
       "lta"},
      {"from the end, a row up", -1, 0, {{EchoKey::Up}}, " 1.5\ndelta"},
      {"from the end to the echo's start",
       -1,
       0,
       {{EchoKey::Home, true}},
       "alpha beta\ngamma 1.5\ndelta"},
      {"from the first character",
       0,
       0,
       {{EchoKey::Right}, {EchoKey::Right}, {EchoKey::Right}},
       "alp"},
      {"to the row's end", 0, 0, {{EchoKey::End}}, "alpha beta"},
      {"a row down", 0, 0, {{EchoKey::Down}}, "alpha beta\n"},
      {"to the echo's end", 0, 0, {{EchoKey::End, true}}, "alpha beta\ngamma 1.5\ndelta"},
      {"a word on", 0, 0, {{EchoKey::Right, true}}, "alpha "},
      {"a word on, twice", 0, 0, {{EchoKey::Right, true}, {EchoKey::Right, true}}, "alpha beta"},
      {"from the click, back", 50, 10, {{EchoKey::Left}, {EchoKey::Left}}, "ma"},
      {"a word back", 50, 10, {{EchoKey::Left, true}}, "gamma"},
      {"to the row's start", 50, 10, {{EchoKey::Home}}, "gamma"},
      {"a row up", 50, 10, {{EchoKey::Up}}, " beta\ngamma"},
      {"to the echo's start", 50, 10, {{EchoKey::Home, true}}, "alpha beta\ngamma"},
      {"over a line break", 100, 0, {{EchoKey::Right}}, "\n"},
      {"back over a line break", 0, 10, {{EchoKey::Left}}, "\n"},
      {"there and back", 50, 10, {{EchoKey::Right}, {EchoKey::Left}}, ""},
      {"a page down from the first row",
       0,
       0,
       {{EchoKey::PageDown}},
       "alpha beta\ngamma 1.5\ndelta"},
  };
  for (const Case& c : cases) {
    EchoModel model;
    ShowThreeLines(model);
    if (c.clickX >= 0) {
      model.Press(c.clickX, c.clickY, 1, false);
      model.Release();
    }
    for (const Key& key : c.keys) EXPECT_TRUE(model.Key(key.key, true, key.ctrl)) << c.what;
    EXPECT_EQ(model.SelectedText(), c.selected) << c.what;
  }
}

TEST(EchoModel, ShiftKeysScrollToTheSelectionsEnd) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines(Joined(Numbered(10)));
  model.ScrollRows(-5);
  model.Press(0, 20, 1, false);
  model.Release();
  ASSERT_EQ(model.Caret(), (EchoPosition{4, 0}));
  for (int i = 0; i < 3; ++i) model.Key(EchoKey::Up, true, false);
  EXPECT_EQ(model.SelectedText(), "line 1\nline 2\nline 3\n");
  EXPECT_THAT(Rows(model), ElementsAre("[line 1]~", "[line 2]~", "[line 3]~"));
  EXPECT_FALSE(model.FollowsNewest());
  model.Key(EchoKey::End, true, true);
  EXPECT_EQ(model.SelectedText(), "line 4\nline 5\nline 6\nline 7\nline 8\nline 9");
  EXPECT_TRUE(model.FollowsNewest());
}

TEST(EchoModel, SelectAllAndTheRowsItMarks) {
  EchoModel model;
  ShowThreeLines(model);
  model.SelectAll();
  EXPECT_EQ(model.SelectedText(), "alpha beta\ngamma 1.5\ndelta");
  EXPECT_THAT(Rows(model), ElementsAre("[alpha beta]~", "[gamma 1.5]~", "[delta]"));
  model.Select({0, 6}, {1, 5});
  EXPECT_THAT(Rows(model), ElementsAre("alpha [beta]~", "[gamma] 1.5", "delta"));
  // Only the break of the first line: marked at its row's end.
  model.Select({0, 10}, {1, 0});
  const std::vector<EchoRow> rows = model.VisibleRows();
  EXPECT_TRUE(rows[0].breakSelected);
  EXPECT_EQ(rows[0].selectionStart, 10u);
  EXPECT_EQ(rows[0].selectionEnd, 10u);
  EXPECT_FALSE(rows[1].breakSelected);
  EXPECT_EQ(rows[1].selectionStart, rows[1].selectionEnd);
  model.Select({2, 99}, {0, 0});
  EXPECT_EQ(model.SelectedText(), "alpha beta\ngamma 1.5\ndelta");
}

TEST(EchoModel, AppendingKeepsTheSelection) {
  EchoModel model;
  ShowThreeLines(model);
  model.Press(20, 0, 1, false);
  model.DragTo(30, 20);
  model.Release();
  ASSERT_EQ(model.SelectedText(), "pha beta\ngamma 1.5\ndel");
  model.AppendLines("epsilon\nzeta");
  model.AppendLines("");
  EXPECT_EQ(model.SelectedText(), "pha beta\ngamma 1.5\ndel");
  EXPECT_EQ(model.Anchor(), (EchoPosition{0, 2}));
  EXPECT_EQ(model.Focus(), (EchoPosition{2, 3}));
}

TEST(EchoModel, SelectedTextIsDisplayText) {
  EchoModel model;
  Measured(model, 10, 3);
  model.AppendLines(std::string("a\0b\n\xE9", 5));
  model.SelectAll();
  EXPECT_EQ(model.SelectedText(), "a\\0b\n\xC3\xA9");
  EXPECT_EQ(model.SelectedSize(), model.SelectedText().size());
  // The null's two characters select as any two.
  model.Press(12, 0, 1, false);
  model.DragTo(32, 0);
  EXPECT_EQ(model.SelectedText(), "\\0");
}

TEST(EchoModel, VisibleTextIsWhatTheViewShows) {
  EchoModel model;
  Measured(model, 20, 3);
  EXPECT_EQ(model.VisibleText(), "");
  model.AppendLines(Joined(Numbered(10)));
  EXPECT_EQ(model.VisibleText(), "line 7\nline 8\nline 9");
  EchoModel wrapped;
  Measured(wrapped, 5, 2);
  wrapped.AppendLines("x\naaaa bbbb cccc\ny\nz");
  wrapped.ScrollRows(-2);
  EXPECT_EQ(wrapped.VisibleText(), "bbbb cccc");
}

TEST(EchoModel, AnEmptyEchoAnswersEverything) {
  EchoModel model;
  Measured(model, 10, 3);
  EXPECT_TRUE(model.VisibleRows().empty());
  model.ScrollRows(-3);
  model.Press(5, 5, 3, false);
  model.DragTo(50, 50);
  model.Key(EchoKey::Down, true, false);
  model.SelectAll();
  EXPECT_EQ(model.SelectedText(), "");
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_EQ(model.PositionAt(5, 5), (EchoPosition{}));
}

// ---- The budget ----

// Each line of these files is 2 bytes: with its place in the index it
// counts 2 + 16 = 18 against the budget, a file of three lines 54.
constexpr std::size_t kLineCost = 2 + EchoStore::kLineCost;

void AppendFile(EchoModel& model, char name) {
  model.StartFile();
  model.AppendLines(std::string{name, '1', '\n', name, '2', '\n', name, '3'});
}

std::vector<std::string> AllLines(const EchoModel& model) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < model.LineCount(); ++i) lines.push_back(model.DisplayText(i));
  return lines;
}

TEST(EchoModel, TheOldestFilesGoWholeWhenTheBudgetIsPassed) {
  EchoModel model;
  Measured(model, 20, 2);
  // Two files fit, three do not.
  model.SetBudget(6 * kLineCost + 10);
  std::vector<std::size_t> dropped;
  model.SetDroppingLines([&](std::size_t count) {
    dropped.push_back(count);
    // Still there when told.
    EXPECT_EQ(model.LineCount(), dropped.size() == 1 ? 9u : 10u);
  });
  AppendFile(model, 'a');
  AppendFile(model, 'b');
  EXPECT_THAT(AllLines(model), ElementsAre("a1", "a2", "a3", "b1", "b2", "b3"));
  EXPECT_EQ(model.Store().Cost(), 6 * kLineCost);
  AppendFile(model, 'c');
  const std::string oneFile =
      "[The echo of the first file was dropped: the text box keeps at most 118 bytes.]";
  EXPECT_THAT(AllLines(model), ElementsAre(oneFile, "b1", "b2", "b3", "c1", "c2", "c3"));
  AppendFile(model, 'd');
  EXPECT_THAT(AllLines(model),
              ElementsAre("[The echo of the first 2 files was dropped: the text box keeps at most "
                          "118 bytes.]",
                          "c1", "c2", "c3", "d1", "d2", "d3"));
  // The dropped-echo line and the files before each go.
  EXPECT_THAT(dropped, ElementsAre(3u, 4u));
  EXPECT_EQ(model.Store().DroppedFiles(), 2u);
  EXPECT_EQ(model.Text(), Joined(AllLines(model)));
}

TEST(EchoModel, AFileLargerThanTheBudgetLosesItsOldestLines) {
  EchoModel model;
  Measured(model, 100, 3);
  // 100 lines of 4 bytes, 20 each with the index; a budget of 200, so that
  // the file is cut to three quarters of it: 7 lines.
  model.SetBudget(200);
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back((i < 10 ? "x0" : "x") + std::to_string(i) + 'z');
  model.AppendLines(Joined(lines));
  std::vector<std::string> expected = {
      "[The first 93 lines of the echo were dropped: the text box keeps at most 200 bytes.]"};
  expected.insert(expected.end(), lines.begin() + 93, lines.end());
  EXPECT_EQ(AllLines(model), expected);
  // Two more files of 54: the first fits beside the 7 lines (194), the next
  // one does not, and the rest of the big file goes.
  AppendFile(model, 'y');
  EXPECT_EQ(model.LineCount(), 11u);
  AppendFile(model, 'z');
  EXPECT_THAT(AllLines(model),
              ElementsAre("[The echo of the first file was dropped: the text box keeps at most "
                          "200 bytes.]",
                          "y1", "y2", "y3", "z1", "z2", "z3"));
  // A big file after two small ones: they go whole, then its own lines.
  EchoModel mixed;
  mixed.SetBudget(200);
  AppendFile(mixed, 'a');
  AppendFile(mixed, 'b');
  mixed.StartFile();
  mixed.AppendLines(Joined(lines));
  EXPECT_EQ(mixed.DisplayText(0),
            "[The echo of the first 2 files was dropped, and the first 93 lines of the next: the "
            "text box keeps at most 200 bytes.]");
  EXPECT_EQ(mixed.LineCount(), 8u);
}

TEST(EchoModel, TheViewTheSelectionAndTheCaretSurviveADrop) {
  EchoModel model;
  Measured(model, 20, 2);
  model.SetBudget(6 * kLineCost + 10);
  AppendFile(model, 'a');
  AppendFile(model, 'b');
  // The user's place: "b1" at the top, "b1" and the start of "b2" selected.
  model.ScrollRows(-1);
  ASSERT_THAT(Rows(model), ElementsAre("b1", "b2"));
  model.Select({3, 0}, {4, 1});
  AppendFile(model, 'c');
  EXPECT_THAT(Rows(model), ElementsAre("[b1]~", "[b]2"));
  EXPECT_EQ(model.Top(), (EchoPosition{1, 0}));
  EXPECT_EQ(model.SelectedText(), "b1\nb");
  EXPECT_EQ(model.Caret(), (EchoPosition{2, 1}));
  EXPECT_FALSE(model.FollowsNewest());
  // A selection reaching into the part dropped next keeps what is kept.
  model.Select({2, 1}, {4, 2});
  AppendFile(model, 'd');
  EXPECT_EQ(model.SelectedText(), "c1");
  // Once its text has gone: the dropped-echo line at the top, the selection
  // cleared, the caret at the first kept line.
  model.Select({1, 0}, {1, 1});
  AppendFile(model, 'e');
  EXPECT_EQ(model.Top(), (EchoPosition{0, 0}));
  EXPECT_FALSE(model.HasSelection());
  EXPECT_EQ(model.Caret(), (EchoPosition{1, 0}));
  EXPECT_FALSE(model.FollowsNewest());
  // A view at the end keeps following.
  model.ScrollToEnd();
  AppendFile(model, 'f');
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("f2", "f3"));
  EXPECT_EQ(model.Caret(), model.End());
}

TEST(EchoModel, SizesAndTextBetweenPositionsAgree) {
  EchoModel model;
  Measured(model, 20, 3);
  model.SetBudget(1000);
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    lines.push_back(i % 7 == 0 ? std::string("t\0\xE9", 3) : "line " + std::to_string(i));
  }
  for (int f = 0; f < 3; ++f) {
    model.StartFile();
    model.AppendLines(
        Joined(std::vector<std::string>(lines.begin() + f * 100, lines.begin() + (f + 1) * 100)));
  }
  ASSERT_GT(model.Store().DroppedLines() + model.Store().DroppedFiles(), 0u);
  const std::string all = model.Text();
  const std::vector<EchoPosition> places = {
      {0, 0}, {0, 5}, {1, 0}, {1, 2}, {3, 1}, {10, 0}, model.End(), {model.LineCount() - 2, 1}};
  for (const EchoPosition& a : places) {
    for (const EchoPosition& b : places) {
      const std::string between = model.TextBetween(a, b);
      EXPECT_EQ(model.SizeBetween(a, b), between.size());
      model.Select(a, b);
      EXPECT_EQ(model.SelectedText(), between);
      EXPECT_EQ(model.SelectedSize(), between.size());
    }
  }
  model.SelectAll();
  EXPECT_EQ(model.SelectedSize(), all.size());
}

TEST(EchoModel, Utf16OffsetsOfTheWholeText) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines("ab\n\xF0\x9F\x98\x80x\n\nc");
  // "ab\n" 0-2, the emoji 3-4, "x" 5, "\n" 6, "\n" 7, "c" 8.
  EXPECT_EQ(model.Utf16Length(), 9u);
  const std::pair<EchoPosition, std::uint64_t> places[] = {
      {{0, 0}, 0}, {{0, 2}, 2}, {{1, 0}, 3}, {{1, 4}, 5},
      {{1, 5}, 6}, {{2, 0}, 7}, {{3, 0}, 8}, {{3, 1}, 9},
  };
  for (const auto& [position, offset] : places) {
    EXPECT_EQ(model.Utf16Offset(position), offset) << position.line << ":" << position.offset;
    EXPECT_EQ(model.AtUtf16(offset), position) << offset;
  }
  // Inside the surrogate pair: before it.
  EXPECT_EQ(model.AtUtf16(4), (EchoPosition{1, 0}));

  // Many lines, some dropped: each line's start against a count of the
  // whole text.
  EchoModel many;
  Measured(many, 20, 3);
  many.SetBudget(20000);
  for (int f = 0; f < 10; ++f) {
    many.StartFile();
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) {
      std::string line = "f";
      line += std::to_string(f);
      if (i % 5 == 0) line += " \xC3\xA9\xF0\x9F\x98\x80";
      line += ' ';
      line += std::to_string(i);
      lines.push_back(line);
    }
    many.AppendLines(Joined(lines));
  }
  ASSERT_TRUE(many.Store().HasDroppedLine());
  const std::string text = many.Text();
  std::uint64_t offset = 0;
  std::size_t line = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == 0 || text[i - 1] == '\n') {
      ASSERT_EQ(many.Utf16Offset({line, 0}), offset) << line;
      ASSERT_EQ(many.AtUtf16(offset), (EchoPosition{line, 0})) << line;
      ++line;
    }
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      offset += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    }
  }
  EXPECT_EQ(line, many.LineCount());
  EXPECT_EQ(many.Utf16Length(), offset);
}

TEST(EchoModel, SizesAsTheUserReadsThem) {
  EXPECT_EQ(ByteSizeText(1), "1 byte");
  EXPECT_EQ(ByteSizeText(999), "999 bytes");
  EXPECT_EQ(ByteSizeText(1500), "1.5 kB");
  EXPECT_EQ(ByteSizeText(256'000'000), "256 MB");
  EXPECT_EQ(ByteSizeText(64'000'001), "64.1 MB");
  EXPECT_EQ(CopyTooLargeText(812'345'678, 64'000'000),
            "The selection is 812.4 MB of text, more than Copy takes (64 MB). Select less and "
            "copy again.");
}

}  // namespace
}  // namespace t310
