// The Win32 main window driven in-process under the table every window
// passes (form_expectations.h): the real controls are read back through the
// Windows calls a user's screen is drawn from.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch_table_expectations.h"
#include "batch_table_window_win32.h"
#include "batched_progress.h"
#include "command_line_win32.h"
#include "echo_model.h"
#include "fake_form_dialogs.h"
#include "form_expectations.h"
#include "form_layout.h"
#include "form_texts.h"
#include "main_form_win32.h"
#include "process_runner_win32.h"
#include "regional_settings.h"
#include "repetitions_window_win32.h"
#include "run_fixture.h"
#include "taskbar_progress_win32.h"
#include "test_files.h"
#include "text_box_win32.h"
#include "unix_time.h"
#include "user_settings.h"
#include "version.h"
#include "win32_dialogs.h"
#include "win32_window_reading.h"

namespace t310 {
namespace {

using test::ClientSize;
using test::FakeFormDialogs;
using test::MenuReading;
using test::Pump;
using test::ReadFile;
using test::ReadMenuItem;
using test::TempDir;
using test::Text;
using test::Utf8;
using test::Wide;
using test::WideText;
using test::WriteFile;
using win32::FormOptions;
using win32::TMainForm;

// The box's lines as shown; none while it is empty.
std::vector<std::string> BoxLines(TMainForm& form) {
  const EchoModel& echo = form.Echo().Model();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < echo.LineCount(); ++i) lines.push_back(echo.DisplayText(i));
  return lines;
}

PixelRect RectInClient(HWND form, HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

LOGFONTW FontOf(HWND hwnd) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  if (handle != nullptr) ::GetObjectW(handle, sizeof font, &font);
  return font;
}

SIZE CaptionExtent(HWND label) {
  const std::wstring caption = WideText(label);
  const HDC dc = ::GetDC(label);
  const HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
  ::SelectObject(dc, previous);
  ::ReleaseDC(label, dc);
  return extent;
}

LONG_PTR StyleOf(HWND hwnd) {
  return ::GetWindowLongPtrW(hwnd, GWL_STYLE);
}

// Whether line is the summary of a batch of files that all ended in "Done".
bool IsSummaryOf(const std::string& line, int files) {
  const std::string start = std::to_string(files) + " files: ";
  const std::string end = ", 0 refused, 0 failed";
  return line.size() > start.size() + end.size() && line.compare(0, start.size(), start) == 0 &&
         line.compare(line.size() - end.size(), end.size(), end) == 0;
}

std::array<std::string, 3> Captions(TMainForm& form) {
  return {Text(form.Label(ProgressLabel::NameLabel)),
          Text(form.Label(ProgressLabel::RepLinesLabel)),
          Text(form.Label(ProgressLabel::DataLinesLabel))};
}

// Where the box shows its last character: the top of the row that holds
// it, in the text area's pixels; nullopt when no row in view holds it.
std::optional<int> NewestRowTop(TMainForm& form) {
  const EchoModel& echo = form.Echo().Model();
  if (echo.LineCount() == 0) return 0;
  const std::size_t last = echo.LineCount() - 1;
  const std::size_t end = echo.DisplayText(last).size();
  for (const EchoRow& row : echo.VisibleRows()) {
    if (row.line == last && row.end == end) return row.top;
  }
  return std::nullopt;
}

// Whether the box shows its last character, whole.
bool NewestLineInView(TMainForm& form) {
  const std::optional<int> top = NewestRowTop(form);
  const RECT area = form.Echo().TextArea();
  return top && *top >= 0 && *top + form.Echo().Model().RowHeight() <= area.bottom - area.top;
}

// Dispatches what is waiting, as the program's loop does.
// Pumps until done() or about a minute has gone by.
void PumpUntil(TMainForm& form, const std::function<bool()>& done) {
  for (int i = 0; i < 1200 && !done(); ++i) {
    Pump(form);
    if (!done()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

std::unique_ptr<TMainForm> MakeForm(FakeFormDialogs& dialogs, FormOptions options = {}) {
  options.quitOnDestroy = false;
  auto form = std::make_unique<TMainForm>(dialogs, TimeSettings{0, "."}, options);
  form->Show();
  Pump(*form);
  return form;
}

void Open(TMainForm& form) {
  ::SendMessageW(form.Handle(), WM_COMMAND, win32::kOpenCommand, 0);
}

// An HDROP as Explorer hands it over: DROPFILES, then the UTF-16 names, each
// ended by a null and the list by another.
HGLOBAL MakeDrop(const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& p : paths) names += Wide(p) + L'\0';
  names += L'\0';
  const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  names.copy(reinterpret_cast<wchar_t*>(drop + 1), names.size());
  ::GlobalUnlock(memory);
  return memory;
}

void Drop(TMainForm& form, const std::vector<std::string>& paths) {
  ::SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
}

// A drop as Explorer makes it while the window is busy: posted, to be
// handled when the window's thread next reads its messages.
void PostDrop(HWND hwnd, const std::vector<std::string>& paths) {
  ::PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
}

// The real file system, with something done inside the first run, as its
// source is opened.
class HookedEnv : public EnvWrapper {
 public:
  HookedEnv() : EnvWrapper(Env::Default()) {}
  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    if (std::function<void()> hook = std::exchange(onFirstOpen, nullptr)) hook();
    return EnvWrapper::OpenForReading(folder, name, file);
  }
  std::function<void()> onFirstOpen;
};

class Win32FormTest : public ::testing::Test {
 protected:
  // The C locale's values, which the table's run cases assume.
  test::ScopedUserSettings settings_{test::kCLikeSettings};
  FakeFormDialogs dialogs;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST_F(Win32FormTest, StartsWithTheDeclaredLayout) {
  auto form = MakeForm(dialogs);
  const HWND hwnd = form->Handle();

  EXPECT_EQ(Text(hwnd), test::kExpectedFormCaption);
  const SIZE client = ClientSize(hwnd);
  EXPECT_EQ(client.cx, test::kExpectedClientWidth);
  EXPECT_EQ(client.cy, test::kExpectedClientHeight);
  RECT window;
  ::GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  const LONG_PTR style = StyleOf(hwnd);
  EXPECT_EQ(style & (WS_SYSMENU | WS_CAPTION | WS_THICKFRAME),
            WS_SYSMENU | WS_CAPTION | WS_THICKFRAME);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_EQ(::GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  EXPECT_NE(::GetClassLongPtrW(hwnd, GCLP_HICON), 0);
  EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  const LOGFONTW formFont = FontOf(hwnd);
  EXPECT_EQ(Utf8(formFont.lfFaceName), test::kExpectedFontFamily);
  EXPECT_EQ(formFont.lfHeight, -test::kExpectedFormFontPixels);

  const HWND box = form->SummaryData();
  for (std::size_t i = 0; i < std::size(test::kExpectedLabels); ++i) {
    const test::ExpectedControl& expected = test::kExpectedLabels[i];
    SCOPED_TRACE(expected.name);
    const HWND label = form->Label(static_cast<ProgressLabel>(i));
    EXPECT_EQ(Text(label), expected.caption);
    const PixelRect place = RectInClient(hwnd, label);
    EXPECT_EQ(place.x, expected.x);
    EXPECT_EQ(place.y, expected.y);
    // Sized to the caption, in whatever font stands in for Tahoma.
    const SIZE extent = CaptionExtent(label);
    EXPECT_EQ(place.width, extent.cx);
    EXPECT_GE(place.height, extent.cy);
    const LOGFONTW font = FontOf(label);
    EXPECT_EQ(Utf8(font.lfFaceName), test::kExpectedFontFamily);
    EXPECT_EQ(font.lfHeight, -test::kExpectedLabelFontPixels);
    EXPECT_TRUE(StyleOf(label) & SS_NOPREFIX);
    EXPECT_EQ(StyleOf(label) & SS_ELLIPSISMASK, 0);
  }

  const test::ExpectedControl& expectedBox = test::kExpectedSummaryData;
  EXPECT_EQ(RectInClient(hwnd, box),
            (PixelRect{expectedBox.x, expectedBox.y, expectedBox.width, expectedBox.height}));
  EXPECT_EQ(Text(box), expectedBox.caption);
  const LONG_PTR boxStyle = StyleOf(box);
  // No scroll bars, and a text box's sunken edge.
  EXPECT_EQ(boxStyle & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_TRUE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(FontOf(box).lfHeight, -test::kExpectedFormFontPixels);
  EXPECT_EQ(Utf8(FontOf(box).lfFaceName), test::kExpectedFontFamily);
  // Read-only: nothing sets its text.
  ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
  EXPECT_EQ(Text(box), "");
  // First in the tab order, and focused.
  EXPECT_EQ(::GetWindow(hwnd, GW_CHILD), box);
  EXPECT_EQ(::GetNextDlgTabItem(hwnd, nullptr, FALSE), box);
  EXPECT_EQ(::GetFocus(), box);
  // White like any text box, not the button face of a read-only one.
  const HDC dc = ::GetDC(box);
  EXPECT_EQ(::SendMessageW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(box)),
            reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_NE(::SendMessageW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(form->Label(ProgressLabel::NameLabel))),
            reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW)));
  ::ReleaseDC(box, dc);
}

TEST_F(Win32FormTest, MenusAndShortcutsAsTheTableSays) {
  auto form = MakeForm(dialogs);
  const HMENU bar = ::GetMenu(form->Handle());
  ASSERT_NE(bar, nullptr);
  // The menus every window has, with the View menu of the repetitions
  // window between them.
  ASSERT_EQ(::GetMenuItemCount(bar), 3);
  const HMENU view = ::GetSubMenu(bar, 1);
  ASSERT_EQ(::GetMenuItemCount(view), 2);
  EXPECT_EQ(::GetMenuItemID(view, 0), win32::kRepetitionsCommand);
  EXPECT_EQ(::GetMenuItemID(view, 1), win32::kBatchTableCommand);
  // Nothing to show before a run has ended in "Done" or a batch has run,
  // nor to stop before a batch.
  EXPECT_NE(::GetMenuState(view, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_NE(::GetMenuState(view, 1, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_NE(::GetMenuState(bar, win32::kStopCommand, MF_BYCOMMAND) & MF_GRAYED, 0u);

  std::vector<ACCEL> accelerators(
      static_cast<std::size_t>(::CopyAcceleratorTableW(form->Accelerators(), nullptr, 0)));
  ::CopyAcceleratorTableW(form->Accelerators(), accelerators.data(),
                          static_cast<int>(accelerators.size()));
  std::size_t shortcuts = 0;

  std::size_t next = 0;
  for (UINT m : {0u, 1u, 2u}) {
    const MenuReading menu = ReadMenuItem(bar, m);
    const HMENU popup = ::GetSubMenu(bar, static_cast<int>(m));
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i, ++next) {
      ASSERT_LT(next, std::size(test::kExpectedMenuItems));
      const test::ExpectedMenuItem& expected = test::kExpectedMenuItems[next];
      SCOPED_TRACE(expected.item);
      EXPECT_EQ(menu.caption, expected.menu);
      EXPECT_EQ(menu.mnemonic, expected.menuMnemonic);
      const MenuReading item = ReadMenuItem(popup, static_cast<UINT>(i));
      EXPECT_EQ(item.caption, expected.item);
      EXPECT_EQ(item.mnemonic, expected.itemMnemonic);
      EXPECT_EQ(item.shortcut, expected.shortcut);
      const UINT id = ::GetMenuItemID(popup, i);
      bool inTable = false;
      for (const ACCEL& a : accelerators) {
        if (a.cmd != id) continue;
        inTable = true;
        EXPECT_EQ(a.fVirt & (FVIRTKEY | FCONTROL | FALT), FVIRTKEY | FCONTROL);
        EXPECT_EQ(std::string("Ctrl+") + ((a.fVirt & FSHIFT) != 0 ? "Shift+" : "") +
                      static_cast<char>(a.key),
                  expected.shortcut);
      }
      EXPECT_EQ(inTable, *expected.shortcut != '\0');
      if (inTable) ++shortcuts;
    }
  }
  EXPECT_EQ(next, std::size(test::kExpectedMenuItems));
  EXPECT_EQ(accelerators.size(), shortcuts);
}

TEST_F(Win32FormTest, ShortcutsGoThroughTheMessageLoop) {
  auto form = MakeForm(dialogs);
  dialogs.choices.push_back(std::nullopt);
  BYTE keys[256];
  ::GetKeyboardState(keys);
  BYTE withCtrl[256];
  std::copy(std::begin(keys), std::end(keys), withCtrl);
  withCtrl[VK_CONTROL] = 0x80;
  ::SetKeyboardState(withCtrl);
  MSG ctrlO{form->SummaryData(), WM_KEYDOWN, 'O', 1, 0, {}};
  const bool translated = form->TranslateAccelerator(&ctrlO);
  MSG ctrlQ{form->SummaryData(), WM_KEYDOWN, 'Q', 1, 0, {}};
  const bool translatedQ = form->TranslateAccelerator(&ctrlQ);
  ::SetKeyboardState(keys);

  EXPECT_TRUE(translated);
  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_TRUE(translatedQ);
  EXPECT_EQ(form->Handle(), nullptr);  // Exit closed the window
}

TEST_F(Win32FormTest, RunCasesFromTheTable) {
  for (const test::FormRunCase& c : test::FormRunCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = dir / "";
    for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
    FakeFormDialogs runDialogs;
    for (const auto& chosen : c.chosen) {
      runDialogs.choices.push_back(chosen ? std::optional<std::string>(dir / *chosen)
                                          : std::nullopt);
    }
    auto form = MakeForm(runDialogs);
    for (std::size_t i = 0; i < c.chosen.size(); ++i) Open(*form);

    EXPECT_EQ(runDialogs.chooserShown, static_cast<int>(c.chosen.size()));
    std::vector<std::string> echo;
    for (const std::string& line : c.echo) echo.push_back(test::WithFolder(line, folder));
    EXPECT_EQ(BoxLines(*form), echo);
    EXPECT_TRUE(NewestLineInView(*form));
    const std::array<std::string, 3> captions = Captions(*form);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(captions[i], test::WithFolder(c.captions[i], folder));
      const HWND label = form->Label(static_cast<ProgressLabel>(i));
      EXPECT_EQ(RectInClient(form->Handle(), label).width, CaptionExtent(label).cx);
    }
    std::vector<std::string> warnings;
    for (const std::string& w : c.warnings) warnings.push_back(test::WithFolder(w, folder));
    EXPECT_EQ(runDialogs.warnings, warnings);
    EXPECT_EQ(runDialogs.errors, c.errors);
    EXPECT_EQ(dir.Names(), c.namesAfter);
    for (const auto& [name, bytes] : c.contentsAfter) EXPECT_EQ(ReadFile(dir / name), bytes);
    EXPECT_FALSE(form->Controller().Running());
    EXPECT_EQ(
        ::GetMenuState(::GetMenu(form->Handle()), win32::kOpenCommand, MF_BYCOMMAND) & MF_GRAYED,
        0u);
  }
}

TEST_F(Win32FormTest, FailuresThatEscapeARunAreReported) {
  // The report's text stays in the text box, with the file's path.
  const struct {
    const char* name;
    std::function<void(test::CountingEnv&)> fault;
    std::vector<std::string> echo;
    const char* report;
  } cases[] = {
      {"header read fails",
       test::FailTheHeaderRead,
       {test::kHeaderFailureEcho,
        std::string("Failed: {dir}run.csv: ") + test::kHeaderFailureReport},
       test::kHeaderFailureReport},
      {"out of memory",
       test::ThrowOnceOpen(std::bad_alloc()),
       {std::string("Failed: {dir}run.csv: ") + test::kOutOfMemoryReport},
       test::kOutOfMemoryReport},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::FailingRunEnv files(dir / "run.csv", c.fault);
    FakeFormDialogs runDialogs;
    runDialogs.choices.push_back(dir / "run.csv");
    FormOptions options;
    options.env = files.env();
    auto form = MakeForm(runDialogs, options);
    Open(*form);
    std::vector<std::string> echo;
    for (const std::string& line : c.echo) echo.push_back(test::WithFolder(line, dir / ""));
    EXPECT_EQ(BoxLines(*form), echo);
    EXPECT_EQ(runDialogs.errors, std::vector<std::string>{c.report});
    EXPECT_TRUE(dir.Names().empty());
    EXPECT_EQ(files.NamesBeside(dir / "run.csv"), (std::set<std::string>{"run.csv"}));
    EXPECT_FALSE(form->Controller().Running());
    EXPECT_NE(form->Handle(), nullptr);  // the window carries on
  }
}

TEST_F(Win32FormTest, RegionalSettingsOfTheUser) {
  TempDir dir;
  WriteFile(dir / "run.csv", test::kSource);
  {
    test::ScopedUserSettings german(test::kGermanSettings);
    // Read as Windows has them.
    const RegionalSettings read = CaptureRegionalSettings();
    EXPECT_EQ(read.DecimalSeparator, ",");
    EXPECT_EQ(read.ListSeparator, ";");
    EXPECT_EQ(read.DateSeparator, ".");
    EXPECT_EQ(read.TimeSeparator, ":");
    FakeFormDialogs runDialogs;
    runDialogs.choices.push_back(dir / "run.csv");
    auto form = MakeForm(runDialogs);
    Open(*form);
    const std::vector<std::string> lines = BoxLines(*form);
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[4], test::kSemicolonEcho1);
    EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), test::kExpectedCorrected);
  }

  // Changed while the window is open: numbers and dates follow from the next
  // run on, the list separator stays as it was when the window was made.
  ::DeleteFileW(Wide(dir / "runFIXED.csv").c_str());
  FakeFormDialogs runDialogs;
  runDialogs.choices.push_back(dir / "run.csv");
  auto form = MakeForm(runDialogs);
  test::ScopedUserSettings german(test::kGermanSettings);
  ::SendMessageW(form->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
  EXPECT_EQ(form->Controller().ScreenSettings().DecimalSeparator, ".");  // not a regional change
  ::SendMessageW(form->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(form->Controller().ScreenSettings().DecimalSeparator, ",");
  EXPECT_EQ(form->Controller().ListSeparator(), ",");
  Open(*form);
  const std::vector<std::string> lines = BoxLines(*form);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[4], Replaced(test::kSemicolonEcho1, "; ", ", "));
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), test::kExpectedCorrected);
}

