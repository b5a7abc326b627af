// The Win32 repetitions window driven in-process under Wine on an X display
// of its own: opened from the main window on the run fixture, its table read
// back through the list's own messages and its cells' colours through the
// drawing the list asks for, its plots through the pixels it paints, and
// Save Image through the file it writes.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <wincodec.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_form_dialogs.h"
#include "form_texts.h"
#include "main_form_win32.h"
#include "plot_key.h"
#include "plot_model.h"
#include "process_runner_win32.h"
#include "repetitions_expectations.h"
#include "repetitions_plots.h"
#include "repetitions_plots_win32.h"
#include "repetitions_window_win32.h"
#include "run_fixture.h"
#include "test_files.h"
#include "user_settings.h"
#include "win32_dialogs.h"
#include "win32_window_reading.h"

namespace t310 {
namespace {

using test::ClientSize;
using test::FakeFormDialogs;
using test::MenuReading;
using test::Pump;
using test::ReadMenuItem;
using test::TempDir;
using test::Text;
using test::Utf8;
using test::WriteFile;
using win32::FormOptions;
using win32::TMainForm;
using win32::TRepetitionsWindow;

// Answers the Save Image dialog with queued paths and records error boxes.
class FakeImageDialogs final : public win32::ImageDialogs {
 public:
  std::optional<std::string> ChooseImageFile(HWND owner, const std::string& suggested) override {
    owners.push_back(owner);
    this->suggested.push_back(suggested);
    std::optional<std::string> choice;
    if (!choices.empty()) {
      choice = choices.front();
      choices.erase(choices.begin());
    }
    return choice;
  }
  void ReportError(HWND owner, std::string_view message) override {
    owners.push_back(owner);
    errors.emplace_back(message);
  }

  std::vector<std::optional<std::string>> choices;
  std::vector<std::string> suggested;
  std::vector<std::string> errors;
  std::vector<HWND> owners;
};

std::string CellText(HWND table, int row, int column) {
  wchar_t text[256] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 256;
  ::SendMessageW(table, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return Utf8(text);
}

std::string ColumnTitle(HWND table, int column) {
  wchar_t text[256] = {};
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT;
  c.pszText = text;
  c.cchTextMax = 256;
  ::SendMessageW(table, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&c));
  return Utf8(text);
}

int ColumnCount(HWND table) {
  return static_cast<int>(::SendMessageW(ListView_GetHeader(table), HDM_GETITEMCOUNT, 0, 0));
}

// How the window has the list draw a cell: its background, text colour and
// whether its font is bold, as answered to the list's custom-draw request.
struct CellLook {
  COLORREF background;
  COLORREF text;
  bool bold;
};
CellLook LookOf(TRepetitionsWindow& window, int row, int column) {
  const HDC dc = ::CreateCompatibleDC(nullptr);
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr.hwndFrom = window.Table();
  draw.nmcd.hdr.idFrom = 0;
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  draw.nmcd.hdc = dc;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  draw.iSubItem = column;
  const LRESULT result =
      ::SendMessageW(window.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
  EXPECT_EQ(result & CDRF_NEWFONT, CDRF_NEWFONT);
  LOGFONTW font{};
  ::GetObjectW(::GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  ::DeleteDC(dc);
  return {draw.clrTextBk, draw.clrText, font.lfWeight >= FW_BOLD};
}

class Win32RepetitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WriteFile(dir / "run.csv", test::kSource);
    WriteFile(dir / "flat.csv",
              "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\nheader\r\n"
              "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n");
  }
  void TearDown() override {
    form.reset();
    ::CoUninitialize();
  }

  TMainForm& MakeForm(int dpi = 0) {
    FormOptions options;
    options.quitOnDestroy = false;
    options.imageDialogs = &imageDialogs;
    options.dpi = dpi;
    form = std::make_unique<TMainForm>(dialogs, TimeSettings{0, "."}, options);
    form->Show();
    Pump(*form);
    return *form;
  }
  void Run(const std::string& name) {
    form->Controller().ProcessFile(dir / name);
    Pump(*form);
  }
  bool RepetitionsEnabled() const {
    return (::GetMenuState(::GetMenu(form->Handle()), win32::kRepetitionsCommand, MF_BYCOMMAND) &
            MF_GRAYED) == 0;
  }
  TRepetitionsWindow* OpenRepetitions() {
    ::SendMessageW(form->Handle(), WM_COMMAND, win32::kRepetitionsCommand, 0);
    Pump(*form);
    return form->Repetitions();
  }
  TRepetitionsWindow* RunAndOpen(const std::string& name, int dpi = 0) {
    MakeForm(dpi);
    Run(name);
    return OpenRepetitions();
  }

  test::ScopedUserSettings settings_{test::kCLikeSettings};
  FakeFormDialogs dialogs;
  FakeImageDialogs imageDialogs;
  TempDir dir;
  std::unique_ptr<TMainForm> form;
};

TEST_F(Win32RepetitionsTest, OnlyADoneRunEnablesItAndOnlyADoneRunReplacesIt) {
  MakeForm();
  EXPECT_FALSE(RepetitionsEnabled());
  EXPECT_EQ(OpenRepetitions(), nullptr);  // a shortcut may still send it

  Run("absent.csv");
  EXPECT_FALSE(RepetitionsEnabled());
  EXPECT_EQ(OpenRepetitions(), nullptr);

  Run("run.csv");
  ASSERT_TRUE(RepetitionsEnabled());
  TRepetitionsWindow* window = OpenRepetitions();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window->Handle()));
  EXPECT_EQ(::GetWindow(window->Handle(), GW_OWNER), form->Handle());
  EXPECT_EQ(Text(window->Handle()), test::kExpectedRepetitionsCaptionOfRun);

