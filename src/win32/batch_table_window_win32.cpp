/*
 * Shows a batch in a Win32 window of its own: progress during a run, summary lines, a check box
 * that filters, and a list drawn on demand from the controller's BatchTable. Messages pass from
 * WindowProc to OnMessage and on to OnTableNotify or Command, which leave sorting, filtering,
 * saving and opening to the controller. The list knows its rows by place only, so a change of
 * order or filter needs TableChanging before it and TableReset after it to carry the selection
 * over. Closing hides the window; the destructor destroys it.
 */
#include "batch_table_window_win32.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "form_texts.h"
#include "main_form_win32.h"
#include "wide_text_win32.h"
#include "win32_dialogs.h"

namespace t310::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"T310CorrexBatchTable";
// WS_CLIPCHILDREN keeps the window's background from being painted over the controls, which would
// flicker during a run.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Tab moves between the check box and the table.
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
constexpr int kFontPixels = 12;
// The bar of the file in hand counts in these steps.
constexpr int kBarSteps = 1000;

// A class is registered once per process, hence the static flag. It stays false when registration
// fails, so the next window tries again.
void RegisterWindowClass(HINSTANCE instance, WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour as a class brush in this form, the colour's index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  registered = ::RegisterClassExW(&wc) != 0;
}

// OnMessage takes the base off again to get the command back, so the ids follow the order of the
// enum.
UINT CommandId(BatchCommand command) {
  return kBatchCommandBase + static_cast<UINT>(command);
}

// text (valid UTF-8) with its line breaks as Windows' CR LF.
std::wstring WindowsLines(const std::string& text) {
  // Expects bare line feeds: a CR already in the text would be doubled.
  std::wstring wide;
  for (const wchar_t c : ScreenWide(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

}  // namespace

// The order matters: the menu and a first dpi are needed to size and create the window, the fonts
// need the final dpi, the controls need the font, and Layout needs the controls.
TBatchTableWindow::TBatchTableWindow(HWND owner, FormController& controller, int dpi)
    : owner_(owner), controller_(controller) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  RegisterWindowClass(instance, &TBatchTableWindow::WindowProc);

  menu_ = ::CreateMenu();
  std::vector<ACCEL> accelerators;
  for (const BatchMenu& menu : BatchWindowMenus()) {
    const HMENU popup = ::CreatePopupMenu();
    for (const BatchMenuItem& item : menu.items) {
      std::string text = item.caption;
      // In a menu's text, what follows a tab is set apart as the shortcut. It is only shown; the
      // key itself works through the accelerator table below.
      if (*item.shortcut != '\0') text += std::string("\t") + item.shortcut;
      const UINT id = CommandId(item.command);
      ::AppendMenuW(popup, MF_STRING, id, ScreenWide(text).c_str());
      ACCEL accel{};
      // An item whose shortcut is not turned into an accelerator keeps its menu entry and simply
      // has no key.
      if (AcceleratorOf(item.shortcut, static_cast<WORD>(id), &accel)) {
        accelerators.push_back(accel);
      }
    }
    ::AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                  ScreenWide(menu.caption).c_str());
  }
  // The main window's Exit, from here too.
  accelerators.push_back({FVIRTKEY | FCONTROL, 'Q', static_cast<WORD>(kExitFromBatchCommand)});
  accelerators_ =
      ::CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));

  // A dpi from the caller wins. Otherwise the owner's is a first guess, since the size is needed
  // before there is a window to ask; it is read again from the window once that exists.
  dpi_ = dpi > 0 ? dpi : (owner != nullptr ? WindowDpi(owner) : 96);
  const SIZE size = WindowSizeFor(Scaled(kBatchClientWidth), Scaled(kBatchClientHeight),
                                  kWindowStyle, kWindowExStyle, true, dpi_);
  // Passing this lets WindowProc find the object from WM_NCCREATE on. hwnd_ is assigned only when
  // the call returns, so messages sent during creation get the default handling.
  hwnd_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, L"", kWindowStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, size.cx, size.cy, owner, menu_, instance, this);
  // No window took over the menu, and the destructor does not run for a constructor that throws,
  // so both handles are freed here.
  if (hwnd_ == nullptr) {
    ::DestroyMenu(menu_);
    ::DestroyAcceleratorTable(accelerators_);
    throw std::runtime_error("The batch window cannot be created.");
  }
  if (dpi <= 0) dpi_ = WindowDpi(hwnd_);
  CreateFonts();
  CreateControls();
  // Below the main window where the screen has room, so that both show.
  RECT main{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (owner != nullptr && ::GetWindowRect(owner, &main) &&
      ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) &&
      main.bottom + size.cy <= monitor.rcWork.bottom) {
    ::SetWindowPos(hwnd_, nullptr, main.left, main.bottom, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Layout();
}

// Destroying the window sends WM_NCDESTROY, which clears hwnd_; if the window went earlier, along
// with its owner, there is nothing left to destroy. The menu goes with the window. The font is
// deleted last, when no control uses it any more.
TBatchTableWindow::~TBatchTableWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  if (accelerators_ != nullptr) ::DestroyAcceleratorTable(accelerators_);
  if (font_ != nullptr) ::DeleteObject(font_);
}