TEST_F(Win32FormTest, NoSecondCommandDuringARun) {
  TempDir dir;
  WriteFile(dir / "plain.csv", "Key number\r\n");
  dialogs.choices.push_back(dir / "plain.csv");
  dialogs.choices.push_back(dir / "plain.csv");
  auto form = MakeForm(dialogs);
  UINT openState = 0;
  dialogs.onBox = [&] {
    openState = ::GetMenuState(::GetMenu(form->Handle()), win32::kOpenCommand, MF_BYCOMMAND);
    Open(*form);  // the menu item, were it reachable
    EXPECT_FALSE(form->Controller().ProcessFile(dir / "plain.csv"));
  };
  Open(*form);
  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  EXPECT_TRUE(openState & MF_GRAYED);
  EXPECT_EQ(
      ::GetMenuState(::GetMenu(form->Handle()), win32::kOpenCommand, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(Win32FormTest, CloseDuringARunWaitsForItsEnd) {
  TempDir dir;
  WriteFile(dir / "plain.csv", "Key number\r\n");
  WriteFile(dir / "run.csv", test::kSource);
  dialogs.choices.push_back(dir / "plain.csv");
  auto form = MakeForm(dialogs);
  bool openDuringBox = false;
  dialogs.onBox = [&] {
    Drop(*form, {dir / "run.csv"});  // queued behind the run; the close drops the queue
    ::SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    openDuringBox = form->Handle() != nullptr && ::IsWindow(form->Handle());
  };
  Open(*form);
  EXPECT_TRUE(openDuringBox);
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_FALSE(form->Controller().HasQueuedFiles());
  Pump(*form);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"plain.csv", "run.csv"}));
}

