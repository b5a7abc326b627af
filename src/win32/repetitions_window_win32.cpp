/*
 * Runs a window that shows one repair as a summary, two plots and a table, and saves the plots as
 * a picture. The constructor makes the menu, window, fonts and controls in that order;
 * ShowDetails() then fills them and can be called again for another repair. The static window
 * procedures find the object through the window's user data and pass messages on inside Guarded(),
 * which stops exceptions. The table holds no texts of its own: FillTable() prepares cells_, and
 * the list asks for them while drawing. Closing only hides the window; the destructor destroys it.
 */
#include "repetitions_window_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "form_layout.h"
#include "form_texts.h"
#include "main_form_win32.h"
#include "repair_report.h"
#include "repetitions_plots.h"
#include "repetitions_plots_win32.h"
#include "repetitions_texts.h"
#include "wide_text_win32.h"
#include "win32_dialogs.h"

#ifndef WM_DPICHANGED
// Headers set for an earlier Windows leave this message out, and OnMessage() needs it.
#define WM_DPICHANGED 0x02E0
#endif

namespace t310::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"T310CorrexRepetitions";
constexpr wchar_t kPlotAreaClass[] = L"T310CorrexRepetitionPlots";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Tab moves between the plots and the table.
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
// The size the window opens at (client area, at 100 %), and how the room
// below the summary is shared between the plots and the table.
constexpr int kOpenWidth = kRepetitionsWidth;
constexpr int kOpenHeight = kRepetitionsHeight;
constexpr int kPlotShare = 560;
constexpr int kTableShare = 240;
constexpr int kMargin = 6;
constexpr int kFontPixels = 12;

// The "Rep" column, then a source and a recomputed column for each field of each side: two sides
// with three fields would make 1 + 2 * 2 * 3 = 13.
constexpr int kColumnCount = 1 + 2 * static_cast<int>(std::size(kSides)) * kReportFieldCount;

// A menu of the window: each item its caption, a tab, its shortcut.
struct MenuEntry {
  UINT id;  // 0: a separator
  const wchar_t* caption;
  const wchar_t* shortcut;
  // A virtual key code. For letters and digits that is the upper-case character itself; a
  // lower-case 's' would mean F4.
  WORD key;
};
// The shortcut's text is only shown; the key that works is the last field, so the two have to be
// changed together.
constexpr MenuEntry kFileMenu[] = {
    {kSaveImageCommand, L"&Save Image…", L"Ctrl+S", 'S'},
    {0, nullptr, nullptr, 0},
    {kCloseRepetitionsCommand, L"&Close", L"Ctrl+W", 'W'},
};
constexpr MenuEntry kViewMenu[] = {
    {kResetZoomCommand, L"&Reset Zoom", L"Ctrl+0", '0'},
    {kEachSideOwnScaleCommand, L"&Each Side on Its Own Scale", L"Ctrl+E", 'E'},
};

// Builds one popup from its entries and hangs it on the bar, which from then on owns it and
// destroys it with itself. Each entry that is not a separator also adds its Ctrl shortcut to
// accelerators, with the same command id, so menu and keyboard end in the same Command() case.
HMENU AddMenu(HMENU bar, const wchar_t* caption, const MenuEntry* begin, const MenuEntry* end,
              std::vector<ACCEL>* accelerators) {
  const HMENU popup = ::CreatePopupMenu();
  for (const MenuEntry* e = begin; e != end; ++e) {
    if (e->id == 0) {
      ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // Two spaces before the tab: Wine leaves only an average character's
    // width between the widest caption and its shortcut.
    ::AppendMenuW(popup, MF_STRING, e->id,
                  (std::wstring(e->caption) + L"  \t" + e->shortcut).c_str());
    accelerators->push_back({FVIRTKEY | FCONTROL, e->key, static_cast<WORD>(e->id)});
  }
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption);
  return popup;
}

// Window classes belong to the process, so they are registered for the first window and used again
// by later ones. A failure of the first class is not reported here; it shows when the
// constructor's CreateWindowExW returns null.
void RegisterClasses(HINSTANCE instance, WNDPROC windowProc, WNDPROC plotProc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour as a class background when it is given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  const bool window = ::RegisterClassExW(&wc) != 0;
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and the plots would see two plain
  // presses.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = plotProc;
  wc.hIcon = nullptr;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_CROSS);
  // Painted whole by the window itself, from a picture drawn off screen.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kPlotAreaClass;
  registered = window && ::RegisterClassExW(&wc) != 0;
}