  // A refused run leaves the last repaired file on view.
  Run("absent.csv");
  EXPECT_TRUE(RepetitionsEnabled());
  EXPECT_EQ(window->Details()->SourcePath, dir / "run.csv");
  EXPECT_EQ(Text(window->Handle()), "Repetitions - run.csv");

  // A later Done run replaces it, in the same window.
  Run("flat.csv");
  EXPECT_EQ(Text(window->Handle()), "Repetitions - flat.csv");
  EXPECT_EQ(::SendMessageW(window->Table(), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(window->Plots().Plot(Side::Left).Curves()[0].X.size(), 1u);
  EXPECT_TRUE(window->Plots().Plot(Side::Left).Marks().empty());
  EXPECT_EQ(OpenRepetitions(), window);

  // Closed, it is hidden, and opens again as it was.
  ::SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(window->Handle()));
  EXPECT_EQ(OpenRepetitions(), window);
  EXPECT_TRUE(::IsWindowVisible(window->Handle()));
}

// A list's header holds one line: the shared titles with their line break
// as a blank.
std::string OneLine(std::string title) {
  std::replace(title.begin(), title.end(), '\n', ' ');
  return title;
}

COLORREF ColorRef(const Rgb& rgb) {
  return RGB(rgb.R, rgb.G, rgb.B);
}

TEST_F(Win32RepetitionsTest, WhatItShowsOfTheFixtureAsTheSharedTableSays) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Text(window->Handle()), test::kExpectedRepetitionsCaptionOfRun);
  EXPECT_EQ(Text(window->Summary()), test::kExpectedSummaryOfRun);
  EXPECT_EQ(Text(window->Hint()), test::kExpectedZoomHint);

  auto& plots = window->Plots();
  EXPECT_EQ(plots.FileLabel(), test::kExpectedFileLineOfRun);
  for (const test::ExpectedSideCurves& e : test::kExpectedCurvesOfRun) {
    SCOPED_TRACE(e.side == Side::Left ? "left" : "right");
    const PlotModel& plot = plots.Plot(e.side);
    EXPECT_EQ(plot.Title(),
              e.side == Side::Left ? test::kExpectedLeftPlotTitle : test::kExpectedRightPlotTitle);
    ASSERT_EQ(plot.Curves().size(), 2u);
    for (int c = 0; c < 2; ++c) {
      const PlotCurve& curve = plot.Curves()[c];
      EXPECT_EQ(curve.Name, test::kExpectedScaleTitlesOfRun[c]);
      ASSERT_EQ(curve.X.size(), test::kExpectedTimesOfRun.size());
      const std::vector<double>& values = c == 0 ? e.position : e.power;
      for (std::size_t i = 0; i < curve.X.size(); ++i) {
        EXPECT_NEAR(curve.X[i], test::kExpectedTimesOfRun[i], 1e-6) << i;
        EXPECT_NEAR(curve.Y[i], values[i], 1e-9) << i;
      }
    }
    // What the painter is given holds the titles of the plot and time axis.
    const PlotScene scene = plot.Scene();
    const auto hasText = [&](const std::string& text) {
      return std::any_of(scene.Texts.begin(), scene.Texts.end(),
                         [&](const SceneText& t) { return t.Text == text; });
    };
    EXPECT_TRUE(hasText(plot.Title()));
    EXPECT_TRUE(hasText(test::kExpectedTimeAxisTitle));
  }
  std::vector<test::ExpectedMark> marks;
  std::vector<std::string> labels;
  for (Side side : kSides) {
    for (const PlotMark& m : plots.Plot(side).Marks()) {
      marks.push_back({side, m.Kind, m.Curve, m.X, m.Y, nullptr});
      labels.push_back(m.Label);
    }
  }
  ASSERT_EQ(marks.size(), std::size(test::kExpectedMarksOfRun));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const test::ExpectedMark& e = test::kExpectedMarksOfRun[i];
    SCOPED_TRACE("mark " + std::to_string(i));
    EXPECT_EQ(marks[i].side, e.side);
    EXPECT_EQ(marks[i].kind, e.kind);
    EXPECT_EQ(marks[i].curve, e.curve);
    EXPECT_NEAR(marks[i].x, e.x, 1e-6);
    EXPECT_NEAR(marks[i].y, e.y, 1e-9);
    EXPECT_EQ(labels[i], e.label);
  }
  std::vector<std::string> keyTexts;
  for (const SceneText& t : BuildKey(RepetitionsKey(), plots.Measure(), 20).Texts) {
    keyTexts.push_back(t.Text);
  }
  EXPECT_EQ(keyTexts, std::vector<std::string>(test::kExpectedKeyTexts.begin(),
                                               test::kExpectedKeyTexts.end()));
}