TEST_F(Win32FormTest, DroppedDataFilesRunOneAfterAnother) {
  TempDir dir;
  WriteFile(dir / "a.csv", test::kSource);
  WriteFile(dir / "b.CSV", test::kSecondSource);
  WriteFile(dir / "notes.txt", test::kSource);
  ::CreateDirectoryW(Wide(dir / "folder.csv").c_str(), nullptr);
  auto form = MakeForm(dialogs);

  Drop(*form,
       {dir / "a.csv", dir / "notes.txt", dir / "folder.csv", dir / "b.CSV", dir / "missing.csv"});
  EXPECT_TRUE(BoxLines(*form).empty());  // nothing runs inside the drop
  PumpUntil(*form, [&] { return !form->Controller().HasQueuedFiles(); });

  // Two files dropped together are a batch: each file's echo begins with
  // its line, and its summary ends the text.
  std::vector<std::string> lines = BoxLines(*form);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(IsSummaryOf(lines.back(), 2)) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines,
            test::Concatenated(
                test::Concatenated({"File 1 of 2: " + dir / "a.csv"}, test::kEchoLines),
                test::Concatenated({"File 2 of 2: " + dir / "b.CSV"}, test::kSecondEchoLines)));
  EXPECT_EQ(Text(form->Label(ProgressLabel::NameLabel)), "Current Source File = " + dir / "b.CSV");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.CSV", "bFIXED.csv",
                                                "folder.csv", "notes.txt"}));
  EXPECT_TRUE(dialogs.warnings.empty());
}