// The monitor's work area that window is on (or would be on, near owner).
RECT WorkAreaNear(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  // Used when no monitor answers: the primary monitor's work area, or this size if that call fails
  // as well.
  RECT work{0, 0, 1024, 768};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

// Must give the same order as the loops in CreateColumns(), side by side, then field by field,
// source before recomputed. With three fields, the second side's third field has pair 1 * 3 + 2 =
// 5, so its columns are 11 and 12.
int TRepetitionsWindow::ValueColumn(Side side, ReportField field, bool recomputed) {
  const std::size_t pair = SideIndex(side) * std::size(kReportFields) + FieldIndex(field);
  return 1 + 2 * static_cast<int>(pair) + (recomputed ? 1 : 0);
}

TRepetitionsWindow::TRepetitionsWindow(HWND owner, ImageDialogs& dialogs,
                                       const RepetitionsOptions& options)
    : owner_(owner),
      dialogs_(dialogs),
      options_(options),
      plots_(std::make_unique<RepetitionsPlots>()) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controls);
  RegisterClasses(instance, &TRepetitionsWindow::WindowProc, &TRepetitionsWindow::PlotAreaProc);

  menu_ = ::CreateMenu();
  std::vector<ACCEL> accelerators;
  AddMenu(menu_, L"&File", std::begin(kFileMenu), std::end(kFileMenu), &accelerators);
  AddMenu(menu_, L"&View", std::begin(kViewMenu), std::end(kViewMenu), &accelerators);
  // The main window's Exit, from here too.
  accelerators.push_back(
      {FVIRTKEY | FCONTROL, 'Q', static_cast<WORD>(kExitFromRepetitionsCommand)});
  accelerators_ =
      ::CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));

  // A density given in the options wins; otherwise the owner's is a first guess for the opening
  // size, replaced by the window's own once it exists.
  dpi_ = options.dpi > 0 ? options.dpi : (owner != nullptr ? WindowDpi(owner) : 96);
  // hwnd_ stays null until this call returns, so WindowProc gives the messages sent during
  // creation to Windows and OnMessage() never runs on a half-built object.
  hwnd_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, L"Repetitions", kWindowStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, Scaled(kOpenWidth), Scaled(kOpenHeight),
                            owner, menu_, instance, this);
  // No destructor runs for an object whose constructor throws, so what has been made so far is
  // freed here.
  if (hwnd_ == nullptr) {
    ::DestroyMenu(menu_);
    ::DestroyAcceleratorTable(accelerators_);
    throw std::runtime_error("The repetitions window cannot be created.");
  }
  if (options.dpi <= 0) dpi_ = WindowDpi(hwnd_);
  // The fonts come first because CreateControls() hands them to each control it makes.
  CreateFonts();
  CreateControls();

  // As large as planned, unless the monitor's work area is smaller.
  const RECT work = WorkAreaNear(owner != nullptr ? owner : hwnd_);
  SIZE size = WindowSizeFor(Scaled(kOpenWidth), Scaled(kOpenHeight), kWindowStyle, kWindowExStyle,
                            true, dpi_);
  // The size includes the frame, and so does the work area's limit on it.
  size.cx = std::min<LONG>(size.cx, work.right - work.left);
  size.cy = std::min<LONG>(size.cy, work.bottom - work.top);
  ::SetWindowPos(hwnd_, nullptr, work.left, work.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame as drawn may differ from the computed one: the client area is
  // what was planned where the screen has room.
  RECT client;
  ::GetClientRect(hwnd_, &client);
  // The client area's shortfall, but no more than the screen has left: 10 pixels short with 300
  // free gives 10, with the work area already filled 0. A client area that came out too large
  // gives a negative number and shrinks the window.
  const int dx =
      std::min<int>(Scaled(kOpenWidth) - client.right, (work.right - work.left) - size.cx);
  const int dy =
      std::min<int>(Scaled(kOpenHeight) - client.bottom, (work.bottom - work.top) - size.cy);
  if (dx != 0 || dy != 0) {
    ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx + dx, size.cy + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Done here in any case, as a window whose size did not change gets no WM_SIZE.
  Layout();
}

// The window goes first, while the fonts its controls use still exist, and takes its menu with it.
// If it was destroyed earlier, together with its owner, WM_NCDESTROY has set hwnd_ to null. The
// accelerator table and the fonts belong to no window and are freed by hand.
TRepetitionsWindow::~TRepetitionsWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  if (accelerators_ != nullptr) ::DestroyAcceleratorTable(accelerators_);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (boldFont_ != nullptr) ::DeleteObject(boldFont_);
}