TEST_F(Win32RepetitionsTest, TableOfTheFixtureAsTheSharedTableSays) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const HWND table = window->Table();
  ASSERT_EQ(::SendMessageW(table, LVM_GETITEMCOUNT, 0, 0), test::kExpectedTableRowsOfRun);
  ASSERT_EQ(ColumnCount(table), static_cast<int>(test::kExpectedTableTitlesOfRun.size()));
  for (int c = 0; c < ColumnCount(table); ++c) {
    EXPECT_EQ(ColumnTitle(table, c), OneLine(test::kExpectedTableTitlesOfRun[c]));
  }

  const auto col = &TRepetitionsWindow::ValueColumn;
  const COLORREF plain = ::GetSysColor(COLOR_WINDOW);
  for (const test::ExpectedCells& e : test::kExpectedCellsOfRun) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " +
                 std::to_string(col(e.side, e.field, false)));
    EXPECT_EQ(CellText(table, e.row, 0), std::to_string(e.row + 1));
    EXPECT_EQ(CellText(table, e.row, col(e.side, e.field, false)), e.source);
    EXPECT_EQ(CellText(table, e.row, col(e.side, e.field, true)), e.recomputed);
    // Changed values: the source's light red, the recomputed one light green
    // and bold; the others in the system's colours.
    const bool changed = std::string(e.source) != e.recomputed;
    const CellLook before = LookOf(*window, e.row, col(e.side, e.field, false));
    const CellLook after = LookOf(*window, e.row, col(e.side, e.field, true));
    EXPECT_EQ(before.background, changed ? ColorRef(test::kExpectedReplacedColor) : plain);
    EXPECT_EQ(after.background, changed ? ColorRef(test::kExpectedRecomputedColor) : plain);
    EXPECT_FALSE(before.bold);
    EXPECT_EQ(after.bold, changed);
  }
  for (int f = 0; f < kReportFieldCount; ++f) {
    for (Side side : kSides) {
      const CellLook look = LookOf(*window, test::kExpectedAllChangedRow,
                                   col(side, static_cast<ReportField>(f), true));
      EXPECT_EQ(look.background == plain, side == test::kExpectedUnchangedSideOfRow) << f;
    }
  }
}

TEST_F(Win32RepetitionsTest, ADashIsGreyAndNeverColoured) {
  WriteFile(dir / "gaps.csv", test::kGapsSource);
  TRepetitionsWindow* window = RunAndOpen("gaps.csv");
  ASSERT_NE(window, nullptr);
  const HWND table = window->Table();
  ASSERT_EQ(::SendMessageW(table, LVM_GETITEMCOUNT, 0, 0), test::kExpectedGapsRows);
  int dashes = 0;
  for (int r = 0; r < test::kExpectedGapsRows; ++r) {
    for (int c = 1; c < ColumnCount(table); ++c) {
      if (CellText(table, r, c) != test::kExpectedMissingText) continue;
      ++dashes;
      const CellLook dash = LookOf(*window, r, c);
      EXPECT_EQ(dash.background, ::GetSysColor(COLOR_WINDOW)) << r << " " << c;
      EXPECT_EQ(dash.text, ColorRef(test::kExpectedMissingColor)) << r << " " << c;
      EXPECT_FALSE(dash.bold);
    }
  }
  EXPECT_EQ(dashes, test::kExpectedGapsDashes);
  // The values beside them are coloured: one the source lacked, one the
  // corrected file lacks.
  const test::ExpectedCells& added = test::kExpectedGapsAdded;
  const int addedColumn = TRepetitionsWindow::ValueColumn(added.side, added.field, true);
  EXPECT_EQ(CellText(table, added.row, addedColumn), added.recomputed);
  EXPECT_EQ(LookOf(*window, added.row, addedColumn).background,
            ColorRef(test::kExpectedRecomputedColor));
  EXPECT_TRUE(LookOf(*window, added.row, addedColumn).bold);
  const test::ExpectedCells& dropped = test::kExpectedGapsDropped;
  const int droppedColumn = TRepetitionsWindow::ValueColumn(dropped.side, dropped.field, false);
  EXPECT_EQ(CellText(table, dropped.row, droppedColumn), dropped.source);
  EXPECT_EQ(LookOf(*window, dropped.row, droppedColumn).background,
            ColorRef(test::kExpectedReplacedColor));
}

