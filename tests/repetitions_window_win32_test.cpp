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
#include "main_form_win32.h"
#include "plot_model.h"
#include "repetitions_plots.h"
#include "repetitions_plots_win32.h"
#include "repetitions_window_win32.h"
#include "run_fixture.h"
#include "test_files.h"
#include "user_settings.h"
#include "win32_dialogs.h"

namespace t310 {
namespace {

using test::FakeFormDialogs;
using test::TempDir;
using test::WriteFile;
using win32::FormOptions;
using win32::TMainForm;
using win32::TRepetitionsWindow;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                        nullptr, nullptr);
  return text;
}

std::string Text(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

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

void Pump(TMainForm& form) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    if (form.TranslateAccelerator(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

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
    form = std::make_unique<TMainForm>(dialogs, options);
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
  EXPECT_EQ(Text(window->Handle()), "Repetitions - run.csv");
  EXPECT_EQ(Text(window->Summary()),
            "Corrected file: runFIXED.csv    Reps closed: left 2, right 1    Rep rows written: 2");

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

TEST_F(Win32RepetitionsTest, TableOfTheFixture) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const HWND table = window->Table();
  ASSERT_EQ(::SendMessageW(table, LVM_GETITEMCOUNT, 0, 0), 2);
  ASSERT_EQ(ColumnCount(table), 21);
  // The Linux window's titles, on one line as a list's header has them.
  EXPECT_EQ(ColumnTitle(table, 0), "Rep");
  EXPECT_EQ(ColumnTitle(table, 1), "Left power source");
  EXPECT_EQ(ColumnTitle(table, 2), "Left power recomputed");
  EXPECT_EQ(ColumnTitle(table, 20), "Right time (s) recomputed");

  using F = ReportField;
  const auto col = &TRepetitionsWindow::ValueColumn;
  struct Expected {
    int row;
    Side side;
    F field;
    const char* before;
    const char* after;
  };
  // Worked out in the fixture's trace (run_fixture.h); times from the first
  // sample.
  const Expected expected[] = {
      {0, Side::Left, F::Power, "500.0", "450.0"},
      {0, Side::Left, F::Time, "0.250", "0.020"},
      {0, Side::Right, F::Power, "120.5", "360.0"},
      {0, Side::Right, F::Force, "700.000", "300.000"},
      {1, Side::Left, F::Power, "610.0", "0.0"},
      {1, Side::Left, F::Velocity, "1.1000", "0.0000"},
      {1, Side::Right, F::Power, "9999.9", "9999.9"},
      {1, Side::Right, F::Position, "7.5000", "7.5000"},
      {1, Side::Left, F::Time, "2.125", "0.000"},
  };
  const COLORREF plain = ::GetSysColor(COLOR_WINDOW);
  for (const Expected& e : expected) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " +
                 std::to_string(col(e.side, e.field, false)));
    EXPECT_EQ(CellText(table, e.row, 0), std::to_string(e.row + 1));
    EXPECT_EQ(CellText(table, e.row, col(e.side, e.field, false)), e.before);
    EXPECT_EQ(CellText(table, e.row, col(e.side, e.field, true)), e.after);
    // Changed values: the source's light red, the recomputed one light green
    // and bold; the others in the system's colours.
    const bool changed = std::string(e.before) != e.after;
    const CellLook before = LookOf(*window, e.row, col(e.side, e.field, false));
    const CellLook after = LookOf(*window, e.row, col(e.side, e.field, true));
    EXPECT_EQ(before.background, changed ? RGB(255, 214, 214) : plain);
    EXPECT_EQ(after.background, changed ? RGB(204, 238, 204) : plain);
    EXPECT_FALSE(before.bold);
    EXPECT_EQ(after.bold, changed);
  }
}

