// A long batch of max-size files through the Win32 window, shown: the
// process's resident memory (working set) after 300 files and after all of
// them (2,000 by default), against the text box's budget, then Select All
// and Copy of the text box (Ctrl+A, Ctrl+C) at the copy limit and just past
// it.
//
// Usage: t310_long_batch_bench [--files N]
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "form_dialogs.h"
#include "long_batch_support.h"
#include "main_form_win32.h"
#include "max_size_source.h"
#include "unix_time.h"
#include "window_run_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Milliseconds;
using SilentDialogs = t310::bench::SilentDialogsOf<t310::FormDialogs>;

// Handles the messages that are waiting and returns as soon as there are none; it never blocks, so
// callers that wait for something must call it again and again.
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// In MB of 1e6 bytes; both stay 0 when the system call fails.
struct Resident {
  double now = 0, peak = 0;
};
Resident ResidentMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  Resident r;
  if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
    r.now = static_cast<double>(counters.WorkingSetSize) / 1e6;
    r.peak = static_cast<double>(counters.PeakWorkingSetSize) / 1e6;
  }
  return r;
}

// A key as the user presses it, with Ctrl held.
void CtrlKey(HWND box, WPARAM key) {
  // A sent key message does not change the keyboard state, so Ctrl is marked as down in this
  // thread's key table (the high bit, 0x80) for a window that asks for it. SendMessageW returns
  // only when the window has handled the message, so the time around a call to CtrlKey holds the
  // whole of the work.
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  ::SendMessageW(box, WM_KEYDOWN, key, 1);
  ::SendMessageW(box, WM_KEYUP, key, 0xC0000001);
  // Ctrl is let go again, or later input on this thread would still be taken as pressed with it.
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
}