bool Grayed(TMainForm& form, UINT command) {
  return (::GetMenuState(::GetMenu(form.Handle()), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// The Win32 window and its batch window for the shared batch table
// checks, read back through the list view's and the controls' own calls.
class Win32BatchDriver final : public test::BatchWindowDriver {
 public:
  explicit Win32BatchDriver(TMainForm& form) : form_(form) {}

  void Command(const std::string& caption) override {
    const HMENU bar = ::GetMenu(form_.Handle());
    for (int m = 0; m < ::GetMenuItemCount(bar); ++m) {
      const HMENU popup = ::GetSubMenu(bar, m);
      for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        if (ReadMenuItem(popup, static_cast<UINT>(i)).caption == caption) {
          ::SendMessageW(form_.Handle(), WM_COMMAND, ::GetMenuItemID(popup, i), 0);
        }
      }
    }
    PumpUntil(form_, [&] { return !form_.Controller().Busy(); });
  }
  std::vector<std::string> EchoLines() override { return BoxLines(form_); }
  bool Shown() override {
    return Window() != nullptr && ::IsWindowVisible(Window()->Handle()) != FALSE;
  }
  std::string Title() override { return Text(Window()->Handle()); }
  std::vector<std::string> ColumnTitles() override {
    std::vector<std::string> titles;
    for (int c = 0; c < kBatchColumnCount; ++c) {
      wchar_t title[256] = {};
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      column.pszText = title;
      column.cchTextMax = 256;
      ::SendMessageW(Window()->Table(), LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
      titles.push_back(Utf8(title));
    }
    return titles;
  }
  std::vector<std::vector<std::string>> Rows() override {
    const HWND list = Window()->Table();
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < count; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < kBatchColumnCount; ++c) {
        wchar_t text[1024] = {};
        LVITEMW item{};
        item.iSubItem = c;
        item.pszText = text;
        item.cchTextMax = 1024;
        ::SendMessageW(list, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
        row.push_back(Utf8(text));
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Summary() override {
    const std::string text = Text(Window()->Summary());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
  }
  bool BarsShown() override { return ::IsWindowVisible(Window()->FilesBar()) != FALSE; }
  int FilesDone() override {
    return static_cast<int>(::SendMessageW(Window()->FilesBar(), PBM_GETPOS, 0, 0));
  }
  std::string FileLine() override { return Text(Window()->FileLine()); }
  void ClickColumn(int column) override {
    // A click on the header as the mouse makes it.
    const HWND header = ListView_GetHeader(Window()->Table());
    RECT r{};
    ::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(header, WM_LBUTTONUP, 0, at);
    Pump(form_);
  }
  void ShowOnlyChanges(bool only) override {
    const HWND box = Window()->OnlyChanges();
    if ((::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != only) {
      ::SendMessageW(box, BM_CLICK, 0, 0);
    }
    Pump(form_);
  }
  void Select(const std::vector<int>& places) override {
    const HWND list = Window()->Table();
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const int place : places) ListView_SetItemState(list, place, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, places.front(), LVIS_FOCUSED, LVIS_FOCUSED);
  }
  std::string Copy() override {
    SendCommand(BatchCommand::Copy);
    std::string text;
    if (!::OpenClipboard(Window()->Handle())) return text;
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      text = Utf8(static_cast<const wchar_t*>(::GlobalLock(data)));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return Replaced(text, "\r\n", "\n");
  }
  void SaveTable() override { SendCommand(BatchCommand::SaveTable); }
  void OpenRow(int place) override {
    const HWND list = Window()->Table();
    ::SetFocus(list);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, place, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Enter, through the program's message loop.
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      MSG key{list, message, VK_RETURN, 1, 0, {}};
      if (!form_.TranslateAccelerator(&key)) {
        ::TranslateMessage(&key);
        ::DispatchMessageW(&key);
      }
    }
    Pump(form_);
  }
  std::string RepetitionsTitle() override {
    return form_.Repetitions() != nullptr ? Text(form_.Repetitions()->Handle()) : "";
  }
  std::string RepetitionsSummary() override {
    return form_.Repetitions() != nullptr ? Text(form_.Repetitions()->Summary()) : "";
  }

 private:
  win32::TBatchTableWindow* Window() { return form_.BatchTable(); }
  void SendCommand(BatchCommand command) {
    ::SendMessageW(Window()->Handle(), WM_COMMAND,
                   win32::kBatchCommandBase + static_cast<UINT>(command), 0);
    Pump(form_);
  }

  TMainForm& form_;
};

// A folder dropped on the window, its files dropped together, or chosen
// together in Open: a batch. Its files run one after another with "file n of
// 5" in the title, each file's echo beginning with a line naming it; the
// refused and the failed file are listed in one box at the end, and the text
// box ends with them and the summary. The batch window shows the table;
// dropped as a folder, it is checked through (batch_table_expectations.h),
// then the folder is checked without writing.
TEST_F(Win32FormTest, ABatchRunsItsFilesAndEndsWithTheSummaryAndOneBox) {
  enum class How { DropTheFiles, Open, DropTheFolder };
  for (const How how : {How::DropTheFiles, How::Open, How::DropTheFolder}) {
    SCOPED_TRACE(how == How::DropTheFolder  ? "the folder dropped"
                 : how == How::DropTheFiles ? "its files dropped"
                                            : "chosen in Open");
    TempDir dir;
    const std::string folder = dir / "archive\\";
    test::WriteBatchFolder(folder, '\\');
    const auto windowsPath = [&](const std::string& name) {
      return folder + Replaced(name, "/", "\\");
    };
    std::vector<std::string> files;
    for (const std::string& name : test::kBatchFolderDataFiles) files.push_back(windowsPath(name));
    test::OpenHookEnv env;
    FakeFormDialogs boxes;
    FormOptions options;
    options.env = &env;
    auto form = MakeForm(boxes, options);
    std::vector<std::string> titles;
    std::vector<bool> stopEnabled;
    std::vector<test::ProgressSeen> progress;
    env.onOpen = [&] {
      titles.push_back(Text(form->Handle()));
      stopEnabled.push_back(!Grayed(*form, win32::kStopCommand));
      EXPECT_TRUE(Grayed(*form, win32::kOpenCommand));
      if (how == How::DropTheFolder) {
        Win32BatchDriver during(*form);
        progress.push_back(test::SeenNow(during));
      }
    };

    switch (how) {
      case How::Open:
        boxes.choiceLists.push_back(files);
        Open(*form);
        break;
      case How::DropTheFiles: {
        std::vector<std::string> dropped = files;
        dropped.insert(dropped.begin() + 2, folder + "notes.txt");
        Drop(*form, dropped);
        break;
      }
      case How::DropTheFolder:
        Drop(*form, {dir / "archive"});
        break;
    }
    PumpUntil(*form, [&] { return !boxes.warnings.empty() && !form->Controller().Busy(); });

    EXPECT_EQ(boxes.warnings,
              std::vector<std::string>{test::WithFolder(test::kBatchFolderBox, folder)});
    EXPECT_TRUE(boxes.errors.empty());
    const std::vector<std::string> lines = BoxLines(*form);
    std::vector<std::string> start;
    for (const std::string& line :
         test::BatchFolderEcho(how == How::DropTheFolder ? "" : "{dir}")) {
      start.push_back(test::WithFolder(line, folder));
    }
    ASSERT_GE(lines.size(), start.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + start.size()), start);
    std::vector<std::string> end;
    for (const std::string& line : test::kBatchFolderEnd) {
      end.push_back(test::WithFolder(line, folder));
    }
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), end);
    EXPECT_EQ(titles, (std::vector<std::string>{
                          test::ExpectedBatchTitle(1, 5), test::ExpectedBatchTitle(2, 5),
                          test::ExpectedBatchTitle(3, 5), test::ExpectedBatchTitle(4, 5),
                          test::ExpectedBatchTitle(5, 5)}));
    EXPECT_EQ(stopEnabled, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(Text(form->Handle()), test::kExpectedFormCaption);
    EXPECT_TRUE(Grayed(*form, win32::kStopCommand));
    EXPECT_FALSE(Grayed(*form, win32::kOpenCommand));
    EXPECT_FALSE(Grayed(*form, win32::kBatchTableCommand));
    EXPECT_EQ(ReadFile(windowsPath("sub/cFIXED.csv")), test::kExpectedCorrected);
    for (const char* name : {"bigFIXED.csv", "plainFIXED.csv"}) {
      EXPECT_EQ(::GetFileAttributesW(Wide(folder + name).c_str()), INVALID_FILE_ATTRIBUTES);
    }

    Win32BatchDriver driver(*form);
    if (how == How::DropTheFolder) {
      EXPECT_EQ(progress, test::BatchFolderProgress('\\'));
      test::ExpectTheBatchTable(driver, boxes, folder, '\\');
      test::ExpectACheckWritesNothing(driver, boxes, folder, '\\');
    } else {
      // Files named outright show their whole paths.
      std::vector<std::vector<std::string>> rows;
      for (std::vector<std::string> row : test::BatchFolderRows("{dir}")) {
        for (std::string& cell : row) cell = Replaced(test::WithFolder(cell, folder), "/", "\\");
        rows.push_back(row);
      }
      EXPECT_EQ(driver.Rows(), rows);
    }
  }
}

// What the taskbar button was told, with repeats of a state left out.
class RecordingTaskbar final : public win32::TaskbarButton {
 public:
  void Show(HWND hwnd, TaskbarState state, unsigned long long done,
            unsigned long long total) override {
    windows.insert(hwnd);
    if (states.empty() || states.back() != state) states.push_back(state);
    EXPECT_LE(done, total);
    if (state == TaskbarState::Normal || state == TaskbarState::Paused) {
      EXPECT_GE(done, lastDone);
      lastDone = done;
    }
  }
  std::set<HWND> windows;
  std::vector<TaskbarState> states;
  unsigned long long lastDone = 0;
};

// The main window's taskbar button during the folder batch: its progress,
// held while the About box waits between the first two files, red once
// big.csv has failed and while the last box waits, and cleared at the end.
TEST_F(Win32FormTest, TheTaskbarButtonShowsTheBatchsProgress) {
  TempDir dir;
  const std::string folder = dir / "archive\\";
  test::WriteBatchFolder(folder, '\\');
  RecordingTaskbar taskbar;
  test::OpenHookEnv env;
  FormOptions options;
  options.env = &env;
  options.taskbar = &taskbar;
  auto form = MakeForm(dialogs, options);
  int opened = 0;
  env.onOpen = [&] {
    if (++opened == 1) ::PostMessageW(form->Handle(), WM_COMMAND, win32::kAboutCommand, 0);
  };
  Drop(*form, {dir / "archive"});
  PumpUntil(*form, [&] { return !dialogs.warnings.empty() && !form->Controller().Busy(); });

  EXPECT_EQ(dialogs.abouts.size(), 1u);
  EXPECT_EQ(taskbar.windows, std::set<HWND>{form->Handle()});
  EXPECT_EQ(taskbar.states, (std::vector<TaskbarState>{TaskbarState::Normal, TaskbarState::Paused,
                                                       TaskbarState::Normal, TaskbarState::Error,
                                                       TaskbarState::None}));
}

// Windows' own taskbar list, as far as Wine has one: it is there and takes
// each state and value. What the button then looks like only Windows shows.
TEST_F(Win32FormTest, WindowsTaskbarListTakesTheProgress) {
  auto form = MakeForm(dialogs);
  win32::TaskbarProgress progress;
  for (const TaskbarState state :
       {TaskbarState::Normal, TaskbarState::Paused, TaskbarState::Error, TaskbarState::None}) {
    progress.Show(form->Handle(), state, 1500, 4000);
  }
  EXPECT_TRUE(progress.Working());
}

TEST_F(Win32FormTest, CorrectedFilesChosenWithOthersAreLeftOut) {
  TempDir dir;
  auto form = MakeForm(dialogs);
  Win32BatchDriver driver(*form);
  test::ExpectCorrectedFilesLeftOut(driver, dialogs, dir / "");
}

// File > Stop after this file, chosen as the first file of a batch runs,
// reaches the window between two files: the rest of the batch is not run.
TEST_F(Win32FormTest, StopBetweenFilesEndsTheBatchWithWhatRan) {
  TempDir dir;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) WriteFile(dir / name, test::kSource);
  test::OpenHookEnv env;
  FormOptions options;
  options.env = &env;
  auto form = MakeForm(dialogs, options);
  int opened = 0;
  env.onOpen = [&] {
    if (++opened == 1) ::PostMessageW(form->Handle(), WM_COMMAND, win32::kStopCommand, 0);
  };
  form->OpenFiles({dir / "a.csv", dir / "b.csv", dir / "c.csv"});
  PumpUntil(*form, [&] { return opened > 0 && !form->Controller().Busy(); });

  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.csv", "c.csv"}));
  EXPECT_EQ(
      BoxLines(*form),
      test::Concatenated(test::Concatenated({"File 1 of 3: " + dir / "a.csv"}, test::kEchoLines),
                         {"1 file: 1 repaired, 0 already correct, 0 refused, 0 failed",
                          "Stopped: 2 files not run"}));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_TRUE(Grayed(*form, win32::kStopCommand));
  EXPECT_EQ(Text(form->Handle()), test::kExpectedFormCaption);
}

// A drop during a run is taken at once (Explorer is never refused) and its
// files run after the run, and after the files queued before them.
TEST_F(Win32FormTest, ADropDuringARunRunsNextInOrder) {
  enum class Start { Open, Queue, OpenWithBox };
  const struct {
    const char* name;
    Start start;
    std::vector<std::string> startFiles;
    std::vector<std::vector<std::string>> drops;  // made one after another
    std::vector<std::string> echo;
    std::vector<std::string> warnings;
    std::set<std::string> namesAfter;
    int batchOf = 0;  // the files of the batch whose summary ends the text
  } cases[] = {
      {.name = "two drops during a run from Open",
       .start = Start::Open,
       .startFiles = {"a.csv"},
       .drops = {{"b.csv"}, {"c.csv", "notes.txt"}},
       .echo = test::Concatenated(test::Concatenated(test::kEchoLines, test::kSecondEchoLines),
                                  test::kEchoLines),
       .warnings = {},
       .namesAfter = {"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv", "c.csv", "cFIXED.csv",
                      "notes.txt", "plain.csv"}},
      // Two files queued together are a batch, which the dropped one joins.
      {.name = "a drop during the first of two queued runs",
       .start = Start::Queue,
       .startFiles = {"a.csv", "b.csv"},
       .drops = {{"c.csv"}},
       // Each file named as it starts: c.csv has joined by b.csv's start.
       .echo = test::Concatenated(
           test::Concatenated(
               test::Concatenated({"File 1 of 2: {dir}a.csv"}, test::kEchoLines),
               test::Concatenated({"File 2 of 3: {dir}b.csv"}, test::kSecondEchoLines)),
           test::Concatenated({"File 3 of 3: {dir}c.csv"}, test::kEchoLines)),
       .warnings = {},
       .namesAfter = {"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv", "c.csv", "cFIXED.csv",
                      "notes.txt", "plain.csv"},
       .batchOf = 3},
      {.name = "a drop while a run's warning box is open",
       .start = Start::OpenWithBox,
       .startFiles = {"plain.csv"},
       .drops = {{"b.csv"}},
       .echo = test::Concatenated({"Refused: {dir}plain.csv: File format not recognized"},
                                  test::kSecondEchoLines),
       .warnings = {"File format not recognized"},
       .namesAfter = {"a.csv", "b.csv", "bFIXED.csv", "c.csv", "notes.txt", "plain.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.csv", test::kSource);
    WriteFile(dir / "b.csv", test::kSecondSource);
    WriteFile(dir / "c.csv", test::kSource);
    WriteFile(dir / "notes.txt", test::kSource);
    WriteFile(dir / "plain.csv", "Key number\r\n");
    HookedEnv env;
    FakeFormDialogs runDialogs;
    FormOptions options;
    options.env = &env;
    auto form = MakeForm(runDialogs, options);
    const HWND hwnd = form->Handle();

    bool runningAtDrop = false;
    LONG_PTR exStyleAtDrop = 0;
    const auto drop = [&] {
      runningAtDrop = form->Controller().Running();
      exStyleAtDrop = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
      for (const auto& names : c.drops) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir / name);
        PostDrop(hwnd, paths);
      }
    };
    std::vector<std::string> started;
    for (const std::string& name : c.startFiles) started.push_back(dir / name);
    switch (c.start) {
      case Start::Open:
        env.onFirstOpen = drop;
        runDialogs.choices.push_back(started[0]);
        Open(*form);
        break;
      case Start::Queue:
        env.onFirstOpen = drop;
        form->OpenFiles(started);
        break;
      case Start::OpenWithBox:
        runDialogs.onBox = [&] {
          drop();
          Pump(*form);  // the box's own loop
        };
        runDialogs.choices.push_back(started[0]);
        Open(*form);
        break;
    }
    const std::size_t lineCount = c.echo.size() + (c.batchOf > 0 ? 1 : 0);
    PumpUntil(*form, [&] { return BoxLines(*form).size() >= lineCount; });
    Pump(*form);

    EXPECT_TRUE(runningAtDrop);
    EXPECT_TRUE(exStyleAtDrop & WS_EX_ACCEPTFILES);  // Explorer takes the drop
    std::vector<std::string> lines = BoxLines(*form);
    if (c.batchOf > 0) {
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(IsSummaryOf(lines.back(), c.batchOf)) << lines.back();
      lines.pop_back();
    }
    std::vector<std::string> echo;
    for (const std::string& line : c.echo) echo.push_back(test::WithFolder(line, dir / ""));
    EXPECT_EQ(lines, echo);
    EXPECT_EQ(runDialogs.warnings, c.warnings);
    EXPECT_TRUE(runDialogs.errors.empty());
    EXPECT_EQ(dir.Names(), c.namesAfter);
    EXPECT_FALSE(form->Controller().HasQueuedFiles());
    EXPECT_FALSE(form->Controller().Running());
    if (c.namesAfter.count("cFIXED.csv")) {
      EXPECT_EQ(ReadFile(dir / "cFIXED.csv"), test::kExpectedCorrected);
    }
  }
}