TEST_F(Win32RepetitionsTest, ADashIsGreyAndNeverColoured) {
  // Rep lines for entries 1 and 2, data that close none: the corrected file
  // has no rows, so every recomputed value is "-".
  WriteFile(dir / "norows.csv",
            "Key Number\r\n2\r\n3\r\n4\r\n5\r\n"
            "1, 10, 20, 0.1, 0.2, 1, 1, 100, 100, 1608336000.5, 1608336000.5, "
            "0,0,0,0,0,0,0,0,0,0, 0, 0, 0, 0\r\n"
            "0\r\nheader\r\n"
            "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n");
  TRepetitionsWindow* window = RunAndOpen("norows.csv");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(::SendMessageW(window->Table(), LVM_GETITEMCOUNT, 0, 0), 1);
  const int after = TRepetitionsWindow::ValueColumn(Side::Left, ReportField::Power, true);
  const int before = TRepetitionsWindow::ValueColumn(Side::Left, ReportField::Power, false);
  EXPECT_EQ(CellText(window->Table(), 0, after), "-");
  const CellLook dash = LookOf(*window, 0, after);
  EXPECT_EQ(dash.background, ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(dash.text, RGB(128, 128, 128));
  EXPECT_FALSE(dash.bold);
  // The value beside it is coloured: the corrected file lacks it.
  EXPECT_EQ(CellText(window->Table(), 0, before), "10.0");
  EXPECT_EQ(LookOf(*window, 0, before).background, RGB(255, 214, 214));
}

SIZE ClientSize(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  return {r.right, r.bottom};
}

TEST_F(Win32RepetitionsTest, OpensAtItsSizeOrAsLargeAsTheScreenAllows) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  SIZE client = ClientSize(window->Handle());
  EXPECT_EQ(client.cx, 1200);
  EXPECT_EQ(client.cy, 860);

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
// frame, and the key in the header.
TEST_F(Win32RepetitionsTest, ThePainterDrawsWhatTheSceneHolds) {
  TRepetitionsWindow* window = RunAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const win32::BgrPixels image = window->PlotImage();
  RECT area;
  ::GetClientRect(window->PlotArea(), &area);
  ASSERT_EQ(image.width, area.right);
  ASSERT_EQ(image.height, area.bottom);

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
      EXPECT_GE(CountColour(image, inside, win32::ColorOf(curve.Stroke.Color)),
                scene.Area.Width / 4);
    }
    // The area is filled, the frame drawn just outside it.
    EXPECT_GT(CountColour(image, inside, win32::ColorOf(kPlotAreaColor)), 0);
    const RECT frameTop{inside.left, inside.top - 1, inside.right, inside.top};
    EXPECT_EQ(CountColour(image, frameTop, win32::ColorOf(kPlotFrameColor)),
              inside.right - inside.left);
    // Every rep line's pixels dashed: four drawn, two left out.
    for (const SceneLine& line : scene.RepLines) {
      const RECT column{place.left + line.From.X, place.top + line.From.Y,
                        place.left + line.From.X + 1, place.top + line.To.Y + 1};
      const int drawn = CountColour(image, column, win32::ColorOf(kRepCloseColor));
      const int length = line.To.Y - line.From.Y + 1;
      EXPECT_GT(drawn, length / 2);
      EXPECT_LT(drawn, length);
    }
    // Each peak dot's centre is its fill colour.
    ASSERT_FALSE(scene.Dots.empty());
    for (const SceneDot& dot : scene.Dots) {
      const int x = place.left + static_cast<int>(dot.X);
      const int y = place.top + static_cast<int>(dot.Y);
      EXPECT_EQ(CountColour(image, RECT{x, y, x + 1, y + 1}, win32::ColorOf(kPeakFillColor)), 1);
    }
  }
  // The key: both curves' colours in its box.
  const RECT key = plots.KeyRect();
  EXPECT_GT(CountColour(image, key, win32::ColorOf(kPositionColor)), 0);
  EXPECT_GT(CountColour(image, key, win32::ColorOf(kPowerColor)), 0);
  EXPECT_GT(CountColour(image, key, win32::ColorOf(kPeakFillColor)), 0);
  EXPECT_EQ(plots.FileLabel(), "run.csv  →  runFIXED.csv");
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
  EXPECT_EQ(static_cast<LONG>(width), area.right);
  EXPECT_EQ(static_cast<LONG>(height), area.bottom);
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
