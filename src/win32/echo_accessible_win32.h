// What a screen reader gets of the Windows text box, through Microsoft
// Active Accessibility (WM_GETOBJECT answered with an IAccessible of its
// own):
//
// - the box itself: a read-only text (ROLE_SYSTEM_TEXT, focusable, focused
//   while it has the focus) whose value is the whole echo as shown, lines
//   separated by "\r\n", told as changed (EVENT_OBJECT_VALUECHANGE) when
//   lines are appended or dropped, and whose selection is told as changed
//   (EVENT_OBJECT_TEXTSELECTIONCHANGED); the caret is the system caret,
//   which Windows reports itself (OBJID_CARET);
// - its one child, a live region: static text whose name is the lines
//   appended last (at most kLiveLines of them), told with
//   EVENT_OBJECT_LIVEREGIONCHANGED, so that a screen reader reads new lines
//   as they come without the user moving.
//
// A UI Automation text provider (text ranges by offset, the selection,
// text-changed events) would give more; Wine 8's UI Automation client has
// no text pattern to test one against (its TextPattern_ and TextRange_
// functions are unimplemented), so the box gives what MSAA has (see
// docs/windows.md).
#pragma once

#include <windows.h>

#include <string>

namespace t310::win32 {

class EchoView;
class EchoAccessibleObject;

class EchoAccessibility {
 public:
  // The live region's lines at most.
  static constexpr int kLiveLines = 20;

  explicit EchoAccessibility(EchoView& view);
  // Clients that still hold the object get "disconnected" from then on.
  ~EchoAccessibility();
  EchoAccessibility(const EchoAccessibility&) = delete;
  EchoAccessibility& operator=(const EchoAccessibility&) = delete;

  // The answer to WM_GETOBJECT.
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
  // Lines were appended (their shown text, '\n' between them), or dropped.
  void Appended(const std::string& shownLines);
  void SelectionChanged();

  // The live region's text.
  const std::wstring& LiveText() const { return live_; }

 private:
  EchoView& view_;
  EchoAccessibleObject* object_ = nullptr;
  std::wstring live_;
};

}  // namespace t310::win32