// The length of the clipboard's text in UTF-16 units, without the closing null. It is 0 when the
// clipboard cannot be opened or holds no text, which the caller then sees as a short copy.
std::size_t ClipboardUnits() {
  if (!::OpenClipboard(nullptr)) return 0;
  std::size_t units = 0;
  // The handle still belongs to the clipboard, so it is locked for reading and unlocked, but not
  // freed.
  if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      units = std::wcslen(chars);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return units;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      files = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_long_batch_bench [--files N]\n");
      return 2;
    }
  }
  std::error_code ec;
  // The process id keeps the folders of two runs at the same time apart.
  const fs::path dir =
      fs::temp_directory_path(ec) / ("t310-long-batch-" + std::to_string(::GetCurrentProcessId()));
  // An error here is not looked at: without the folder, writing the source into it fails and is
  // reported below.
  fs::create_directories(dir, ec);
  int status = 0;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_long_batch_bench: %s\n", what);
    status = 1;
  };
  const fs::path source = dir / "max_run.csv";
  std::vector<std::string> paths;
  if (!t310::bench::WriteMaxSizeSource(source.string()) ||
      !t310::bench::LinkLongBatch(
          source, dir, files, &paths, [](const fs::path& from, const fs::path& to) {
            // CreateHardLinkW takes the new name first and the existing file second, the reverse
            // of this function's own parameters.
            return ::CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != 0;
          })) {
    fail("cannot write the sources");
  }

  const Resident before = ResidentMemory();
  // The form is given dialogs and the address of env, so both are declared before it and are
  // destroyed after it.
  SilentDialogs dialogs;
  t310::bench::LongBatchEnv env(paths);
  t310::win32::TMainForm form(dialogs, t310::CaptureTimeSettings(),
                              t310::win32::FormOptions{0, false, &env});
  form.Show();
  // Lets the window handle its first messages, painting among them, before its memory is read.
  Pump();
  const t310::EchoModel& echo = form.Echo().Model();
  const Resident shown = ResidentMemory();
  Resident at300;
  std::size_t echoAt300 = 0;
  env.onOpen = [&](int opened) {
    // Read as file 301 is opened, with 300 behind it, while the batch goes on. A batch of 300
    // files or fewer has no such line in the report.
    if (opened == 301) {
      at300 = ResidentMemory();
      echoAt300 = echo.MemoryBytes();
    }
  };
  const Clock::time_point start = Clock::now();
  // When the sources could not be written the batch is left out, since the loop would wait for
  // opens that may never come.
  if (status == 0) {
    form.OpenFiles(paths);
    // An idle controller and an empty queue are not enough to leave: env must also have counted as
    // many opens as there are files. The sleep between two rounds keeps this thread from spinning,
    // at the cost of up to about 20 ms at the end of a batch that is measured in seconds.
    while (form.Controller().Busy() || form.Controller().HasQueuedFiles() || env.opened < files) {
      Pump();
      ::Sleep(20);
    }
    Pump();
  }
  const double batchSeconds = Milliseconds(Clock::now() - start) / 1e3;
  const Resident after = ResidentMemory();
  if (dialogs.complained) fail("a run said something");

  std::string box;
  // Keeps the text that would be shown to the user, so that the refusal can be checked and no box
  // waits for a click.
  form.Echo().SetTooLargeToCopy([&](const std::string& text) { box = text; });
  const HWND boxWindow = form.SummaryData();
  Clock::time_point t = Clock::now();
  CtrlKey(boxWindow, 'A');
  const double selectAllMs = Milliseconds(Clock::now() - t);
  const std::uint64_t all = echo.SelectedSize();
  // The selection from Ctrl+A is still in place, so this Ctrl+C asks for the whole echo. It has to
  // be refused only when that is more than the limit.
  t = Clock::now();
  CtrlKey(boxWindow, 'C');
  const double refusedMs = Milliseconds(Clock::now() - t);
  if (all > t310::kCopyLimitBytes && box.empty()) fail("no box past the copy limit");
  const t310::EchoPosition tail = t310::bench::TailWithin(echo, t310::kCopyLimitBytes);
  // The selection is set in the model directly, as no key selects just this much. Its real size is
  // then read back for the check and the report.
  form.Echo().Model().Select(tail, echo.End());
  const std::uint64_t atLimit = echo.SelectedSize();
  t = Clock::now();
  CtrlKey(boxWindow, 'C');
  const double copyMs = Milliseconds(Clock::now() - t);
  // There is no allowance here: one unit fewer than the selected size fails, while more units
  // pass.
  if (ClipboardUnits() < atLimit) fail("the copy is short");
  const Resident afterCopy = ResidentMemory();

  // The figures are printed only when no step failed, so a printed report comes from a complete
  // run.
  if (status == 0) {
    std::printf("%d max-size files (%ju bytes each) in one batch, the Win32 window\n", files,
                static_cast<std::uintmax_t>(fs::file_size(source, ec)));
    std::printf("  budget %.0f MB, copy limit %.0f MB; batch %.0f s\n",
                t310::kEchoBudgetBytes / 1e6, t310::kCopyLimitBytes / 1e6, batchSeconds);
    std::printf("  %-22s working set %7.1f MB\n", "before the window", before.now);
    std::printf("  %-22s working set %7.1f MB\n", "window shown", shown.now);
    if (files > 300) {
      std::printf("  %-22s working set %7.1f MB (peak %7.1f MB); text box %7.1f MB\n",
                  "after 300 files", at300.now, at300.peak, echoAt300 / 1e6);
    }
    std::printf(
        "  %-22s working set %7.1f MB (peak %7.1f MB); text box %7.1f MB in %zu "
        "lines, %zu files' echo dropped\n",
        ("after " + std::to_string(files) + " files").c_str(), after.now, after.peak,
        echo.MemoryBytes() / 1e6, echo.LineCount(), echo.Store().DroppedFiles());
    std::printf("  goal: working set <= budget + 100 MB = %.0f MB\n",
                t310::kEchoBudgetBytes / 1e6 + 100);
    std::printf("  Ctrl+A:                           %8.2f ms (%.1f MB selected)\n", selectAllMs,
                all / 1e6);
    std::printf("  Ctrl+C past the limit (box only): %8.2f ms (goal <= 100 ms)\n", refusedMs);
    std::printf("  Ctrl+C at the limit:              %8.1f ms (%.1f MB; goal <= 1000 ms)\n", copyMs,
                atLimit / 1e6);
    std::printf("  %-22s working set %7.1f MB (peak %7.1f MB)\n", "after the copy", afterCopy.now,
                afterCopy.peak);
  }
  // Runs after failures too. The error goes to ec and does not change the exit status.
  fs::remove_all(dir, ec);
  return status;
}
