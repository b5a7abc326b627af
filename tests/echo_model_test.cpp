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
  for (int i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

// ---- What is kept and shown ----

TEST(EchoModel, DisplayTextOfOddBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"ASCII", "a, 1.5", "a, 1.5"},
      {"valid UTF-8 as it is", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {"a stray byte: each byte one character", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"a line with a stray byte: its valid UTF-8 too", "\xC3\xA9\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},
      {"a cut-off sequence", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82"},
      {"null as its symbol", std::string("a\0b", 3),
       "a\xE2\x90\x80"
       "b"},
      {"null among stray bytes", std::string("\0\xE9", 2), "\xE2\x90\x80\xC3\xA9"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EchoModel model;
    model.AppendLines(c.bytes);
    ASSERT_EQ(model.LineCount(), 1u) << c.what;
    EXPECT_EQ(model.LineBytes(0), c.bytes) << c.what;
    EXPECT_EQ(model.DisplayText(0), c.shown) << c.what;
    EXPECT_EQ(model.Text(), c.shown) << c.what;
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
  // "a␀bcé": 5 characters, rows of 3.
  EXPECT_THAT(Rows(model), ElementsAre("a\xE2\x90\x80"
                                       "b",
                                       "c\xC3\xA9"));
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

TEST(EchoModel, FollowsTheNewestLineUntilTheUserScrollsAway) {
  EchoModel model;
  Measured(model, 20, 3);
  model.AppendLines(Joined(Numbered(10)));
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 7", "line 8", "line 9"));

  model.ScrollRows(-2);
  EXPECT_FALSE(model.FollowsNewest());
  EXPECT_FALSE(model.NewestInView());
  EXPECT_THAT(Rows(model), ElementsAre("line 5", "line 6", "line 7"));

  // A resize keeps the user's place.
  model.SetViewSize(200, 40);
  EXPECT_THAT(Rows(model), ElementsAre("line 5", "line 6", "line 7", "line 8"));
  model.SetViewSize(200, 30);

  // Scrolling back to the end follows again; scrolling on stops there.
  model.ScrollRows(1);
  EXPECT_FALSE(model.FollowsNewest());
  model.ScrollRows(5);
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 7", "line 8", "line 9"));

  // Appending brings the newest line into view, also for a user who had
  // scrolled away.
  model.ScrollRows(-100);
  EXPECT_THAT(Rows(model), ElementsAre("line 0", "line 1", "line 2"));
  model.AppendLines("line 10");
  EXPECT_TRUE(model.FollowsNewest());
  EXPECT_THAT(Rows(model), ElementsAre("line 8", "line 9", "line 10"));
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

TEST(EchoModel, KeysWithoutShiftScrollAndKeepTheSelection) {
  struct Case {
    EchoKey key;
    bool ctrl;
    std::size_t topLine;
    bool follows;
  };
  // From the view on lines 5 to 7 of ten, three rows high.
  const Case cases[] = {
      {EchoKey::Up, false, 4, false},     {EchoKey::Down, false, 6, false},
      {EchoKey::PageUp, false, 2, false}, {EchoKey::PageDown, false, 7, true},
      {EchoKey::Home, false, 0, false},   {EchoKey::Home, true, 0, false},
      {EchoKey::End, false, 7, true},     {EchoKey::End, true, 7, true},
  };
  for (const Case& c : cases) {
    EchoModel model;
    Measured(model, 20, 3);
    model.AppendLines(Joined(Numbered(10)));
    model.ScrollRows(-2);
    model.Select({6, 1}, {6, 3});
    EXPECT_TRUE(model.Key(c.key, false, c.ctrl));
    EXPECT_EQ(model.Top(), (EchoPosition{c.topLine, 0})) << static_cast<int>(c.key);
    EXPECT_EQ(model.FollowsNewest(), c.follows) << static_cast<int>(c.key);
    EXPECT_EQ(model.SelectedText(), "in");
  }
  EchoModel model;
  EXPECT_FALSE(model.Key(EchoKey::Left, false, false));
  EXPECT_FALSE(model.Key(EchoKey::Right, false, true));
}

// Three lines in a view 10 wide and 5 high: row y = 0, 10, 20.
void ShowThreeLines(EchoModel& model) {
  Measured(model, 10, 5);
  model.AppendLines("alpha beta\ngamma 1.5\ndelta");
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
      {"from the top row's start",
       -1,
       0,
       {{EchoKey::Right}, {EchoKey::Right}, {EchoKey::Right}},
       "alp"},
      {"to the row's end", -1, 0, {{EchoKey::End}}, "alpha beta"},
      {"a row down", -1, 0, {{EchoKey::Down}}, "alpha beta\n"},
      {"to the echo's end", -1, 0, {{EchoKey::End, true}}, "alpha beta\ngamma 1.5\ndelta"},
      {"a word on", -1, 0, {{EchoKey::Right, true}}, "alpha "},
      {"a word on, twice", -1, 0, {{EchoKey::Right, true}, {EchoKey::Right, true}}, "alpha beta"},
      {"from the click, back", 50, 10, {{EchoKey::Left}, {EchoKey::Left}}, "ma"},
      {"a word back", 50, 10, {{EchoKey::Left, true}}, "gamma"},
      {"to the row's start", 50, 10, {{EchoKey::Home}}, "gamma"},
      {"a row up", 50, 10, {{EchoKey::Up}}, " beta\ngamma"},
      {"to the echo's start", 50, 10, {{EchoKey::Home, true}}, "alpha beta\ngamma"},
      {"over a line break", 100, 0, {{EchoKey::Right}}, "\n"},
      {"back over a line break", 0, 10, {{EchoKey::Left}}, "\n"},
      {"there and back", 50, 10, {{EchoKey::Right}, {EchoKey::Left}}, ""},
      {"a page down from the first row",
       -1,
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
  // Nothing clicked: from the top row's start.
  for (int i = 0; i < 3; ++i) model.Key(EchoKey::Up, true, false);
  EXPECT_EQ(model.SelectedText(), "line 4\nline 5\nline 6\n");
  EXPECT_THAT(Rows(model), ElementsAre("[line 4]~", "[line 5]~", "[line 6]~"));
  EXPECT_FALSE(model.FollowsNewest());
  model.Key(EchoKey::End, true, true);
  EXPECT_EQ(model.SelectedText(), "line 7\nline 8\nline 9");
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
  EXPECT_EQ(model.SelectedText(),
            "a\xE2\x90\x80"
            "b\n\xC3\xA9");
  // The second character of a line is after the null's three bytes.
  model.Press(12, 0, 1, false);
  model.DragTo(22, 0);
  EXPECT_EQ(model.SelectedText(), "\xE2\x90\x80");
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

}  // namespace
}  // namespace t310