TEST_F(Win32FormTest, CommandLineFilesAreAbsoluteAndRun) {
  TempDir dir;
  const std::string name = "M\xc3\xbcller \xc3\xb1.csv";  // "Müller ñ.csv"
  WriteFile(dir / name, test::kSource);
  WriteFile(dir / "rel.csv", test::kSecondSource);
  wchar_t before[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.str()).c_str()));
  const std::wstring commandLine =
      L"t310correx.exe " + test::QuotedArgument(Wide(dir / name)) + L" rel.csv";
  const std::vector<std::string> files = win32::CommandLineFiles(commandLine.c_str());
  ::SetCurrentDirectoryW(before);
  EXPECT_EQ(files, (std::vector<std::string>{dir / name, dir / "rel.csv"}));

  auto form = MakeForm(dialogs);
  form->OpenFiles(files);
  PumpUntil(*form, [&] { return !form->Controller().HasQueuedFiles(); });
  // Two files on the command line are a batch.
  std::vector<std::string> lines = BoxLines(*form);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(IsSummaryOf(lines.back(), 2)) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines,
            test::Concatenated(
                test::Concatenated({"File 1 of 2: " + dir / name}, test::kEchoLines),
                test::Concatenated({"File 2 of 2: " + dir / "rel.csv"}, test::kSecondEchoLines)));
  EXPECT_EQ(ReadFile(dir / "M\xc3\xbcller \xc3\xb1"
                           "FIXED.csv"),
            test::kExpectedCorrected);
  EXPECT_TRUE(dialogs.warnings.empty());
}

// Windows takes "nul.csv" for the device NUL; the window names the file the
// user gave, in its folder, whatever opening it then says.
TEST_F(Win32FormTest, CommandLineFileWithADeviceNameKeepsItsName) {
  TempDir dir;
  ::CreateDirectoryW(Wide(dir / "sub").c_str(), nullptr);
  wchar_t before[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.str()).c_str()));
  const std::vector<std::string> files =
      win32::CommandLineFiles(L"t310correx.exe nul.csv sub\\com1.csv \\\\.\\nul");
  ::SetCurrentDirectoryW(before);
  EXPECT_EQ(files,
            (std::vector<std::string>{dir / "nul.csv", dir / "sub\\com1.csv", "\\\\.\\nul"}));

  auto form = MakeForm(dialogs);
  form->OpenFiles({files[0]});
  PumpUntil(*form, [&] { return !form->Controller().HasQueuedFiles(); });
  for (const std::string& warning : dialogs.warnings) {
    EXPECT_EQ(warning.find("\\\\.\\"), std::string::npos) << warning;
  }
}

TEST_F(Win32FormTest, AboutAndExit) {
  auto form = MakeForm(dialogs);
  ::SendMessageW(form->Handle(), WM_COMMAND, win32::kAboutCommand, 0);
  ASSERT_EQ(dialogs.abouts.size(), 1u);
  EXPECT_EQ(dialogs.abouts[0], std::string(test::kExpectedAboutTitle) + "\n" + AboutText());
  EXPECT_NE(dialogs.abouts[0].find(kVersion), std::string::npos);
  ::SendMessageW(form->Handle(), WM_COMMAND, win32::kExitCommand, 0);
  EXPECT_EQ(form->Handle(), nullptr);
}

// Tells the window it is now on a monitor of dpi, as Windows does.
void SendDpiChanged(TMainForm& form, int dpi) {
  RECT window;
  ::GetWindowRect(form.Handle(), &window);
  const SIZE size = win32::WindowSizeFor(ScaledPixels(test::kExpectedClientWidth, dpi),
                                         ScaledPixels(test::kExpectedClientHeight, dpi),
                                         static_cast<DWORD>(StyleOf(form.Handle())), 0, true, dpi);
  RECT suggested{window.left, window.top, window.left + size.cx, window.top + size.cy};
  ::SendMessageW(form.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
}

// Every rectangle and font at the density's scale, whether the window was
// made for it or moved to a monitor of it.
void ExpectScaledTo(TMainForm& form, int dpi) {
  SCOPED_TRACE(dpi);
  const HWND hwnd = form.Handle();
  const SIZE client = ClientSize(hwnd);
  EXPECT_EQ(client.cx, ScaledPixels(test::kExpectedClientWidth, dpi));
  EXPECT_EQ(client.cy, ScaledPixels(test::kExpectedClientHeight, dpi));
  const test::ExpectedControl& b = test::kExpectedSummaryData;
  EXPECT_EQ(RectInClient(hwnd, form.SummaryData()),
            (PixelRect{ScaledPixels(b.x, dpi), ScaledPixels(b.y, dpi), ScaledPixels(b.width, dpi),
                       ScaledPixels(b.height, dpi)}));
  for (std::size_t i = 0; i < std::size(test::kExpectedLabels); ++i) {
    const test::ExpectedControl& l = test::kExpectedLabels[i];
    const HWND label = form.Label(static_cast<ProgressLabel>(i));
    const PixelRect place = RectInClient(hwnd, label);
    EXPECT_EQ(place.x, ScaledPixels(l.x, dpi)) << l.name;
    EXPECT_EQ(place.y, ScaledPixels(l.y, dpi)) << l.name;
    EXPECT_EQ(place.width, CaptionExtent(label).cx) << l.name;
    EXPECT_EQ(FontOf(label).lfHeight, -ScaledPixels(test::kExpectedLabelFontPixels, dpi));
  }
  EXPECT_EQ(FontOf(hwnd).lfHeight, -ScaledPixels(test::kExpectedFormFontPixels, dpi));
  EXPECT_EQ(FontOf(form.SummaryData()).lfHeight, -ScaledPixels(test::kExpectedFormFontPixels, dpi));
}

TEST_F(Win32FormTest, ScalesWithTheScreensDensity) {
  for (const int dpi : {96, 120, 144, 192}) {
    FormOptions options;
    options.dpi = dpi;
    auto form = MakeForm(dialogs, options);
    ExpectScaledTo(*form, dpi);
  }
  for (const int dpi : {144, 192}) {
    FormOptions options;
    options.dpi = 96;
    auto form = MakeForm(dialogs, options);
    SendDpiChanged(*form, dpi);
    EXPECT_EQ(form->Dpi(), dpi);
    ExpectScaledTo(*form, dpi);
  }
}

// The text box follows the right and bottom edges, at any density, and the
// window is never made smaller than its least client area, which holds the
// labels whole above the box.
TEST_F(Win32FormTest, ResizingMovesTheBoxEdgesOnly) {
  const struct {
    int madeAt;  // the density the window is made for
    int dpi;     // the density it is on when resized
    // Worked out by hand: 320 x 160 and the margins (911 - 909 = 2 and
    // 229 - (92 + 133) = 4) scaled and rounded, at 144 dpi 911 * 1.5 =
    // 1366.5 -> 1367 less 909 * 1.5 = 1363.5 -> 1364, and 229 * 1.5 =
    // 343.5 -> 344 less 92 * 1.5 = 138 and 133 * 1.5 = 199.5 -> 200.
    int minWidth, minHeight, rightMargin, bottomMargin;
  } cases[] = {
      {96, 96, 320, 160, 2, 4},
      {144, 144, 480, 240, 3, 6},
      {96, 144, 480, 240, 3, 6},  // moved to a monitor of 144 dpi
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.madeAt) + " -> " + std::to_string(c.dpi) + " dpi");
    FormOptions options;
    options.dpi = c.madeAt;
    auto form = MakeForm(dialogs, options);
    if (c.dpi != c.madeAt) SendDpiChanged(*form, c.dpi);
    const HWND hwnd = form->Handle();
    for (const SIZE wanted : {SIZE{1200, 600}, SIZE{400, 200}, SIZE{10, 10}, SIZE{2000, 150}}) {
      ::SetWindowPos(hwnd, nullptr, 0, 0, ScaledPixels(wanted.cx, c.dpi),
                     ScaledPixels(wanted.cy, c.dpi), SWP_NOMOVE | SWP_NOZORDER);
      const SIZE client = ClientSize(hwnd);
      SCOPED_TRACE(std::to_string(client.cx) + "x" + std::to_string(client.cy));
      EXPECT_GE(client.cx, c.minWidth);
      EXPECT_GE(client.cy, c.minHeight);
      if (wanted.cx == 10) {  // as small as it goes: exactly the least area
        EXPECT_EQ(client.cx, c.minWidth);
        EXPECT_EQ(client.cy, c.minHeight);
      }
      const PixelRect box = RectInClient(hwnd, form->SummaryData());
      EXPECT_EQ(box.x, 0);
      EXPECT_EQ(box.y, ScaledPixels(92, c.dpi));
      EXPECT_EQ(client.cx - (box.x + box.width), c.rightMargin);
      EXPECT_EQ(client.cy - (box.y + box.height), c.bottomMargin);
      for (std::size_t i = 0; i < std::size(test::kExpectedLabels); ++i) {
        const HWND label = form->Label(static_cast<ProgressLabel>(i));
        const PixelRect place = RectInClient(hwnd, label);
        EXPECT_EQ(place.x, ScaledPixels(16, c.dpi)) << test::kExpectedLabels[i].name;
        EXPECT_EQ(place.width, CaptionExtent(label).cx) << test::kExpectedLabels[i].name;
        EXPECT_LE(place.y + place.height, box.y) << test::kExpectedLabels[i].name;
      }
    }
  }
}