TEST_F(Win32RepetitionsTest, MenusAndShortcutsAsTheSharedTableSays) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const HMENU bar = window->Menu();
  std::vector<ACCEL> accelerators(
      static_cast<std::size_t>(::CopyAcceleratorTableW(window->Accelerators(), nullptr, 0)));
  ::CopyAcceleratorTableW(window->Accelerators(), accelerators.data(),
                          static_cast<int>(accelerators.size()));
  const auto shortcutOf = [&](UINT id) -> std::string {
    for (const ACCEL& a : accelerators) {
      if (a.cmd == id &&
          (a.fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT)) == (FVIRTKEY | FCONTROL)) {
        return std::string("Ctrl+") + static_cast<char>(a.key);
      }
    }
    return "";
  };
  std::size_t next = 0;
  for (int m = 0; m < ::GetMenuItemCount(bar); ++m) {
    const MenuReading menu = ReadMenuItem(bar, static_cast<UINT>(m));
    const HMENU popup = ::GetSubMenu(bar, m);
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
      if (::GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
      ASSERT_LT(next, std::size(test::kExpectedRepetitionsItems));
      const test::ExpectedRepetitionsItem& e = test::kExpectedRepetitionsItems[next++];
      SCOPED_TRACE(e.item);
      EXPECT_EQ(menu.caption, e.menu);
      EXPECT_EQ(menu.mnemonic, e.menuMnemonic);
      const MenuReading item = ReadMenuItem(popup, static_cast<UINT>(i));
      EXPECT_EQ(item.caption, e.item);
      EXPECT_EQ(item.mnemonic, e.itemMnemonic);
      EXPECT_EQ(item.shortcut, e.shortcut);
      // A gap before the shortcut, also for the widest caption.
      wchar_t raw[256] = {};
      ::GetMenuStringW(popup, static_cast<UINT>(i), raw, 256, MF_BYPOSITION);
      EXPECT_NE(std::wstring(raw).find(L"  \t"), std::wstring::npos);
      const UINT id = ::GetMenuItemID(popup, i);
      EXPECT_EQ(shortcutOf(id), e.shortcut);
      // A checkable item takes a check when chosen, and loses it again.
      if (e.checkable) {
        ::SendMessageW(window->Handle(), WM_COMMAND, id, 0);
        EXPECT_NE(::GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED, 0u);
        ::SendMessageW(window->Handle(), WM_COMMAND, id, 0);
        EXPECT_EQ(::GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED, 0u);
      }
    }
  }
  EXPECT_EQ(next, std::size(test::kExpectedRepetitionsItems));
  EXPECT_EQ(shortcutOf(win32::kExitFromRepetitionsCommand), test::kExpectedExitShortcut);

  // The Save Image dialog's filter and suggested name.
  win32::SaveDialogRequest request(window->Handle(), dir / test::kExpectedImageNameOfRun);
  EXPECT_EQ(Utf8(request.Fields().lpstrFilter), test::kExpectedImageFilter);
  EXPECT_EQ(request.ChosenPath(), dir / test::kExpectedImageNameOfRun);
}

TEST_F(Win32RepetitionsTest, EachSideOnItsOwnScaleOnlyWhenAsked) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const PlotModel& left = window->Plots().Plot(Side::Left);
  const PlotModel& right = window->Plots().Plot(Side::Right);
  // Power: left up to 450, right up to 360; shared, both span the left's.
  EXPECT_EQ(left.RangeY(1), right.RangeY(1));
  window->ToggleEachSideOwnScale();
  EXPECT_GT(left.RangeY(1).second, right.RangeY(1).second);
  window->ToggleEachSideOwnScale();
  EXPECT_EQ(left.RangeY(1), right.RangeY(1));
}

TEST_F(Win32RepetitionsTest, OpensAtItsSizeOrAsLargeAsTheScreenAllows) {
  MakeForm();
  {
    TRepetitionsWindow empty(form->Handle(), imageDialogs);
    EXPECT_EQ(Text(empty.Handle()), test::kExpectedRepetitionsCaption);
  }
  form.reset();
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  SIZE client = ClientSize(window->Handle());
  EXPECT_EQ(client.cx, test::kExpectedRepetitionsWidth);
  EXPECT_EQ(client.cy, test::kExpectedRepetitionsHeight);

  // At 200 % the planned 2400 x 1720 does not fit the test's 2560 x 1600
  // screen: the window takes the screen's height, not more.
  form.reset();
  window = RunAndOpen("run.csv", 192);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Dpi(), 192);
  RECT frame;
  ::GetWindowRect(window->Handle(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window->Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_LE(frame.bottom - frame.top, monitor.rcWork.bottom - monitor.rcWork.top);
  EXPECT_GE(frame.top, monitor.rcWork.top);
  client = ClientSize(window->Handle());
  EXPECT_EQ(client.cx, 2400);
  EXPECT_LT(client.cy, 1720);
}

// Pixels of a picture with the given colour, within a rectangle.
int CountColour(const win32::BgrPixels& image, const RECT& r, COLORREF colour) {
  const std::uint32_t wanted =
      (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  int n = 0;
  for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(image.height, r.bottom); ++y) {
    for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(image.width, r.right); ++x) {
      if ((image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF) == wanted) ++n;
    }
  }
  return n;
}

