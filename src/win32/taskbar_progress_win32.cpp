/*
 * Mirrors a batch's state and count on a window's taskbar button through one COM object that the
 * constructor makes and the destructor releases. Show compares each request with the last one it
 * sent and passes on only what differs. Without the COM object Show returns at once, so callers
 * need no check of their own.
 */
#include "taskbar_progress_win32.h"

#include <shobjidl.h>

namespace t310::win32 {
namespace {

TBPFLAG FlagOf(TaskbarState state) {
  switch (state) {
    case TaskbarState::None:
      return TBPF_NOPROGRESS;
    case TaskbarState::Normal:
      return TBPF_NORMAL;
    case TaskbarState::Paused:
      return TBPF_PAUSED;
    case TaskbarState::Error:
      return TBPF_ERROR;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

TaskbarProgress::TaskbarProgress() {
  // The window's thread is a single-threaded apartment, as a window's must
  // be; a thread already in another keeps it, and the list still works.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, for a thread already in such an apartment, counts as success too and needs its own
  // CoUninitialize; a failed call must not get one.
  comStarted_ = SUCCEEDED(com);
  void* list = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3, &list))) {
    list_ = static_cast<ITaskbarList3*>(list);
    // HrInit has to succeed before any other call on the list.
    if (FAILED(list_->HrInit())) {
      list_->Release();
      list_ = nullptr;
    }
  }
}

TaskbarProgress::~TaskbarProgress() {
  if (list_ != nullptr) {
    // The window may be gone by now, and a button showing None has nothing to clear.
    if (shownOn_ != nullptr && shown_ != TaskbarState::None && ::IsWindow(shownOn_)) {
      list_->SetProgressState(shownOn_, TBPF_NOPROGRESS);
    }
    // Released before CoUninitialize, which may unload the code behind it.
    list_->Release();
  }
  if (comStarted_) ::CoUninitialize();
}

void TaskbarProgress::Show(HWND hwnd, TaskbarState state, unsigned long long done,
                           unsigned long long total) {
  if (list_ == nullptr || hwnd == nullptr) return;
  if (hwnd == shownOn_ && state == shown_ && (state == TaskbarState::None || done == shownDone_)) {
    return;
  }
  bool ok = true;
  if (hwnd != shownOn_ || state != shown_)
    ok = SUCCEEDED(list_->SetProgressState(hwnd, FlagOf(state)));
  if (state != TaskbarState::None && total > 0) {
    ok = SUCCEEDED(list_->SetProgressValue(hwnd, done, total)) && ok;
  }
  // One refused call keeps Working() false from then on.
  failed_ = failed_ || !ok;
  shownOn_ = hwnd;
  shown_ = state;
  shownDone_ = done;
}

}  // namespace t310::win32