// The newest line is whole and at the bottom: there is no room for another
// row under it.
::testing::AssertionResult NewestLineWholeAtTheBottom(TMainForm& form) {
  const std::optional<int> top = NewestRowTop(form);
  const RECT area = form.Echo().TextArea();
  const int height = area.bottom - area.top;
  const int row = form.Echo().Model().RowHeight();
  if (top && *top >= 0 && *top + row <= height && *top + 2 * row > height) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the newest line is at " << (top ? std::to_string(*top) : "none") << " (rows of " << row
         << ") in a text area " << height << " high";
}

// Presses a key in the box, with Shift and Ctrl held or not.
void PressKey(HWND box, WPARAM key, bool shift = false, bool ctrl = false) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = ctrl ? 0x80 : 0;
  ::SetKeyboardState(keys);
  ::SendMessageW(box, WM_KEYDOWN, key, 1);
  ::SendMessageW(box, WM_KEYUP, key, 0xC0000001);
  keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
}

// After any resize the text box shows what it showed at its end, the newest
// line whole at the bottom, unless the user had scrolled away from the end:
// then the line they were reading stays at the top.
TEST_F(Win32FormTest, ResizingKeepsTheNewestLineInViewUnlessScrolledAway) {
  TempDir dir;
  WriteFile(dir / "sample.csv", ReadFile(T310_TEST_DATA_DIR "/../../examples/sample.csv"));
  enum class Resize { SmallAndBack, Larger, ToHigherDensity, MinimizedAndBack };
  const struct {
    const char* name;
    Resize resize;
  } resizes[] = {
      {"to 100 x 100 and back", Resize::SmallAndBack},
      {"larger", Resize::Larger},
      {"to a monitor of 144 dpi", Resize::ToHigherDensity},
      {"minimized and back", Resize::MinimizedAndBack},
  };
  for (const auto& r : resizes) {
    for (const bool scrolledAway : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (scrolledAway ? ", scrolled away" : ", at the end"));
      FakeFormDialogs runDialogs;
      runDialogs.choices.push_back(dir / "sample.csv");
      FormOptions options;
      options.dpi = 96;
      auto form = MakeForm(runDialogs, options);
      const HWND hwnd = form->Handle();
      const HWND box = form->SummaryData();
      const EchoModel& echo = form->Echo().Model();
      Open(*form);
      ASSERT_EQ(BoxLines(*form).back(), "Done");
      ASSERT_TRUE(NewestLineWholeAtTheBottom(*form));
      if (scrolledAway) {
        // Farther than the largest box below shows.
        for (int i = 0; i < 60; ++i) PressKey(box, VK_UP);
      }
      const EchoPosition first = echo.Top();
      // The text the user reads at the top, wherever wrapping puts it.
      const auto expectPlaceKept = [&] {
        if (scrolledAway) {
          const std::vector<EchoRow> rows = echo.VisibleRows();
          ASSERT_FALSE(rows.empty());
          EXPECT_EQ(rows[0].line, first.line);
          EXPECT_LE(rows[0].start, first.offset);
          EXPECT_TRUE(first.offset < rows[0].end || rows[0].start == rows[0].end);
          EXPECT_FALSE(NewestLineInView(*form));
        } else {
          EXPECT_TRUE(NewestLineWholeAtTheBottom(*form));
        }
      };
      RECT window;
      ::GetWindowRect(hwnd, &window);
      switch (r.resize) {
        case Resize::SmallAndBack:
          ::SetWindowPos(hwnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
          ASSERT_EQ(ClientSize(hwnd).cx, kMinClientWidth);
          {
            SCOPED_TRACE("at the least size");
            expectPlaceKept();
          }
          ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left,
                         window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
          ASSERT_EQ(ClientSize(hwnd).cx, test::kExpectedClientWidth);
          break;
        case Resize::Larger:
          ::SetWindowPos(hwnd, nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER);
          break;
        case Resize::ToHigherDensity:
          SendDpiChanged(*form, 144);
          ASSERT_EQ(form->Dpi(), 144);
          break;
        case Resize::MinimizedAndBack:
          ::ShowWindow(hwnd, SW_MINIMIZE);
          Pump(*form);
          ::ShowWindow(hwnd, SW_RESTORE);
          Pump(*form);
          ASSERT_EQ(ClientSize(hwnd).cx, test::kExpectedClientWidth);
          break;
      }
      expectPlaceKept();
      if (r.resize == Resize::SmallAndBack) {
        EXPECT_EQ(echo.Top(), first);
      }
      // The next lines leave the user's place, or move the view on to the
      // newest while it follows.
      form->AppendLines("one more line");
      expectPlaceKept();
    }
  }
}

// A caption too long for the window is shortened as the Linux window
// shortens it: the caption's words ("Current Source File = C:") and the file
// name stay whole, whole folders go from the middle of the path and one "…"
// stands for them; the window text stays the whole caption.
TEST_F(Win32FormTest, ALongCaptionKeepsItsWordsWholeFoldersAndItsFileName) {
  auto form = MakeForm(dialogs);
  const HWND name = form->Label(ProgressLabel::NameLabel);
  const std::string caption =
      "Current Source File = C:\\" + std::string(300, 'x') + "\\data\\run.csv";
  form->ShowCaption(ProgressLabel::NameLabel, caption);
  EXPECT_EQ(Text(name), caption);  // the whole caption, whatever shows of it
  const PixelRect place = RectInClient(form->Handle(), name);
  const PixelRect box = RectInClient(form->Handle(), form->SummaryData());
  EXPECT_EQ(place.x + place.width, box.x + box.width);
  // Of the two folders the first would stay before the second, but is too
  // long: both go.
  EXPECT_EQ(form->ShownCaption(ProgressLabel::NameLabel),
            "Current Source File = C:\\\xe2\x80\xa6\\run.csv");

  // At the least width, a path of many short folders: only whole folders go.
  const std::string archive =
      "Current Source File = Z:\\tmp\\clinic_north\\2024\\03\\patient_0042\\session_7\\run.csv";
  form->ShowCaption(ProgressLabel::NameLabel, archive);
  ::SetWindowPos(form->Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  Pump(*form);
  const std::string shown = form->ShownCaption(ProgressLabel::NameLabel);
  ASSERT_NE(shown, archive);
  ASSERT_EQ(shown.rfind("Current Source File = Z:\\", 0), 0u) << shown;
  ASSERT_GE(shown.size(), 8u);
  EXPECT_EQ(shown.substr(shown.size() - 8), "\\run.csv") << shown;
  const std::set<std::string> folders = {"tmp",          "clinic_north", "2024",        "03",
                                         "patient_0042", "session_7",    "\xe2\x80\xa6"};
  std::size_t start = shown.find('\\') + 1;
  for (std::size_t end; (end = shown.find('\\', start)) != std::string::npos; start = end + 1) {
    EXPECT_EQ(folders.count(shown.substr(start, end - start)), 1u) << shown;
  }

  ::SetWindowPos(form->Handle(), nullptr, 0, 0, 1200, 400, SWP_NOMOVE | SWP_NOZORDER);
  form->ShowCaption(ProgressLabel::NameLabel, "Current Source File = C:\\run.csv");
  EXPECT_EQ(RectInClient(form->Handle(), name).width, CaptionExtent(name).cx);
  EXPECT_EQ(form->ShownCaption(ProgressLabel::NameLabel), "Current Source File = C:\\run.csv");
}

// What a control shows on the screen, pixel by pixel.
std::vector<DWORD> Pixels(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = ::GetDC(hwnd);
  const HDC memory = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
  ::GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits),
                            static_cast<const DWORD*>(bits) + r.right * r.bottom);
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(hwnd, screen);
  return pixels;
}