// What the painter drew for the fixture, read back from the picture: both
// curves in each side's area, the dashed rep lines, the peak dots, the
// frame, and the key in the header with its dashed rep line; at 144 dpi the
// marks, pens and gaps half as large again.
TEST_F(Win32RepetitionsTest, ThePainterDrawsWhatTheSceneHolds) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    TRepetitionsWindow* window = RunAndOpen("run.csv", dpi);
    ASSERT_NE(window, nullptr);
    const win32::BgrPixels saved = window->PlotImage();
    RECT area;
    ::GetClientRect(window->PlotArea(), &area);
    // The plots with the window's margin round them, in its colour.
    const int margin = ::MulDiv(kImageMargin, dpi, 96);
    ASSERT_EQ(saved.width, area.right + 2 * margin);
    ASSERT_EQ(saved.height, area.bottom + 2 * margin);
    const RECT all{0, 0, saved.width, saved.height};
    EXPECT_EQ(
        CountColour(saved, all, ::GetSysColor(COLOR_BTNFACE)) -
            CountColour(saved, RECT{margin, margin, saved.width - margin, saved.height - margin},
                        ::GetSysColor(COLOR_BTNFACE)),
        saved.width * saved.height - area.right * area.bottom);
    win32::BgrPixels image;
    image.width = area.right;
    image.height = area.bottom;
    for (int y = 0; y < image.height; ++y) {
      const auto row = saved.pixels.begin() + (y + margin) * saved.width + margin;
      image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
    // Pens 1 and 2 pixels wide, dots of radius 3.5 and 5.25.
    const int pen = dpi == 96 ? 1 : 2;

    auto& plots = window->Plots();
    for (Side side : kSides) {
      SCOPED_TRACE(side == Side::Left ? "left" : "right");
      const RECT place = plots.PlaceOf(side);
      const PlotScene scene = plots.Plot(side).Scene();
      const RECT inside{place.left + scene.Area.Left, place.top + scene.Area.Top,
                        place.left + scene.Area.Left + scene.Area.Width,
                        place.top + scene.Area.Top + scene.Area.Height};
      // The curves at one pixel per point of their polylines: each curve's
      // colour covers at least its polylines' columns.
      for (const SceneCurve& curve : scene.Curves) {
        EXPECT_EQ(curve.Stroke.Width, pen);
        EXPECT_GE(CountColour(image, inside, win32::ColorOf(curve.Stroke.Color)),
                  scene.Area.Width / 4);
      }
      // The area is filled, the frame drawn just outside it, as wide as its
      // pen.
      EXPECT_GT(CountColour(image, inside, win32::ColorOf(kPlotAreaColor)), 0);
      const RECT frameTop{inside.left, inside.top - pen, inside.right, inside.top};
      EXPECT_EQ(CountColour(image, frameTop, win32::ColorOf(kPlotFrameColor)),
                pen * (inside.right - inside.left));
      // Every rep line's pixels dashed: four pen widths drawn, two left out.
      ASSERT_FALSE(scene.RepLines.empty());
      for (const SceneLine& line : scene.RepLines) {
        EXPECT_EQ(line.Stroke.Width, pen);
        const RECT column{place.left + line.From.X, place.top + line.From.Y,
                          place.left + line.From.X + 1, place.top + line.To.Y + 1};
        const int drawn = CountColour(image, column, win32::ColorOf(kRepCloseColor));
        const int length = line.To.Y - line.From.Y + 1;
        EXPECT_GT(drawn, length / 2);
        EXPECT_LT(drawn, length);
      }
      // Each peak dot's centre is its fill colour, and so is a point most of
      // the way to its edge.
      ASSERT_FALSE(scene.Dots.empty());
      for (const SceneDot& dot : scene.Dots) {
        EXPECT_EQ(dot.Radius, dpi == 96 ? 3.5 : 5.25);
        const int x = place.left + static_cast<int>(dot.X);
        const int y = place.top + static_cast<int>(dot.Y);
        const int reach = static_cast<int>(dot.Radius) - pen - 1;
        EXPECT_EQ(CountColour(image, RECT{x, y, x + 1, y + 1}, win32::ColorOf(kPeakFillColor)), 1);
        EXPECT_EQ(CountColour(image, RECT{x + reach, y, x + reach + 1, y + 1},
                              win32::ColorOf(kPeakFillColor)),
                  1);
      }
    }
    // The key: both curves' colours in its box, and its rep line dashed.
    const RECT key = plots.KeyRect();
    EXPECT_GT(CountColour(image, key, win32::ColorOf(kPositionColor)), 0);
    EXPECT_GT(CountColour(image, key, win32::ColorOf(kPowerColor)), 0);
    EXPECT_GT(CountColour(image, key, win32::ColorOf(kPeakFillColor)), 0);
    const KeyScene drawnKey =
        BuildKey(RepetitionsKey(), plots.Measure(), key.bottom - key.top, plots.Scale());
    int repLines = 0;
    for (const SceneLine& line : drawnKey.Lines) {
      if (!line.Stroke.Dashed) continue;
      ++repLines;
      const RECT column{key.left + line.From.X, key.top + line.From.Y, key.left + line.From.X + 1,
                        key.top + line.To.Y + 1};
      const int drawn = CountColour(image, column, win32::ColorOf(kRepCloseColor));
      const int length = line.To.Y - line.From.Y + 1;
      EXPECT_EQ(length, dpi == 96 ? 13 : 19);
      EXPECT_GE(drawn, length / 2);
      EXPECT_LT(drawn, length);
    }
    EXPECT_EQ(repLines, 1);
    EXPECT_EQ(plots.FileLabel(), "run.csv  →  runFIXED.csv");
  }
}