// Runs at the start and after each change of density. The plots, the measure and the controls all
// get the new fonts before the old ones are deleted, so none is left with a dead handle. On the
// first run there are no controls yet, and CreateControls() sets their font itself.
void TRepetitionsWindow::CreateFonts() {
  const HFONT oldFont = font_;
  const HFONT oldBold = boldFont_;
  font_ = MakeTahomaFont(Scaled(kFontPixels), false);
  boldFont_ = MakeTahomaFont(Scaled(kFontPixels), true);
  plots_->SetFonts(font_, boldFont_, dpi_);
  measure_.SetFonts(font_, boldFont_);
  for (HWND control : {summary_, hint_, table_}) {
    if (control != nullptr) {
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
  }
  if (oldFont != nullptr) ::DeleteObject(oldFont);
  if (oldBold != nullptr) ::DeleteObject(oldBold);
}

// Makes the controls one pixel large at the corner; Layout() gives them their places.
void TRepetitionsWindow::CreateControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // SS_NOPREFIX keeps an ampersand in the text from being taken as an underline mark, and a text
  // too long for the line ends in an ellipsis.
  summary_ = ::CreateWindowExW(0, L"STATIC", L"",
                               WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0,
                               1, 1, hwnd_, nullptr, instance, nullptr);
  hint_ = ::CreateWindowExW(0, L"STATIC", ScreenWide(kZoomHint).c_str(),
                            WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 1, 1, hwnd_,
                            nullptr, instance, nullptr);
  // PlotAreaProc knows this object only once the user data is set below; messages sent during the
  // creation get Windows' default handling.
  plotArea_ = ::CreateWindowExW(0, kPlotAreaClass, L"Plots", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                                0, 1, 1, hwnd_, nullptr, instance, this);
  ::SetWindowLongPtrW(plotArea_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A virtual list: the texts are held here and given as the rows are
  // drawn, so that a new file's table costs no item insertions.
  table_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                 LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                             0, 0, 1, 1, hwnd_, nullptr, instance, nullptr);
  ::SendMessageW(table_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  // The "Rep" column is drawn in place over the list and its header while
  // they are scrolled sideways: both are told when to draw it anew.
  ::SetWindowSubclass(table_, &TRepetitionsWindow::TableProc, 0, reinterpret_cast<DWORD_PTR>(this));
  ::SetWindowSubclass(ListView_GetHeader(table_), &TRepetitionsWindow::HeaderProc, 0,
                      reinterpret_cast<DWORD_PTR>(this));
  for (HWND control : {summary_, hint_, table_}) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  CreateColumns();
}

// The first call inserts the columns; later ones only change the titles, whose units may differ
// from one repair to the next. Titles are collected in the order ValueColumn() counts in.
void TRepetitionsWindow::CreateColumns() {
  std::vector<std::wstring> titles{L"Rep"};
  for (Side side : kSides) {
    for (ReportField field : kReportFields) {
      for (bool recomputed : {false, true}) {
        std::string title = RepColumnTitle(side, field, recomputed, units_);
        // A list's header holds one line.
        std::replace(title.begin(), title.end(), '\n', ' ');
        titles.push_back(ScreenWide(title));
      }
    }
  }
  const auto existing =
      static_cast<int>(::SendMessageW(ListView_GetHeader(table_), HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < kColumnCount; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.fmt = c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
    column.pszText = titles[c].data();
    column.cx = Scaled(60);
    if (c < existing) {
      // Text alone, so that an existing column keeps its width and alignment.
      column.mask = LVCF_TEXT;
      ::SendMessageW(table_, LVM_SETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    } else {
      ::SendMessageW(table_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
  }
}

// Stacks the summary, the hint, the plots and the table from top to bottom, each placed below the
// height used so far. The hint's height depends on the width, as its text wraps.
void TRepetitionsWindow::Layout() {
  // The table is the last control made and is null again after the window's end; without it there
  // is nothing to place.
  if (table_ == nullptr) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int m = Scaled(kMargin);
  const int width = std::max(1, static_cast<int>(client.right) - 2 * m);
  const HDC dc = ::GetDC(hwnd_);
  // A device context starts with the system font, so the window's own is selected for the
  // measuring.
  const HGDIOBJ previous = ::SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  // With DT_CALCRECT nothing is drawn: the text is wrapped at this width and the rectangle's
  // bottom set to the height it needs.
  RECT hintRect{0, 0, width, 0};
  ::DrawTextW(dc, ScreenWide(kZoomHint).c_str(), -1, &hintRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, previous);
  ::ReleaseDC(hwnd_, dc);
  const int line = static_cast<int>(metrics.tmHeight);
  int y = m;
  ::MoveWindow(summary_, m, y, width, line, TRUE);
  y += line + m / 2;
  const int hintHeight = std::max<int>(line, hintRect.bottom);
  ::MoveWindow(hint_, m, y, width, hintHeight, TRUE);
  y += hintHeight + m;
  const int room = std::max(2, static_cast<int>(client.bottom) - y - m);
  // Of a room of 600 the plots get 600 * 560 / 800 = 420. The table gets the rest less the gap of
  // half a margin, 177 at 100 %.
  const int plots = room * kPlotShare / (kPlotShare + kTableShare);
  ::MoveWindow(plotArea_, 0, y, client.right, plots, TRUE);
  y += plots + m / 2;
  ::MoveWindow(table_, m, y, width, std::max(1, static_cast<int>(client.bottom) - y - m), TRUE);
}

// Shares ownership of the details, which are needed again for saving and after a change of
// density. A null pointer only drops them: what is on screen stays, and Save Image then does
// nothing.
void TRepetitionsWindow::ShowDetails(std::shared_ptr<const RepairDetails> details) {
  details_ = std::move(details);
  if (!details_) return;
  const RepairDetails& d = *details_;
  ::SetWindowTextW(hwnd_, ScreenWide(RepetitionsTitle(d)).c_str());
  ::SetWindowTextW(summary_, ScreenWide(RepetitionsSummary(d)).c_str());
  // Set before FillTable(), whose call of CreateColumns() puts the units into the titles.
  units_ = UnitsOf(d);
  // The menu item's check mark is where this window keeps the choice, so it carries over to the
  // next repair.
  const bool eachSideOwn =
      (::GetMenuState(menu_, kEachSideOwnScaleCommand, MF_BYCOMMAND) & MF_CHECKED) != 0;
  plots_->SetDetails(d, PlotFileTitle(d), eachSideOwn);
  FillTable();
  ::InvalidateRect(plotArea_, nullptr, FALSE);
}

// Needs details_ to be set. Replaces cells_, finds each column's width, then tells the list its
// new row count with redrawing off until all is consistent.
void TRepetitionsWindow::FillTable() {
  const std::vector<ReportRow> rows = BuildReport(*details_);
  // Each column as wide as its title or widest value, a bold one included.
  std::vector<int> widths(kColumnCount, 0);
  // Stores a cell and widens its column if needed, measured in the weight OnTableDraw() will draw
  // it with.
  auto put = [&](Cell& cell, int column, const std::string& text, CellMark mark) {
    cell = {ScreenWide(text), static_cast<unsigned char>(mark)};
    const TextWeight weight = mark == CellMark::Recomputed ? TextWeight::Bold : TextWeight::Normal;
    widths[column] = std::max(widths[column], measure_.Advance(text, weight));
  };
  cells_.assign(rows.size(), std::vector<Cell>(kColumnCount));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ReportRow& row = rows[r];
    put(cells_[r][0], 0, std::to_string(row.Entry), CellMark::Plain);
    for (Side side : kSides) {
      for (ReportField field : kReportFields) {
        const ReportValue& v = row.Value(side, field);
        const int before = ValueColumn(side, field, false);
        const int after = ValueColumn(side, field, true);
        put(cells_[r][before], before, v.Before, SourceMark(v));
        put(cells_[r][after], after, v.After, RecomputedMark(v));
      }
    }
  }
  CreateColumns();
  for (int c = 0; c < kColumnCount; ++c) {
    wchar_t title[256] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 256;
    ::SendMessageW(table_, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    // Titles are read back from the list, so the width suits the text it really shows.
    widths[c] = std::max(widths[c], measure_.Advance(Utf8FromWide(title), TextWeight::Normal));
  }
  // Room beside the text: a widest value of 40 pixels gives a column of 54 at 100 %.
  const int padding = Scaled(14);
  ::SendMessageW(table_, WM_SETREDRAW, FALSE, 0);
  for (int c = 0; c < kColumnCount; ++c) {
    ::SendMessageW(table_, LVM_SETCOLUMNWIDTH, c, widths[c] + padding);
  }
  ::SendMessageW(table_, LVM_SETITEMCOUNT, cells_.size(), 0);
  // A new file starts at its first row and column, nothing selected.
  ListView_SetItemState(table_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ::SendMessageW(table_, LVM_ENSUREVISIBLE, 0, FALSE);
  // A list in report view has no origin to ask (LVM_GETORIGIN says 0): its
  // sideways scroll is its scroll bar's.
  const int across = ::GetScrollPos(table_, SB_HORZ);
  // In report view both the scroll bar's position and LVM_SCROLL count pixels across, so a list
  // scrolled by 120 goes back by -120.
  if (across != 0) ::SendMessageW(table_, LVM_SCROLL, -across, 0);
  ::SendMessageW(table_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(table_, nullptr, TRUE);
}

void TRepetitionsWindow::Show() {
  if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
  ::ShowWindow(hwnd_, SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  ::SetActiveWindow(hwnd_);
  ::UpdateWindow(hwnd_);
  // The focus stays on a control of this window that has it already, such as the table.
  if (::GetFocus() == nullptr || !::IsChild(hwnd_, ::GetFocus())) ::SetFocus(plotArea_);
}

bool TRepetitionsWindow::Owns(HWND hwnd) const {
  return hwnd_ != nullptr && hwnd != nullptr && (hwnd == hwnd_ || ::IsChild(hwnd_, hwnd));
}

// The message loop offers its messages here before dispatching them; true means the message is
// used up and must not be dispatched again. Shortcuts are tried before the dialog keys, and only
// for messages to this window or its children, so other windows keep their own.
bool TRepetitionsWindow::TranslateMessage(MSG* message) {
  if (!Owns(message->hwnd)) return false;
  if (::TranslateAcceleratorW(hwnd_, accelerators_, message) != 0) return true;
  return ::IsDialogMessageW(hwnd_, message) != 0;
}

std::pair<double, double> TRepetitionsWindow::ViewSpan() const {
  return plots_->ViewSpan();
}

// Draws the plots into a bitmap of its own with the same Paint() the screen uses, so the picture
// has the area's present size and view. With a margin of 10, an area of 800 x 400 gives 820 x 420
// pixels.
BgrPixels TRepetitionsWindow::PlotImage() {
  RECT area;
  ::GetClientRect(plotArea_, &area);
  // The plots with the window's margin round them.
  const int margin = Scaled(kImageMargin);
  BgrPixels image;
  image.width = std::max<int>(1, area.right) + 2 * margin;
  image.height = std::max<int>(1, area.bottom) + 2 * margin;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = ::GetDC(plotArea_);
  const HDC dc = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(plotArea_, screen);
  // Guarded() reports this exception as a lack of memory, so what was made is freed before it
  // leaves.
  if (dc == nullptr || bitmap == nullptr) {
    if (dc != nullptr) ::DeleteDC(dc);
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    throw std::bad_alloc();
  }
  const HGDIOBJ previous = ::SelectObject(dc, bitmap);
  const RECT all{0, 0, image.width, image.height};
  ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetViewportOrgEx(dc, margin, margin, nullptr);
  // The moved origin puts the plots' (0, 0) inside the margin. No focus is passed, which keeps the
  // focus rectangle out of the picture.
  plots_->Paint(dc, false);
  ::SetViewportOrgEx(dc, 0, 0, nullptr);
  ::GdiFlush();
  // GDI may hold drawing calls back, hence the flush before the memory is read. Rows of 32-bit
  // pixels need no padding, so they lie end to end; they are copied before the bitmap, which owns
  // them, is deleted.
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height);
  ::SelectObject(dc, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return image;
}

// Returns whether the file was written; a failure has then been reported to the user already.
bool TRepetitionsWindow::SaveImageTo(const std::string& path) {
  const SaveOutcome outcome = SavePng(PlotImage(), path, options_.env);
  if (!outcome.ok) dialogs_.ReportError(hwnd_, "Cannot save " + path + ": " + outcome.why + ".");
  return outcome.ok;
}

void TRepetitionsWindow::SaveImageClick() {
  if (!details_) return;
  // Suggests the folder of the corrected file. If the dialog gives no path, nothing is saved.
  const std::string suggested = FolderOf(details_->CorrectedPath) + ImageFileName(*details_);
  if (std::optional<std::string> path = dialogs_.ChooseImageFile(hwnd_, suggested)) {
    SaveImageTo(*path);
  }
}

void TRepetitionsWindow::ResetZoomClick() {
  plots_->ResetView();
  ::InvalidateRect(plotArea_, nullptr, FALSE);
}

void TRepetitionsWindow::ToggleEachSideOwnScale() {
  // The mark is compared with 0, so checked is the new state, the opposite of the one shown.
  const bool checked =
      (::GetMenuState(menu_, kEachSideOwnScaleCommand, MF_BYCOMMAND) & MF_CHECKED) == 0;
  ::CheckMenuItem(menu_, kEachSideOwnScaleCommand, MF_BYCOMMAND | (checked ? MF_CHECKED : 0));
  plots_->SetEachSideOwnScale(checked);
  ::InvalidateRect(plotArea_, nullptr, FALSE);
}

void TRepetitionsWindow::Command(UINT id) {
  switch (id) {
    case kSaveImageCommand:
      SaveImageClick();
      break;
    case kCloseRepetitionsCommand:
      ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
    case kResetZoomCommand:
      ResetZoomClick();
      break;
    case kEachSideOwnScaleCommand:
      ToggleEachSideOwnScale();
      break;
    case kExitFromRepetitionsCommand:
      // Posted rather than sent, so this handler has returned before the owner begins to close and
      // perhaps takes this window with it.
      if (owner_ != nullptr) ::PostMessageW(owner_, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// How many pixels at the list's left edge the fixed "Rep" column covers, 0 when nothing is
// scrolled. With "Rep" 40 wide, the next column 60 and a scroll of 50, that column runs from -10
// to 50 and is cut at 40, so the cover is 50. Where a column ends exactly at 40, the cover stays
// 40.
int TRepetitionsWindow::RepColumnCover() const {
  const int across = ::GetScrollPos(table_, SB_HORZ);
  if (table_ == nullptr || across <= 0) return 0;
  const int rep = ListView_GetColumnWidth(table_, 0);
  // The column scrolled partly under it is covered to its right edge: no
  // digits of a cut-off value beside the rep numbers.
  int cover = rep;
  int left = rep - across;
  for (int c = 1; c < kColumnCount; ++c) {
    const int right = left + ListView_GetColumnWidth(table_, c);
    if (left < rep && right > rep) cover = right;
    left = right;
  }
  return cover;
}

// Collects the visible rows' numbers with their places on screen. An item's rectangle moves with
// the sideways scroll, so only its top and bottom are used and the left edge is set to 0.
std::vector<TRepetitionsWindow::RepCell> TRepetitionsWindow::FrozenRepCells() const {
  std::vector<RepCell> cells;
  const int cover = RepColumnCover();
  if (cover == 0) return cells;
  const int rep = ListView_GetColumnWidth(table_, 0);
  const int top = ListView_GetTopIndex(table_);
  // One more than the list counts, as that number leaves out a row only partly visible at the
  // bottom.
  const int count = ListView_GetCountPerPage(table_) + 1;
  for (int row = top; row < top + count && row < static_cast<int>(cells_.size()); ++row) {
    RECT bounds{};
    if (!ListView_GetItemRect(table_, row, &bounds, LVIR_BOUNDS)) continue;
    const bool selected = ListView_GetItemState(table_, row, LVIS_SELECTED) != 0;
    cells.push_back(
        {RECT{0, bounds.top, rep, bounds.bottom}, cover, cells_[row][0].text, selected});
  }
  return cells;
}

// Runs after the list has painted its items, and so covers them. The device context is the list's
// own, so its state is saved and put back.
void TRepetitionsWindow::PaintRepColumn(HDC dc) {
  const std::vector<RepCell> cells = FrozenRepCells();
  if (cells.empty()) return;
  const int saved = ::SaveDC(dc);
  ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  const int pad = Scaled(6);
  for (const RepCell& cell : cells) {
    // Shaded as a header, as the Linux window's column is; the gap beside it
    // too, and a line between the two.
    const RECT all{0, cell.place.top, cell.cover, cell.place.bottom};
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    // Only the column itself is highlighted; the gap up to cover keeps the header's shade.
    if (cell.selected) ::FillRect(dc, &cell.place, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(cell.selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    RECT text = cell.place;
    text.left += pad;
    text.right -= pad;
    ::DrawTextW(dc, cell.text.c_str(), static_cast<int>(cell.text.size()), &text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // One pixel wide, at the column's right edge; the one below closes each row as the grid lines
    // do.
    const RECT line{cell.place.right - 1, cell.place.top, cell.place.right, cell.place.bottom};
    ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT below{0, cell.place.bottom - 1, cell.cover, cell.place.bottom};
    ::FillRect(dc, &below, ::GetSysColorBrush(COLOR_BTNSHADOW));
  }
  ::RestoreDC(dc, saved);
}

// Paints the title over the header, with the same cover as the rows so that the two line up.
void TRepetitionsWindow::PaintRepTitle(HWND header) {
  const int cover = RepColumnCover();
  if (cover == 0) return;
  RECT r;
  ::GetClientRect(header, &r);
  const int rep = ListView_GetColumnWidth(table_, 0);
  // The list scrolls its header by moving it: the list's left edge is where
  // the column goes.
  POINT edge{0, 0};
  ::MapWindowPoints(table_, header, &edge, 1);
  const HDC dc = ::GetDC(header);
  const int saved = ::SaveDC(dc);
  // In a list scrolled by 120 the header lies 120 to the left, so edge.x is 120 and the title
  // stays at the list's edge.
  const RECT all{edge.x, 0, edge.x + cover, r.bottom};
  ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
  RECT title{edge.x, 0, edge.x + rep, r.bottom};
  ::DrawEdge(dc, &title, EDGE_ETCHED, BF_RIGHT);
  ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  title.left += Scaled(6);
  ::DrawTextW(dc, L"Rep", 3, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::RestoreDC(dc, saved);
  ::ReleaseDC(header, dc);
}

// Lets the list handle each message and compares its scroll position before and after, which
// catches every way of scrolling without naming the messages.
LRESULT CALLBACK TRepetitionsWindow::TableProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* window = reinterpret_cast<TRepetitionsWindow*>(data);
  // The last message a window gets, and so the place to take the subclass off again.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, &TRepetitionsWindow::TableProc, 0);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
  }
  const int before = ::GetScrollPos(hwnd, SB_HORZ);
  const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
  // Scrolled sideways (by the bar, the wheel, the keys or a cell brought
  // into view): the column drawn in place is drawn anew, not moved along.
  if (window != nullptr && ::GetScrollPos(hwnd, SB_HORZ) != before) {
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::InvalidateRect(ListView_GetHeader(hwnd), nullptr, TRUE);
  }
  return result;
}

LRESULT CALLBACK TRepetitionsWindow::HeaderProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* window = reinterpret_cast<TRepetitionsWindow*>(data);
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, &TRepetitionsWindow::HeaderProc, 0);
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
  }
  const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
  // After the header's own painting, which would otherwise cover the title.
  if (message == WM_PAINT && window != nullptr && window->table_ != nullptr) {
    window->PaintRepTitle(hwnd);
  }
  return result;
}

// Answers the list's drawing stages. Each answer asks for the next finer one, from the list to its
// rows to their cells, and the first also asks for a call after everything is painted, when the
// "Rep" column goes on top.
LRESULT TRepetitionsWindow::OnTableDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_POSTPAINT:
      PaintRepColumn(draw->nmcd.hdc);
      return CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const auto row = static_cast<std::size_t>(draw->nmcd.dwItemSpec);
      const int column = draw->iSubItem;
      // A row or column outside cells_ is drawn plain.
      const CellMark mark = row < cells_.size() && column >= 0 && column < kColumnCount
                                ? static_cast<CellMark>(cells_[row][column].mark)
                                : CellMark::Plain;
      // Set for each cell, since colours left from the cell before would otherwise carry on.
      draw->clrText = ::GetSysColor(COLOR_WINDOWTEXT);
      draw->clrTextBk = ::GetSysColor(COLOR_WINDOW);
      HFONT font = font_;
      switch (mark) {
        case CellMark::Missing:
          draw->clrText = ColorOf(kMissingCellTextColor);
          break;
        case CellMark::Replaced:
          draw->clrTextBk = ColorOf(kReplacedCellColor);
          // The marked backgrounds are fixed colours, so the text on them is fixed too; the
          // system's text colour could be a light one.
          draw->clrText = RGB(0, 0, 0);
          break;
        case CellMark::Recomputed:
          draw->clrTextBk = ColorOf(kRecomputedCellColor);
          draw->clrText = RGB(0, 0, 0);
          font = boldFont_;
          break;
        case CellMark::Plain:
          break;
      }
      ::SelectObject(draw->nmcd.hdc, font);
      // Tells the list that a font was selected, so that it draws with it.
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

LRESULT CALLBACK TRepetitionsWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The constructor passes this as the creation parameter; from here on the window's user data
    // leads back to the object.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<TRepetitionsWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr || window->hwnd_ == nullptr) {
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return window->Guarded([&] { return window->OnMessage(message, wParam, lParam); });
}

LRESULT CALLBACK TRepetitionsWindow::PlotAreaProc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  auto* window = reinterpret_cast<TRepetitionsWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return window->Guarded([&] { return window->OnPlotMessage(message, wParam, lParam); });
}

// Runs a handler and turns an exception into a message to the user and a result of 0. The lack of
// memory is caught first, as bad_alloc is a std::exception as well. Reporting may itself throw,
// and that is dropped. The window handle is copied beforehand because the handler may set hwnd_ to
// null.
template <class Handler>
LRESULT TRepetitionsWindow::Guarded(const Handler& handler) {
  // Nothing may escape into Windows' code: a failure is reported and the
  // window carries on.
  const HWND hwnd = hwnd_;
  try {
    return handler();
  } catch (const std::bad_alloc&) {
    try {
      dialogs_.ReportError(hwnd, kOutOfMemoryReport);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      dialogs_.ReportError(hwnd, e.what());
    } catch (...) {
    }
  }
  return 0;
}

LRESULT TRepetitionsWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A copy, since WM_NCDESTROY clears hwnd_ and still needs the handle for the default handling.
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1) {  // menu or accelerator
        Command(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CLOSE:
      // Hidden, not destroyed: opened again, it shows what it showed.
      ::ShowWindow(hwnd, SW_HIDE);
      if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::SetActiveWindow(owner_);
      return 0;
    // The window's last message. With its handles cleared, the destructor does not destroy it
    // again, and Owns() and Layout() find nothing to work on.
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      ::SetWindowLongPtrW(plotArea_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      summary_ = hint_ = plotArea_ = table_ = nullptr;
      menu_ = nullptr;
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      // A minimized window has no client area worth laying out.
      if (wParam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      // Never so small that a part no longer reads.
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The computed size serves while the window is minimized or has no client area to measure.
      SIZE least =
          WindowSizeFor(Scaled(kRepetitionsMinClientWidth), Scaled(kRepetitionsMinClientHeight),
                        kWindowStyle, kWindowExStyle, true, dpi_);
      // The frame as drawn, where there is one to see (Wine draws it at the
      // system's density).
      RECT window, client;
      if (!::IsIconic(hwnd) && ::GetWindowRect(hwnd, &window) && ::GetClientRect(hwnd, &client) &&
          client.right > 0 && client.bottom > 0) {
        // Adds the frame's measured size: a window 1016 wide with a client area of 1000 has 16 of
        // frame, so a least client width of 640 needs 656.
        least = SIZE{
            Scaled(kRepetitionsMinClientWidth) + (window.right - window.left) - client.right,
            Scaled(kRepetitionsMinClientHeight) + (window.bottom - window.top) - client.bottom};
      }
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom != table_) break;
      if (header->code == NM_CUSTOMDRAW) {
        return OnTableDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      }
      if (header->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        const auto row = static_cast<std::size_t>(info->item.iItem);
        const int column = info->item.iSubItem;
        if ((info->item.mask & LVIF_TEXT) != 0 && row < cells_.size() && column >= 0 &&
            column < kColumnCount && info->item.cchTextMax > 0) {
          const std::wstring& text = cells_[row][column].text;
          // Leaves room for the terminator, which copy() does not write: a buffer of 260 takes at
          // most 259 characters of text.
          const std::size_t n = std::min<std::size_t>(
              text.size(), static_cast<std::size_t>(info->item.cchTextMax) - 1);
          text.copy(info->item.pszText, n);
          info->item.pszText[n] = L'\0';
        }
        return 0;
      }
      break;
    }
    // The order matters: Scaled() and the fonts follow dpi_, the column widths are measured with
    // the new fonts, and the controls are placed once the window has its suggested size.
    case WM_DPICHANGED: {
      const int newDpi = LOWORD(wParam);
      if (newDpi <= 0 || newDpi == dpi_) return 0;
      dpi_ = newDpi;
      CreateFonts();
      if (details_) FillTable();
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      if (suggested != nullptr) {
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Needed even if the size stayed the same, because the line heights and margins have
      // changed.
      Layout();
      ::InvalidateRect(plotArea_, nullptr, FALSE);
      return 0;
    }
    // Windows sends this to top-level windows only, so the list has to be told by its parent.
    case WM_SYSCOLORCHANGE:
      ::SendMessageW(table_, message, wParam, lParam);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Passes the plot area's input to plots_ and marks the area for repainting when the answer is that
// something changed; the drawing itself happens in WM_PAINT alone.
LRESULT TRepetitionsWindow::OnPlotMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND area = plotArea_;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(area, &paint);
      RECT client;
      ::GetClientRect(area, &client);
      // Drawn off screen and put up in one step: no flicker while panning.
      const HDC memory = ::CreateCompatibleDC(dc);
      // Made to match dc and not memory: a new memory context holds a one-pixel monochrome bitmap,
      // and a match for it would have no colours.
      const HBITMAP bitmap = ::CreateCompatibleBitmap(dc, std::max<int>(1, client.right),
                                                      std::max<int>(1, client.bottom));
      if (memory != nullptr && bitmap != nullptr) {
        const HGDIOBJ previous = ::SelectObject(memory, bitmap);
        plots_->Paint(memory, ::GetFocus() == area);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, previous);
      } else {
        // Short of memory, the plots are drawn straight to the screen, at worst with some flicker.
        plots_->Paint(dc, ::GetFocus() == area);
      }
      if (bitmap != nullptr) ::DeleteObject(bitmap);
      if (memory != nullptr) ::DeleteDC(memory);
      ::EndPaint(area, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // Says the background is erased although nothing was done, since WM_PAINT covers every
      // pixel.
      return 1;
    case WM_SIZE:
      plots_->SetSize(LOWORD(lParam), HIWORD(lParam));
      ::InvalidateRect(area, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // The arrows and keys of the view are the plots' own, Tab is not.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The focus rectangle is part of the picture, so it is drawn anew when the focus comes or
    // goes.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(area, nullptr, FALSE);
      return 0;
    // With the mouse captured, a drag's moves and its release arrive even when the pointer has
    // left the area.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ::SetFocus(area);
      ::SetCapture(area);
      [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      // These macros keep the sign. During a drag the pointer may be left of the area, and LOWORD
      // would turn -5 into 65531.
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (plots_->Mouse(message, at)) ::InvalidateRect(area, nullptr, FALSE);
      if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
        // Only after Mouse() has seen the release: letting go sends WM_CAPTURECHANGED at once, and
        // CaptureLost() would cancel a drag still under way.
        if (::GetCapture() == area) ::ReleaseCapture();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (plots_->CaptureLost()) ::InvalidateRect(area, nullptr, FALSE);
      return 0;
    case WM_MOUSEWHEEL: {
      // Unlike the other mouse messages, the wheel's gives its position in screen pixels.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(area, &at);
      if (plots_->Wheel(GET_WHEEL_DELTA_WPARAM(wParam), at)) {
        ::InvalidateRect(area, nullptr, FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (plots_->Key(static_cast<UINT>(wParam))) ::InvalidateRect(area, nullptr, FALSE);
      return 0;
    // Plus, minus and zero are taken as characters, so they work wherever the keyboard layout has
    // them; the arrows and Home have no character and come by WM_KEYDOWN.
    case WM_CHAR:
      if (plots_->Character(static_cast<wchar_t>(wParam))) ::InvalidateRect(area, nullptr, FALSE);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(area, message, wParam, lParam);
}

}  // namespace t310::win32