// A resize that shortens a label's caption to fit, or gives it room again,
// paints it anew: what it shows is what it paints from scratch, never the
// old drawing cut off at its new edge.
TEST_F(Win32FormTest, LabelsArePaintedAnewWhenAResizeRefitsThem) {
  auto form = MakeForm(dialogs);
  const HWND hwnd = form->Handle();
  const HWND name = form->Label(ProgressLabel::NameLabel);
  // Wider than the least window's room for it, narrower than the first's.
  form->ShowCaption(ProgressLabel::NameLabel,
                    "Current Source File = C:\\measurements\\archive\\2020\\run.csv");
  ASSERT_GT(CaptionExtent(name).cx, kMinClientWidth);
  RECT window;
  ::GetWindowRect(hwnd, &window);
  for (const SIZE size :
       {SIZE{10, 10}, SIZE{window.right - window.left, window.bottom - window.top}}) {
    ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    SCOPED_TRACE(std::to_string(ClientSize(hwnd).cx) + " wide");
    Pump(*form);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::vector<DWORD> shown = Pixels(name);
    ASSERT_NE(std::count(shown.begin(), shown.end(), shown.front()),
              static_cast<std::ptrdiff_t>(shown.size()));  // some caption is drawn
    ::RedrawWindow(name, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(shown == Pixels(name));
  }
  EXPECT_EQ(StyleOf(name) & SS_ELLIPSISMASK, 0);
}

TEST_F(Win32FormTest, AppendingKeepsTheUsersSelection) {
  auto form = MakeForm(dialogs);
  form->AppendLines("first line\nsecond line");
  // From the echo's start, three characters on.
  PressKey(form->SummaryData(), VK_HOME, false, true);
  PressKey(form->SummaryData(), VK_RIGHT, true);
  PressKey(form->SummaryData(), VK_RIGHT, true);
  PressKey(form->SummaryData(), VK_RIGHT, true);
  ASSERT_EQ(form->Echo().Model().SelectedText(), "fir");
  for (int i = 0; i < 40; ++i) form->AppendLines("line " + std::to_string(i));
  EXPECT_EQ(form->Echo().Model().SelectedText(), "fir");
  EXPECT_EQ(form->Echo().Model().Anchor(), (EchoPosition{0, 0}));
  EXPECT_EQ(form->Echo().Model().Focus(), (EchoPosition{0, 3}));
  // Selecting left the end: the view stays until the user goes back there.
  EXPECT_EQ(form->Echo().Model().Top().line, 0u);
  PressKey(form->SummaryData(), VK_END, false, true);
  EXPECT_TRUE(NewestLineInView(*form));
  const std::vector<std::string> lines = BoxLines(*form);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[1], "second line");
  EXPECT_EQ(lines[41], "line 39");
}

// The text box's budget across a batch: the oldest runs' echo goes whole,
// one line says so, and the user's place and selection stay on their text
// until it goes (form_expectations.h).
TEST_F(Win32FormTest, TheTextBoxKeepsItsBudgetAndTheUsersPlaceAcrossABatch) {
  TempDir dir;
  std::vector<std::string> files;
  for (const std::string& name : test::kBudgetBatchFiles) {
    WriteFile(dir / name, test::kSource);
    files.push_back(dir / name);
  }
  test::OpenHookEnv env;
  FormOptions options;
  options.env = &env;
  auto form = MakeForm(dialogs, options);
  EchoModel& echo = form->Echo().Model();
  echo.SetBudget(test::kTwoRunsBudget);
  int opened = 0;
  std::vector<std::string> asDOpens;
  EchoPosition top;
  std::string selected;
  bool follows = true;
  env.onOpen = [&] {
    ++opened;
    if (opened == 3) test::PlaceTheUser(echo);
    if (opened == 4) {
      asDOpens = BoxLines(*form);
      top = echo.Top();
      selected = echo.SelectedText();
      follows = echo.FollowsNewest();
    }
  };
  dialogs.choiceLists.push_back(files);
  Open(*form);
  PumpUntil(*form, [&] { return !form->Controller().Busy(); });

  EXPECT_EQ(asDOpens, test::BudgetEchoAsDOpens(files));
  EXPECT_EQ(top, (EchoPosition{test::kPlacedLine - test::kBatchRunLines + 1, 0}));
  EXPECT_EQ(selected, test::kPlacedSelection);
  EXPECT_FALSE(follows);
  EXPECT_EQ(BoxLines(*form), test::BudgetEchoAfterTheBatch(files));
  EXPECT_EQ(echo.Top(), (EchoPosition{}));
  EXPECT_FALSE(echo.HasSelection());
  EXPECT_FALSE(echo.FollowsNewest());
  // The next Open is the user's own: back at the newest line (c.csv's echo
  // goes).
  WriteFile(dir / "e.csv", test::kSource);
  dialogs.choices.push_back(dir / "e.csv");
  Open(*form);
  EXPECT_TRUE(NewestLineInView(*form));
  EXPECT_EQ(echo.DisplayText(0), test::kThreeRunsDropped);
}

// Menu mode (Alt pressed and released, as after Esc closes a menu) holds the
// message loop in Windows' own until the next Esc: the batch goes on there,
// a file at a time, and ends once menu mode has.
TEST_F(Win32FormTest, ABatchGoesOnInMenuMode) {
  TempDir dir;
  std::vector<std::string> files;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
    WriteFile(dir / name, test::kSource);
    files.push_back(dir / name);
  }
  test::OpenHookEnv env;
  FormOptions options;
  options.env = &env;
  auto form = MakeForm(dialogs, options);
  const HWND hwnd = form->Handle();
  const auto inMenuMode = [] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(0, &info) && (info.flags & GUI_INMENUMODE) != 0;
  };
  const auto leaveMenuMode = [hwnd] {
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    ::PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  };
  static int ticksSinceOpen = 0;
  static std::function<void()> giveUp;
  std::vector<bool> openedInMenuMode;
  env.onOpen = [&] {
    ticksSinceOpen = 0;
    openedInMenuMode.push_back(inMenuMode());
    if (openedInMenuMode.size() == 1) {
      // Alt, taken between the first file and the next.
      ::PostMessageW(hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
      ::PostMessageW(hwnd, WM_SYSKEYUP, VK_MENU, 0xC0000001);
    }
    if (openedInMenuMode.size() == 3) leaveMenuMode();
  };
  // Should the batch stand still in menu mode, it is left after a while of
  // nothing opening, so that the test fails rather than waits for ever.
  giveUp = leaveMenuMode;
  const UINT_PTR watch = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    if (++ticksSinceOpen == 100) giveUp();
  });
  dialogs.choiceLists.push_back(files);
  Open(*form);
  PumpUntil(*form, [&] { return !form->Controller().Busy() && !inMenuMode(); });
  ::KillTimer(nullptr, watch);
  giveUp = nullptr;

  EXPECT_EQ(openedInMenuMode, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(form->Controller().Busy());
  EXPECT_EQ(BoxLines(*form).back(), "3 files: 3 repaired, 0 already correct, 0 refused, 0 failed");
}

// An edit control takes text up to its first null: a null byte of a data
// line shows written out, and the lines after it stay.
TEST_F(Win32FormTest, ANullByteInALineLosesNothing) {
  auto form = MakeForm(dialogs);
  form->AppendLines(std::string("a\0b\nnext", 8));
  EXPECT_EQ(BoxLines(*form), (std::vector<std::string>{"a\\0b", "next"}));
}

// The table's long run told straight to the window's display.
struct BatchOutcome {
  std::string text;
  std::array<std::string, 3> captions;
  EchoPosition top;
  bool newestInView = false;
  int linesAtWarning = -1;
  int flushes = 0;
};