// The first call comes before the controls exist, hence the null check. On a later call the
// controls get the new font before the old one is deleted, so none is left holding a dead handle.
void TBatchTableWindow::CreateFonts() {
  const HFONT old = font_;
  font_ = MakeTahomaFont(Scaled(kFontPixels), false);
  for (HWND control : {fileLine_, filesBar_, fileBar_, timeLeft_, summary_, onlyChanges_, table_}) {
    if (control != nullptr) {
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
  }
  if (old != nullptr) ::DeleteObject(old);
}

void TBatchTableWindow::CreateControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // The controls start at one pixel by one, without an id; Layout gives them their places, and
  // OnMessage tells them apart by handle.
  const auto make = [&](DWORD exStyle, const wchar_t* cls, const std::wstring& text, DWORD style) {
    const HWND control = ::CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | style, 0, 0, 1, 1,
                                           hwnd_, nullptr, instance, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  // This line, the two bars and the time left are made without WS_VISIBLE, as Layout shows them
  // during a run only. SS_NOPREFIX keeps an & in a file name from turning into an underline, and
  // SS_PATHELLIPSIS shortens a long path in its middle.
  fileLine_ = make(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS);
  filesBar_ = make(0, PROGRESS_CLASSW, L"", PBS_SMOOTH);
  fileBar_ = make(0, PROGRESS_CLASSW, L"", PBS_SMOOTH);
  ::SendMessageW(fileBar_, PBM_SETRANGE32, 0, kBarSteps);
  timeLeft_ = make(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX);
  summary_ = make(0, L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  // An automatic check box has already changed its state when it reports the click, so OnMessage
  // can read the new state from it.
  onlyChanges_ = make(0, L"BUTTON", ScreenWide(kOnlyChangesCaption),
                      WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
  // A virtual list: the texts come from the table as the rows are drawn, so
  // that a batch of any size costs no item of the list's own.
  table_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
  ::SendMessageW(table_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  for (int c = 0; c < kBatchColumnCount; ++c) {
    // A named, writable copy, because pszText is not a pointer to const and must stay valid during
    // the insert.
    std::wstring title = ScreenWide(BatchColumnTitle(static_cast<BatchColumn>(c)));
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title.data();
    // The last column's width is only a start; Layout stretches it over the rest of the list.
    column.cx = c < kBatchColumnCount - 1 ? Scaled(kBatchColumnWidths[c]) : Scaled(240);
    ::SendMessageW(table_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
}

void TBatchTableWindow::Layout() {
  // WM_SIZE can arrive before the controls do. The table is created last, so once it is there the
  // others are too.
  if (table_ == nullptr) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int m = Scaled(kBatchMargin);
  const int width = std::max(1, static_cast<int>(client.right) - 2 * m);
  // Text heights come from the font in use, so the lines fit at any dpi.
  const HDC dc = ::GetDC(hwnd_);
  const HGDIOBJ previous = ::SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, previous);
  ::ReleaseDC(hwnd_, dc);
  const int line = static_cast<int>(metrics.tmHeight);
  // y is the top of the next control. Outside a run the progress controls are skipped, and what
  // follows moves up into their space.
  int y = m;
  for (HWND control : {fileLine_, filesBar_, fileBar_, timeLeft_}) {
    ::ShowWindow(control, running_ ? SW_SHOWNA : SW_HIDE);
  }
  if (running_) {
    ::MoveWindow(fileLine_, m, y, width, line, TRUE);
    y += line + m / 2;
    ::MoveWindow(filesBar_, m, y, width, Scaled(kBatchBarHeight), TRUE);
    y += Scaled(kBatchBarHeight) + m / 2;
    ::MoveWindow(fileBar_, m, y, width, Scaled(kBatchBarHeight) / 2, TRUE);
    y += Scaled(kBatchBarHeight) / 2 + m / 2;
    ::MoveWindow(timeLeft_, m, y, width, line, TRUE);
    y += line + m / 2;
  }
  ::MoveWindow(summary_, m, y, width, summaryLines_ * line, TRUE);
  y += summaryLines_ * line + m / 2;
  ::MoveWindow(onlyChanges_, m, y, width, line + Scaled(4), TRUE);
  y += line + Scaled(4) + m / 2;
  ::MoveWindow(table_, m, y, width, std::max(1, static_cast<int>(client.bottom) - y - m), TRUE);
  // The last column takes the rest of the list's width.
  int used = 0;
  for (int c = 0; c < kBatchColumnCount - 1; ++c) {
    used += static_cast<int>(::SendMessageW(table_, LVM_GETCOLUMNWIDTH, c, 0));
  }
  // Room is kept for the vertical scroll bar even while it is hidden, so that its appearance does
  // not bring up a horizontal one. At 96 dpi, a width of 900 with 600 used and a 17 pixel scroll
  // bar leaves 279. In a narrow window the column keeps at least 120 pixels, scaled, and the list
  // scrolls sideways.
  const int rest = width - used - ::GetSystemMetrics(SM_CXVSCROLL) - Scaled(4);
  ::SendMessageW(table_, LVM_SETCOLUMNWIDTH, kBatchColumnCount - 1, std::max(rest, Scaled(120)));
}

std::vector<std::size_t> TBatchTableWindow::SelectedPlaces() const {
  std::vector<std::size_t> places;
  // The search starts before the first item and goes down the list, so the places come out in
  // rising order. RowAdded relies on that when it takes the last one as the highest.
  for (int i = -1;
       (i = static_cast<int>(::SendMessageW(table_, LVM_GETNEXTITEM, i, LVNI_SELECTED))) != -1;) {
    places.push_back(static_cast<std::size_t>(i));
  }
  return places;
}

void TBatchTableWindow::SelectPlaces(const std::vector<std::size_t>& places, std::size_t current) {
  // Item -1 stands for all items, so the old selection and focus are cleared before the new ones
  // are set.
  ListView_SetItemState(table_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (const std::size_t place : places) {
    ListView_SetItemState(table_, static_cast<int>(place), LVIS_SELECTED, LVIS_SELECTED);
  }
  // The selection mark is where a Shift selection starts from; it moves with the focus, so that
  // the next Shift+click extends from the current row.
  if (current != BatchTable::npos) {
    ListView_SetItemState(table_, static_cast<int>(current), LVIS_FOCUSED, LVIS_FOCUSED);
    ::SendMessageW(table_, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(current));
  }
}

// Must run while the table still has its old order. It notes the selected and focused rows by
// their number in the table, which holds through a sort or a filter, where a place in the list
// does not.
void TBatchTableWindow::TableChanging() {
  keptRows_.clear();
  keptCurrent_ = BatchTable::npos;
  const BatchTable* table = controller_.Table();
  if (table == nullptr) return;
  for (const std::size_t place : SelectedPlaces()) {
    // Places the table does not show are passed over, since RowAt has no row for them.
    if (place < table->ShownCount()) keptRows_.push_back(table->RowAt(place));
  }
  const int focused = static_cast<int>(::SendMessageW(table_, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
  if (focused >= 0 && static_cast<std::size_t>(focused) < table->ShownCount()) {
    keptCurrent_ = table->RowAt(static_cast<std::size_t>(focused));
  }
}

void TBatchTableWindow::TableReset(bool batchStarted) {
  const BatchTable* table = controller_.Table();
  const std::size_t count = table != nullptr ? table->ShownCount() : 0;
  ::SendMessageW(table_, LVM_SETITEMCOUNT, count, 0);
  ShowSortArrows();
  // A new batch has other rows, so numbers kept from the last one mean nothing now. Selection,
  // filter mark and title start afresh, and the window comes up without taking the focus.
  if (batchStarted) {
    keptRows_.clear();
    keptCurrent_ = BatchTable::npos;
    ListView_SetItemState(table_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ::SendMessageW(onlyChanges_, BM_SETCHECK, BST_UNCHECKED, 0);
    ::CheckMenuItem(menu_, CommandId(BatchCommand::OnlyChanges), MF_BYCOMMAND | MF_UNCHECKED);
    ::SetWindowTextW(hwnd_, ScreenWide(BatchWindowTitle(controller_.TableKind(), 0)).c_str());
    ::InvalidateRect(table_, nullptr, TRUE);
    Show(false);
    return;
  }
  // The rows selected before stay selected, wherever they are shown now.
  std::vector<std::size_t> placeOf(table != nullptr ? table->Size() : 0, BatchTable::npos);
  // Turns the table's order round, from place to row into row to place. With rows 4, 0, 2 shown,
  // placeOf[4] is 0, placeOf[0] is 1 and placeOf[2] is 2, while a hidden row keeps npos. Kept rows
  // 2 and 3 then select place 2 alone.
  for (std::size_t place = 0; place < count; ++place) placeOf[table->RowAt(place)] = place;
  std::vector<std::size_t> places;
  for (const std::size_t row : keptRows_) {
    if (row < placeOf.size() && placeOf[row] != BatchTable::npos) places.push_back(placeOf[row]);
  }
  // The kept rows are in their former order, which a sort may have changed.
  std::sort(places.begin(), places.end());
  // npos, for no focused row, is larger than any size and so fails the test and stays npos.
  const std::size_t current =
      keptCurrent_ < placeOf.size() ? placeOf[keptCurrent_] : BatchTable::npos;
  SelectPlaces(places, current);
  ::InvalidateRect(table_, nullptr, TRUE);
}

void TBatchTableWindow::RowAdded(std::size_t place) {
  const BatchTable* table = controller_.Table();
  // Without a place the new row is not in the list, and nothing there has moved.
  if (place == BatchTable::npos || table == nullptr) return;
  // The list keeps its selection by place: the rows after the new one move
  // down by one, and their selection with them.
  std::vector<std::size_t> selected = SelectedPlaces();
  const int focused = static_cast<int>(::SendMessageW(table_, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
  // Only a selected or focused row at or after the new one makes it necessary to set the selection
  // again.
  const bool moves = (!selected.empty() && selected.back() >= place) ||
                     (focused >= 0 && static_cast<std::size_t>(focused) >= place);
  ::SendMessageW(table_, LVM_SETITEMCOUNT, table->ShownCount(),
                 LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
  // Done after the count was raised, as the last row's new place does not exist before. With place
  // 2, a selection of 1, 2, 5 becomes 1, 3, 6.
  if (moves) {
    for (std::size_t& p : selected) p += p >= place ? 1 : 0;
    std::size_t current = focused >= 0 ? static_cast<std::size_t>(focused) : BatchTable::npos;
    if (current != BatchTable::npos && current >= place) ++current;
    SelectPlaces(selected, current);
  }
  ::SendMessageW(table_, LVM_REDRAWITEMS, place, table->ShownCount() - 1);
  ::UpdateWindow(table_);
}

void TBatchTableWindow::ShowStatus(const BatchStatus& status) {
  ::SetWindowTextW(hwnd_,
                   ScreenWide(BatchWindowTitle(controller_.TableKind(), status.Total)).c_str());
  std::string summary;
  for (const std::string& line : status.Summary) {
    if (!summary.empty()) summary += '\n';
    summary += line;
  }
  ::SetWindowTextW(summary_, WindowsLines(summary).c_str());
  // An empty summary still takes one line, so the controls below it do not jump when the first
  // text comes.
  const int lines = std::max<int>(1, static_cast<int>(status.Summary.size()));
  // The files bar counts ended files out of the total, and its range is at least 1 so that it is
  // never empty. The bar of the file in hand takes FilePart as a fraction: 0.25 sets it to 250 of
  // 1000.
  if (status.Running) {
    ::SetWindowTextW(fileLine_, ScreenWide(status.FileLine).c_str());
    ::SendMessageW(filesBar_, PBM_SETRANGE32, 0, std::max(status.Total, 1));
    ::SendMessageW(filesBar_, PBM_SETPOS, status.Ended, 0);
    ::SendMessageW(fileBar_, PBM_SETPOS, static_cast<WPARAM>(status.FilePart * kBarSteps), 0);
    ::SetWindowTextW(timeLeft_, ScreenWide(status.TimeLeft).c_str());
  }
  // Controls are moved only when the space they need has changed, not at each step of a run. Both
  // members are set first because Layout reads them.
  if (status.Running != running_ || lines != summaryLines_) {
    running_ = status.Running;
    summaryLines_ = lines;
    Layout();
  }
  // A run holds the message loop: nothing paints unless told to here.
  if (::IsWindowVisible(hwnd_)) {
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void TBatchTableWindow::Show(bool activate) {
  // A minimised window has to be restored first; showing it alone would leave it an icon.
  if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, activate ? SW_RESTORE : SW_SHOWNOACTIVATE);
  ::ShowWindow(hwnd_, activate ? SW_SHOW : SW_SHOWNA);
  ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
  if (activate) ::SetForegroundWindow(hwnd_);
  ::UpdateWindow(hwnd_);
}

bool TBatchTableWindow::Owns(HWND hwnd) const {
  return hwnd_ != nullptr && hwnd != nullptr && (hwnd == hwnd_ || ::IsChild(hwnd_, hwnd));
}

// Accelerators come before the dialog manager, so that a shortcut is not taken as dialog
// navigation. False means that the message is not this window's or was not used, and the caller's
// loop still has to dispatch it.
bool TBatchTableWindow::TranslateMessage(MSG* message) {
  if (!Owns(message->hwnd)) return false;
  if (::TranslateAcceleratorW(hwnd_, accelerators_, message) != 0) return true;
  return ::IsDialogMessageW(hwnd_, message) != 0;
}

std::wstring TBatchTableWindow::CopiedText() const {
  const BatchTable* table = controller_.Table();
  if (table == nullptr) return {};
  return WindowsLines(table->CopyText(SelectedPlaces()));
}

// Check box and menu item show the same state and are set together here, whichever was used.
// Setting the check by message sends no BN_CLICKED, so this does not call itself again.
void TBatchTableWindow::SetOnlyChanges(bool only) {
  ::SendMessageW(onlyChanges_, BM_SETCHECK, only ? BST_CHECKED : BST_UNCHECKED, 0);
  ::CheckMenuItem(menu_, CommandId(BatchCommand::OnlyChanges),
                  MF_BYCOMMAND | (only ? MF_CHECKED : MF_UNCHECKED));
  controller_.ShowOnlyChangesAndProblems(only);
}

void TBatchTableWindow::SortBy(BatchColumn column) {
  const BatchTable* table = controller_.Table();
  if (table == nullptr) return;
  controller_.SortTable(column, NextSortAscending(*table, column));
}

void TBatchTableWindow::ShowSortArrows() {
  const BatchTable* table = controller_.Table();
  const HWND header = ListView_GetHeader(table_);
  for (int c = 0; c < kBatchColumnCount; ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    ::SendMessageW(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&item));
    // The header's other format bits, such as the alignment, are read and written back. Both
    // arrows are cleared first, so a column that is no longer sorted loses its arrow.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (table != nullptr && table->Sorted() && static_cast<int>(table->SortColumn()) == c) {
      item.fmt |= table->SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
    }
    ::SendMessageW(header, HDM_SETITEMW, c, reinterpret_cast<LPARAM>(&item));
  }
}

void TBatchTableWindow::OpenRow(int place) {
  const BatchTable* table = controller_.Table();
  // A place of -1 comes from a double-click beside the rows or from a list without a focused row.
  // It is tested before the cast, which would make it a huge number.
  if (table == nullptr || place < 0 || static_cast<std::size_t>(place) >= table->ShownCount()) {
    return;
  }
  controller_.OpenTableRow(table->RowAt(static_cast<std::size_t>(place)));
}

void TBatchTableWindow::Command(BatchCommand command) {
  BatchColumn column;
  // The sort commands are settled here through their column and need no case below.
  if (SortColumnOf(command, &column)) {
    SortBy(column);
    return;
  }
  switch (command) {
    case BatchCommand::SaveTable:
      controller_.SaveTable();
      break;
    case BatchCommand::Close:
      ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
    case BatchCommand::Copy: {
      // Made before the clipboard is opened: if building the text throws, the clipboard is not
      // left open and blocked for other programs.
      const std::wstring text = CopiedText();
      // Fails while another window has the clipboard open; the copy is then dropped and the old
      // contents stay.
      if (!::OpenClipboard(hwnd_)) break;
      ::EmptyClipboard();
      // Windows asks for movable memory here, with room for the closing null. Three characters
      // take (3 + 1) * 2 = 8 bytes.
      const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
      if (memory != nullptr) {
        auto* copy = static_cast<wchar_t*>(::GlobalLock(memory));
        text.copy(copy, text.size());
        copy[text.size()] = L'\0';
        ::GlobalUnlock(memory);
        // Once accepted, the memory belongs to the clipboard and must not be freed; it is still
        // ours only if the call failed.
        if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
      }
      ::CloseClipboard();
      break;
    }
    case BatchCommand::SelectAll:
      ListView_SetItemState(table_, -1, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case BatchCommand::OnlyChanges:
      // The menu item does not change by itself, so the new state is the opposite of what the
      // check box shows.
      SetOnlyChanges(::SendMessageW(onlyChanges_, BM_GETCHECK, 0, 0) != BST_CHECKED);
      break;
    case BatchCommand::Repetitions:
      // Gives -1 when no row has the focus, which OpenRow ignores.
      OpenRow(static_cast<int>(::SendMessageW(table_, LVM_GETNEXTITEM, -1, LVNI_FOCUSED)));
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TBatchTableWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<TBatchTableWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Covers messages before the constructor has the handle and those after WM_NCDESTROY has cut the
  // link to the object.
  if (window == nullptr || window->hwnd_ == nullptr) {
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Nothing may escape into Windows' code: the main window reports it.
  try {
    return window->OnMessage(message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    ::MessageBoxW(hwnd, ScreenWide(kOutOfMemoryReport).c_str(), ScreenWide(kErrorTitle).c_str(),
                  MB_OK | MB_ICONERROR);
  } catch (const std::exception& e) {
    ::MessageBoxW(hwnd, ScreenWide(e.what()).c_str(), ScreenWide(kErrorTitle).c_str(),
                  MB_OK | MB_ICONERROR);
  }
  // After a reported error the message counts as handled.
  return 0;
}

LRESULT TBatchTableWindow::OnTableNotify(NMHDR* header) {
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      const BatchTable* table = controller_.Table();
      const auto place = static_cast<std::size_t>(info->item.iItem);
      const int column = info->item.iSubItem;
      // The size must be above zero, as one place of the buffer goes to the closing null.
      if ((info->item.mask & LVIF_TEXT) != 0 && info->item.cchTextMax > 0) {
        // A place or column outside the table leaves the text empty, for instance when the list
        // asks after the table has gone.
        cell_.clear();
        if (table != nullptr && place < table->ShownCount() && column >= 0 &&
            column < kBatchColumnCount) {
          cell_ = ScreenWide(table->Cell(table->RowAt(place), static_cast<BatchColumn>(column)));
        }
        // Longer texts are cut to the list's buffer: with cchTextMax 260, at most 259 characters
        // are copied.
        const std::size_t n = std::min<std::size_t>(
            cell_.size(), static_cast<std::size_t>(info->item.cchTextMax) - 1);
        cell_.copy(info->item.pszText, n);
        info->item.pszText[n] = L'\0';
      }
      return 0;
    }
    case LVN_COLUMNCLICK:
      SortBy(static_cast<BatchColumn>(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem));
      return 0;
    case NM_DBLCLK:
      OpenRow(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
      return 0;
    case NM_RETURN:
      Command(BatchCommand::Repetitions);
      return 0;
    default:
      return 0;
  }
}

LRESULT TBatchTableWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept apart because WM_NCDESTROY clears hwnd_ and still needs the handle for its default
  // handling.
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      // Tested before the ids, since the check box was created without one and is known by its
      // handle.
      if (reinterpret_cast<HWND>(lParam) == onlyChanges_ && HIWORD(wParam) == BN_CLICKED) {
        SetOnlyChanges(::SendMessageW(onlyChanges_, BM_GETCHECK, 0, 0) == BST_CHECKED);
        return 0;
      }
      // Enter, which the dialog manager turns into the default button's
      // command: on the table, it opens the row.
      if (id == IDOK && ::GetFocus() == table_) {
        Command(BatchCommand::Repetitions);
        return 0;
      }
      if (id == kExitFromBatchCommand) {
        // Posted rather than sent, so that this handler has returned before the main window starts
        // to close.
        if (owner_ != nullptr) ::PostMessageW(owner_, WM_CLOSE, 0, 0);
        return 0;
      }
      // SortByMessage is the upper end of the range: a command placed after it in the enum would
      // not get through here.
      if (id >= kBatchCommandBase && id <= CommandId(BatchCommand::SortByMessage)) {
        Command(static_cast<BatchCommand>(id - kBatchCommandBase));
        return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == table_) return OnTableNotify(header);
      break;
    }
    case WM_CLOSE:
      // Hidden, not destroyed: View > Batch Table… shows it again.
      ::ShowWindow(hwnd, SW_HIDE);
      if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::SetActiveWindow(owner_);
      return 0;
    // The last message of the window. The children are gone by now, and the menu is destroyed with
    // the window, so the handles are only forgotten, not freed. Cutting the link to the object
    // first sends later messages to the default handling.
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      fileLine_ = filesBar_ = fileBar_ = timeLeft_ = summary_ = onlyChanges_ = table_ = nullptr;
      menu_ = nullptr;
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      // A minimised window has no client area worth dividing, so the layout waits until it is
      // restored.
      if (wParam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The limits are given for the client area, while Windows wants the whole window, with
      // frame, caption and menu at the current dpi.
      const SIZE least = WindowSizeFor(Scaled(kBatchMinClientWidth), Scaled(kBatchMinClientHeight),
                                       kWindowStyle, kWindowExStyle, true, dpi_);
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    // The window itself has no use for the keyboard; the table takes it, so that arrows and Enter
    // work at once.
    case WM_SETFOCUS:
      if (table_ != nullptr) ::SetFocus(table_);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace t310::win32