void Send(HWND hwnd, UINT message, WPARAM wParam, int x, int y) {
  ::SendMessageW(hwnd, message, wParam, MAKELPARAM(x, y));
}

TEST_F(Win32RepetitionsTest, TheMouseAndKeysZoomAndPanBothSides) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  auto& plots = window->Plots();
  PlotModel& left = plots.Plot(Side::Left);
  PlotModel& right = plots.Plot(Side::Right);
  const auto full = window->ViewSpan();
  const auto same = [&] {
    EXPECT_DOUBLE_EQ(left.ViewMinX(), right.ViewMinX());
    EXPECT_DOUBLE_EQ(left.ViewMaxX(), right.ViewMaxX());
  };
  const HWND area = window->PlotArea();
  const RECT rightPlace = plots.PlaceOf(Side::Right);
  const PlotRect rightArea = right.PlotArea();
  const int y = rightPlace.top + rightArea.Top + rightArea.Height / 2;

  // A left drag over the right side's middle third zooms both to it.
  const int a = rightArea.Left + rightArea.Width / 3;
  const int b = rightArea.Left + 2 * rightArea.Width / 3;
  const double from = right.UnmapX(a);
  const double to = right.UnmapX(b);
  Send(area, WM_LBUTTONDOWN, MK_LBUTTON, a, y);
  Send(area, WM_MOUSEMOVE, MK_LBUTTON, b, y);
  Send(area, WM_LBUTTONUP, 0, b, y);
  EXPECT_NEAR(right.ViewMinX(), from, 1e-9);
  EXPECT_NEAR(right.ViewMaxX(), to, 1e-9);
  same();

  // A right drag pans: the time under the pointer stays under it.
  const double span = right.ViewMaxX() - right.ViewMinX();
  const double under = right.UnmapX(b);
  Send(area, WM_RBUTTONDOWN, MK_RBUTTON, b, y);
  Send(area, WM_MOUSEMOVE, MK_RBUTTON, a, y);
  Send(area, WM_RBUTTONUP, 0, a, y);
  EXPECT_NEAR(right.UnmapX(a), under, 1e-9);
  EXPECT_NEAR(right.ViewMaxX() - right.ViewMinX(), span, 1e-9);
  same();

  // The keys: Home shows everything, "+" zooms in, an arrow pans, "0" resets.
  ::SetFocus(area);
  ::SendMessageW(area, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(window->ViewSpan(), full);
  ::SendMessageW(area, WM_CHAR, L'+', 0);
  EXPECT_NEAR(right.ViewMaxX() - right.ViewMinX(), 0.8 * (full.second - full.first), 1e-9);
  const double before = right.ViewMinX();
  ::SendMessageW(area, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_GT(right.ViewMinX(), before);
  same();
  ::SendMessageW(area, WM_CHAR, L'0', 0);
  EXPECT_EQ(window->ViewSpan(), full);

  // The wheel zooms around the pointer; a double-click shows everything.
  POINT screen{rightArea.Left + rightArea.Width / 2, y};
  ::ClientToScreen(area, &screen);
  ::SendMessageW(area, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  EXPECT_NEAR(right.ViewMaxX() - right.ViewMinX(), 0.8 * (full.second - full.first), 1e-9);
  same();
  Send(area, WM_LBUTTONDBLCLK, MK_LBUTTON, rightArea.Left + rightArea.Width / 2, y);
  EXPECT_EQ(window->ViewSpan(), full);

  // View > Reset Zoom, by its shortcut through the program's message loop.
  ::SendMessageW(area, WM_CHAR, L'+', 0);
  ASSERT_NE(window->ViewSpan(), full);
  BYTE keys[256];
  ::GetKeyboardState(keys);
  BYTE withCtrl[256];
  std::copy(std::begin(keys), std::end(keys), withCtrl);
  withCtrl[VK_CONTROL] = 0x80;
  ::SetKeyboardState(withCtrl);
  MSG ctrl0{area, WM_KEYDOWN, '0', 1, 0, {}};
  const bool translated = form->TranslateAccelerator(&ctrl0);
  ::SetKeyboardState(keys);
  EXPECT_TRUE(translated);
  EXPECT_EQ(window->ViewSpan(), full);
}

TEST_F(Win32RepetitionsTest, CtrlQInItEndsTheProgramAndTheMainWindowTakesItAlong) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const HWND hwnd = window->Handle();
  BYTE keys[256];
  ::GetKeyboardState(keys);
  BYTE withCtrl[256];
  std::copy(std::begin(keys), std::end(keys), withCtrl);
  withCtrl[VK_CONTROL] = 0x80;
  ::SetKeyboardState(withCtrl);
  // The main window's own shortcuts are not this window's.
  MSG ctrlO{window->Table(), WM_KEYDOWN, 'O', 1, 0, {}};
  form->TranslateAccelerator(&ctrlO);
  MSG ctrlQ{window->Table(), WM_KEYDOWN, 'Q', 1, 0, {}};
  const bool translatedQ = form->TranslateAccelerator(&ctrlQ);
  ::SetKeyboardState(keys);
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_TRUE(translatedQ);
  Pump(*form);
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(Win32RepetitionsTest, TabMovesBetweenThePlotsAndTheTable) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const HWND hwnd = window->Handle();
  EXPECT_EQ(::GetFocus(), window->PlotArea());
  EXPECT_EQ(::GetNextDlgTabItem(hwnd, window->PlotArea(), FALSE), window->Table());
  EXPECT_EQ(::GetNextDlgTabItem(hwnd, window->Table(), FALSE), window->PlotArea());
  MSG tab{window->PlotArea(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
  EXPECT_TRUE(window->TranslateMessage(&tab));
  EXPECT_EQ(::GetFocus(), window->Table());
}

// It can be made no smaller than its least client area, at each density,
// and there every part still reads: the key whole beside a margin, both
// plots with room for three scale labels.
TEST_F(Win32RepetitionsTest, AtItsSmallestEveryPartReads) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    TRepetitionsWindow* window = RunAndOpen("run.csv", dpi);
    ASSERT_NE(window, nullptr);
    ::SetWindowPos(window->Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    const SIZE client = ClientSize(window->Handle());
    EXPECT_EQ(client.cx, ::MulDiv(test::kExpectedRepetitionsMinWidth, dpi, 96));
    EXPECT_EQ(client.cy, ::MulDiv(test::kExpectedRepetitionsMinHeight, dpi, 96));
    auto& plots = window->Plots();
    EXPECT_GT(plots.KeyRect().left, 0);
    const int line = plots.Measure().Height();
    for (Side side : kSides) {
      EXPECT_GE(plots.Plot(side).PlotArea().Height, 3 * line);
    }
  }
}

// Scrolled sideways, the table keeps its "Rep" column at its left edge,
// drawn in place with each row's rep number; the column scrolled partly
// under it is covered to its right edge, so that no cut-off value shows
// beside a rep number.
TEST_F(Win32RepetitionsTest, TheRepColumnStaysInPlaceWhenTheTableScrollsSideways) {
  WriteFile(dir / "many.csv", test::ManyReps(40));
  TRepetitionsWindow* window = RunAndOpen("many.csv");
  ASSERT_NE(window, nullptr);
  ::SetWindowPos(window->Handle(), nullptr, 0, 0, 700, 600, SWP_NOMOVE | SWP_NOZORDER);
  const HWND table = window->Table();
  EXPECT_TRUE(window->FrozenRepCells().empty());
  const int rep = ListView_GetColumnWidth(table, 0);
  // A third of a column on: a cut-off column under the rep column.
  ::SendMessageW(table, LVM_SCROLL, ListView_GetColumnWidth(table, 1) / 3, 0);
  ::SendMessageW(table, LVM_SCROLL, 0, 200);
  ::UpdateWindow(table);
  const int across = ::GetScrollPos(table, SB_HORZ);
  ASSERT_GT(across, 0);
  const std::vector<TRepetitionsWindow::RepCell> cells = window->FrozenRepCells();
  ASSERT_GE(cells.size(), 3u);
  const int top = ListView_GetTopIndex(table);
  ASSERT_GT(top, 0);
  // The column under it: the first value column, from rep - across on.
  const int cut = rep - across + ListView_GetColumnWidth(table, 1);
  ASSERT_GT(cut, rep);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(top + static_cast<int>(i)));
    const TRepetitionsWindow::RepCell& cell = cells[i];
    EXPECT_EQ(cell.text, std::to_wstring(top + static_cast<int>(i) + 1));
    EXPECT_EQ(cell.place.left, 0);
    EXPECT_EQ(cell.place.right, rep);
    RECT bounds{};
    ListView_GetItemRect(table, top + static_cast<int>(i), &bounds, LVIR_BOUNDS);
    EXPECT_EQ(cell.place.top, bounds.top);
    EXPECT_EQ(cell.cover, cut);
  }
  // On the screen: the line after the rep numbers, and the gap before the
  // next whole column, in the header's colours.
  const HDC dc = ::GetDC(table);
  const int y = (cells[1].place.top + cells[1].place.bottom) / 2;
  EXPECT_EQ(::GetPixel(dc, rep - 1, y), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(::GetPixel(dc, cut - 2, y), ::GetSysColor(COLOR_BTNFACE));
  ::ReleaseDC(table, dc);

  // Scrolled back, the column is in its own place again.
  ::SendMessageW(table, LVM_SCROLL, -across, 0);
  EXPECT_EQ(::GetScrollPos(table, SB_HORZ), 0);
  EXPECT_TRUE(window->FrozenRepCells().empty());
}

// Scrolled away from the first row and column, then a run on another file:
// its table starts at the top left, nothing selected.
TEST_F(Win32RepetitionsTest, ANewFileStartsAtTheTopLeftOfTheTable) {
  WriteFile(dir / "many.csv", test::ManyReps(40));
  WriteFile(dir / "more.csv", test::ManyReps(45));
  TRepetitionsWindow* window = RunAndOpen("many.csv");
  ASSERT_NE(window, nullptr);
  ::SetWindowPos(window->Handle(), nullptr, 0, 0, 700, 600, SWP_NOMOVE | SWP_NOZORDER);
  const HWND table = window->Table();
  ListView_SetItemState(table, 30, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ::SendMessageW(table, LVM_SCROLL, 400, 400);
  ASSERT_GT(::GetScrollPos(table, SB_HORZ), 0);
  ASSERT_GT(ListView_GetTopIndex(table), 0);
  Run("more.csv");
  ASSERT_EQ(ListView_GetItemCount(table), 45);
  EXPECT_EQ(::GetScrollPos(table, SB_HORZ), 0);
  EXPECT_EQ(ListView_GetTopIndex(table), 0);
  EXPECT_EQ(ListView_GetSelectedCount(table), 0u);
}

TEST_F(Win32RepetitionsTest, SaveImageWritesAPngOfThePlots) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  imageDialogs.choices.push_back(dir / "plots.png");
  ::SendMessageW(window->Handle(), WM_COMMAND, win32::kSaveImageCommand, 0);
  ASSERT_EQ(imageDialogs.suggested.size(), 1u);
  EXPECT_EQ(imageDialogs.suggested[0], dir / "runFIXED-repetitions.png");
  EXPECT_EQ(imageDialogs.owners[0], window->Handle());
  EXPECT_TRUE(imageDialogs.errors.empty());

  // Decoded by WIC: the plot area's size, and its pixels.
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  UINT width = 0;
  UINT height = 0;
  ASSERT_TRUE(
      SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))));
  ASSERT_TRUE(SUCCEEDED(
      factory->CreateDecoderFromFilename(test::Wide(dir / "plots.png").c_str(), nullptr,
                                         GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder)));
  ASSERT_TRUE(SUCCEEDED(decoder->GetFrame(0, &frame)));
  frame->GetSize(&width, &height);
  frame->Release();
  decoder->Release();
  factory->Release();
  RECT area;
  ::GetClientRect(window->PlotArea(), &area);
  // The plots and the window's margin round them.
  EXPECT_EQ(static_cast<LONG>(width), area.right + 2 * kImageMargin);
  EXPECT_EQ(static_cast<LONG>(height), area.bottom + 2 * kImageMargin);
  EXPECT_EQ(dir.Names(),
            (std::set<std::string>{"flat.csv", "plots.png", "run.csv", "runFIXED.csv"}));

  // Cancelled: nothing written, nothing said.
  imageDialogs.choices.push_back(std::nullopt);
  ::SendMessageW(window->Handle(), WM_COMMAND, win32::kSaveImageCommand, 0);
  EXPECT_TRUE(imageDialogs.errors.empty());
}

TEST_F(Win32RepetitionsTest, ASaveThatFailsSaysSoAndLeavesNothing) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const std::string path = dir / "gone\\plots.png";
  EXPECT_FALSE(window->SaveImageTo(path));
  ASSERT_EQ(imageDialogs.errors.size(), 1u);
  EXPECT_EQ(imageDialogs.errors[0].rfind("Cannot save " + path + ": ", 0), 0u)
      << imageDialogs.errors[0];
  EXPECT_EQ(imageDialogs.owners.back(), window->Handle());
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"flat.csv", "run.csv", "runFIXED.csv"}));
}

}  // namespace
}  // namespace t310