int LinesIn(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

BatchOutcome BatchRun(std::chrono::milliseconds interval) {
  FakeFormDialogs batchDialogs;
  auto form = MakeForm(batchDialogs);
  BatchOutcome outcome;
  batchDialogs.onBox = [&] {
    outcome.linesAtWarning = static_cast<int>(form->Echo().Model().LineCount());
  };
  {
    BatchedProgress progress(*form, batchDialogs, interval);
    test::DriveBatchRun(progress);
    progress.Flush();
    outcome.flushes = progress.Flushes();
  }
  outcome.text = form->Echo().Model().Text();
  outcome.captions = Captions(*form);
  outcome.top = form->Echo().Model().Top();
  outcome.newestInView = NewestLineInView(*form);
  return outcome;
}

TEST_F(Win32FormTest, BatchedUpdatesShowWhatPerLineUpdatesShow) {
  const BatchOutcome perLine = BatchRun(std::chrono::milliseconds(0));
  const BatchOutcome batched = BatchRun(kEchoPaintInterval);

  for (const BatchOutcome* o : {&perLine, &batched}) {
    EXPECT_EQ(o->linesAtWarning, test::kBatchLinesAtWarning);
    EXPECT_EQ(LinesIn(o->text),
              test::kBatchLinesAtWarning - test::kBatchWarnAfter + test::kBatchDataLines + 1);
    EXPECT_EQ(o->text.substr(0, 1), "\n");  // the empty first line
    EXPECT_EQ(o->captions[0], test::kBatchNameCaption);
    EXPECT_EQ(o->captions[2], test::kBatchLastDataCaption);
    EXPECT_TRUE(o->newestInView);
  }
  EXPECT_EQ(batched.text, perLine.text);
  EXPECT_EQ(batched.captions, perLine.captions);
  EXPECT_EQ(batched.top, perLine.top);
  EXPECT_GT(perLine.top.line, 0u);
  EXPECT_GE(perLine.flushes, test::kBatchDataLines);
  std::printf("[ batching ] flushes: %d per line, %d every %lld ms\n", perLine.flushes,
              batched.flushes, static_cast<long long>(kEchoPaintInterval.count()));
}

TEST(Win32DialogsTest, TheOpenDialogIsAskedForWhatTheTableSays) {
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  win32::OpenDialogRequest request(owner);
  const OPENFILENAMEW& f = request.Fields();
  EXPECT_EQ(f.lStructSize, sizeof(OPENFILENAMEW));
  EXPECT_EQ(f.hwndOwner, owner);
  EXPECT_EQ(Utf8(f.lpstrTitle), test::kExpectedOpenTitle);
  const std::wstring filter(
      f.lpstrFilter,
      wcslen(f.lpstrFilter) + 1 + wcslen(f.lpstrFilter + wcslen(f.lpstrFilter) + 1) + 2);
  EXPECT_EQ(filter, Wide(test::kExpectedFilterDescription) + L'\0' +
                        Wide(test::kExpectedFilterPattern) + L'\0' + L'\0');
  EXPECT_EQ(f.nFilterIndex, 1u);
  EXPECT_EQ(f.nMaxFile, 32u * 32768u);  // room for many files
  EXPECT_EQ(f.lpstrFile[0], L'\0');
  EXPECT_EQ(f.Flags,
            static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                               OFN_ENABLESIZING | OFN_DONTADDTORECENT | OFN_FORCESHOWHIDDEN |
                               OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT));
  // What the dialog leaves in the buffer comes back as UTF-8: one file's
  // full path, or the folder and each file's name, each ended by a null and
  // the list by another.
  const struct {
    std::vector<std::wstring> parts;
    std::vector<std::string> paths;
  } cases[] = {
      {{L"C:\\Daten\\M\u00fcller.csv"}, {"C:\\Daten\\M\xc3\xbcller.csv"}},
      {{L"C:\\Daten", L"a.csv", L"M\u00fcller.csv"},
       {"C:\\Daten\\a.csv", "C:\\Daten\\M\xc3\xbcller.csv"}},
      {{L"D:\\", L"x.csv", L"y.CSV"}, {"D:\\x.csv", "D:\\y.CSV"}},
  };
  for (const auto& c : cases) {
    std::fill(f.lpstrFile, f.lpstrFile + f.nMaxFile, L'\0');
    wchar_t* at = f.lpstrFile;
    for (const std::wstring& part : c.parts) at += part.copy(at, part.size()) + 1;
    EXPECT_EQ(request.ChosenPaths(), c.paths);
  }
}

// File > Check… asks the open dialog with its own title; Save Table…'s
// dialog saves a CSV file, in the user's Documents folder unless the user
// goes elsewhere.
TEST(Win32DialogsTest, CheckAndSaveTableAskForWhatTheTableSays) {
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  win32::OpenDialogRequest check(owner, kCheckDialogTitle);
  EXPECT_EQ(Utf8(check.Fields().lpstrTitle), test::kExpectedCheckTitle);
  EXPECT_NE(check.Fields().Flags & OFN_ALLOWMULTISELECT, 0u);
  win32::SaveDialogRequest save(owner, "C:\\Users\\me\\batch-table.csv", win32::TableSaveKind());
  const OPENFILENAMEW& f = save.Fields();
  EXPECT_EQ(Utf8(f.lpstrTitle), "Save Table");
  EXPECT_EQ(std::wstring(f.lpstrDefExt), L"csv");
  EXPECT_EQ(std::wstring(f.lpstrFilter), L"CSV files (*.csv)");
  EXPECT_NE(f.Flags & OFN_OVERWRITEPROMPT, 0u);
  EXPECT_EQ(save.ChosenPath(), "C:\\Users\\me\\batch-table.csv");
}

TEST(Win32DialogsTest, BoxesAsTheTableSays) {
  const struct {
    win32::BoxKind kind;
    const char* title;
    UINT flags;
  } cases[] = {
      {win32::WarningBox(), test::kExpectedWarningTitle, MB_OK | MB_ICONEXCLAMATION},
      {win32::ErrorBox(), test::kExpectedErrorTitle, MB_OK | MB_ICONERROR},
      {win32::AboutBox(), test::kExpectedAboutTitle, MB_OK | MB_ICONINFORMATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.kind.title, c.title);
    EXPECT_EQ(c.kind.flags, c.flags);
  }
}

// A warning as a batch ends shows it: as wide as its longest line (a path
// and the summary line each on one line), its text copied whole with Ctrl+C,
// or in part once selected; Enter closes it.
TEST(Win32DialogsTest, AWarningBoxShowsAPathOnOneLineAndItsTextCanBeCopied) {
  const std::string text =
      "4 files: 2 repaired, 0 already correct, 1 refused, 1 failed\n\n"
      "Refused: Z:\\tmp\\measurements\\2024\\03\\clinic_north\\patient_0042\\session_7\\run.csv: "
      "File format not recognized";
  const std::wstring lines =
      L"4 files: 2 repaired, 0 already correct, 1 refused, 1 failed\r\n\r\n"
      L"Refused: Z:\\tmp\\measurements\\2024\\03\\clinic_north\\patient_0042\\session_7\\run.csv: "
      L"File format not recognized";
  static std::function<void()> whileShown;
  struct Seen {
    int textWidth = 0, textHeight = 0, longest = 0, lineHeight = 0;
    std::wstring whole, part;
    bool found = false;
  } seen;
  whileShown = [&] {
    HWND box = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM found) {
          wchar_t name[16] = {};
          ::GetClassNameW(hwnd, name, 16);
          if (std::wstring(name) == win32::kTextBoxClass && ::IsWindowVisible(hwnd)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box == nullptr || seen.found) return;
    seen.found = true;
    const HWND textBox = ::GetDlgItem(box, win32::kTextBoxTextId);
    RECT r;
    ::GetClientRect(textBox, &r);
    seen.textWidth = r.right;
    seen.textHeight = r.bottom;
    const HDC dc = ::GetDC(textBox);
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(textBox, WM_GETFONT, 0, 0)));
    const std::wstring last = lines.substr(lines.rfind(L'\n') + 1);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, last.c_str(), static_cast<int>(last.size()), &extent);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(textBox, dc);
    seen.longest = extent.cx;
    seen.lineHeight = metrics.tmHeight;
    const HWND ok = ::GetDlgItem(box, IDOK);
    const auto ctrlC = [](HWND target) {
      BYTE keys[256] = {};
      ::GetKeyboardState(keys);
      keys[VK_CONTROL] = 0x80;
      ::SetKeyboardState(keys);
      ::SendMessageW(target, WM_KEYDOWN, 'C', 1);
      keys[VK_CONTROL] = 0;
      ::SetKeyboardState(keys);
    };
    const auto clipboard = [] {
      std::wstring copied;
      if (::OpenClipboard(nullptr)) {
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
          if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            copied = chars;
            ::GlobalUnlock(data);
          }
        }
        ::CloseClipboard();
      }
      return copied;
    };
    ctrlC(ok);
    seen.whole = clipboard();
    ::SendMessageW(textBox, EM_SETSEL, 0, 7);
    ::SendMessageW(textBox, WM_COPY, 0, 0);
    seen.part = clipboard();
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  const UINT_PTR timer =
      ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { whileShown(); });
  win32::Win32Dialogs dialogs;
  dialogs.ShowWarning(text);
  ::KillTimer(nullptr, timer);
  whileShown = nullptr;
  ASSERT_TRUE(seen.found);
  EXPECT_GE(seen.textWidth, seen.longest);
  // Three lines, none wrapped.
  EXPECT_LE(seen.textHeight, 3 * seen.lineHeight + 2);
  EXPECT_EQ(seen.whole, lines);
  EXPECT_EQ(seen.part, L"4 files");
}

TEST(Win32ScreenTextTest, BytesThatAreNotUtf8ShowAsLatin1) {
  EXPECT_EQ(win32::ScreenWide("M\xfcller"), L"M\u00fcller");
  EXPECT_EQ(win32::ScreenWide("M\xc3\xbcller \xe2\x82\xac"), L"M\u00fcller \u20ac");
}

}  // namespace
}  // namespace t310

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
