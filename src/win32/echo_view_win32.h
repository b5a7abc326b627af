// The main window's text box on Windows: a child control that shows the echo
// (EchoModel) and does nothing else. It measures text in its font, paints the
// rows in view, and turns the user's input into the model's calls, so that
// appending a max-size run's echo costs about what the echo's bytes cost,
// however many lines it has.
//
// What a user has with it, as with a read-only edit control: word wrap, no
// scroll bars (the wheel, the keys and dragging past an edge scroll), the
// system caret moved by the arrow, page, Home and End keys (EchoModel's
// rules), selection with the mouse (drag, double-click a word, triple-click
// a line) and with Shift and those keys, Ctrl+A, Ctrl+C and Ctrl+Insert, and
// a context menu with Copy and Select All. Text is copied as CF_UNICODETEXT
// with "\r\n" between lines, handed over when a program pastes it (delayed
// rendering), unless the selection is larger than the copy limit: then a box
// says so. The view follows the newest line only while
// the user is at the end (EchoModel).
//
// Colours are asked from the parent with WM_CTLCOLORSTATIC, as a read-only
// edit control asks them; the selection is shown in the system's highlight
// colours while the control has the focus, and a focus rectangle inside the
// border says that it has.
//
// Accessibility: WM_GETTEXT and WM_GETTEXTLENGTH answer the whole echo
// with "\r\n" between lines, as an edit control's do; WM_SETTEXT changes
// nothing; WM_GETOBJECT answers an IAccessible with the whole echo as its
// value and a live region of the lines appended last
// (echo_accessible_win32.h).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "echo_model.h"

namespace t310::win32 {

class EchoAccessibility;

class EchoView {
 public:
  // Creates the control as a child of parent (WS_TABSTOP, with a sunken
  // edge); the caller places it.
  explicit EchoView(HWND parent);
  // Destroys the control if its parent has not.
  ~EchoView();
  EchoView(const EchoView&) = delete;
  EchoView& operator=(const EchoView&) = delete;

  HWND Handle() const { return hwnd_; }
  EchoModel& Model() { return model_; }
  const EchoModel& Model() const { return model_; }

  // The font to show the echo in (owned by the caller, kept alive while
  // used) and the screen density the margins are scaled for. The view keeps
  // following the newest line, or keeps the user's place.
  void SetFont(HFONT font, int dpi);
  // Appends lines ('\n' between them), brings the newest into view while
  // the user is at the end, and paints at once: during a run the message
  // loop does not.
  void AppendLines(std::string_view lines);
  // The next lines appended are a new run's echo.
  void StartFile() { model_.StartFile(); }
  // Back to the end, following the newest line (a run the user started).
  void ScrollToEnd();
  // The text area inside the border and margins, in the control's pixels.
  RECT TextArea() const;
  // Puts the selected text on the clipboard; false if there is none, it is
  // larger than the copy limit (then the box says so) or the clipboard
  // cannot be had.
  bool CopySelection();
  // The largest selection Copy takes (kCopyLimitBytes unless set), and what
  // shows the box when a larger one is copied.
  void SetCopyLimit(std::uint64_t bytes) { copyLimit_ = bytes; }
  void SetTooLargeToCopy(std::function<void(const std::string& text)> show) {
    tooLargeToCopy_ = std::move(show);
  }
  // The whole echo as shown, "\r\n" between lines.
  std::wstring WholeText() const;
  // Shown text ('\n' between lines) as Windows text ("\r\n").
  static std::wstring WideText(std::string_view shown);
  // Where the caret is in the control's client area, while it has the
  // focus and the caret is in view (else an empty rectangle).
  RECT CaretRect() const;
  EchoAccessibility& Accessibility() { return *accessibility_; }

  // The width of display text (UTF-8) in the current font, as painted.
  int MeasureText(std::string_view text);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);
  void FreeBuffer();
  void FreeClipboardText();
  // Hands the copied text to the clipboard (WM_RENDERFORMAT).
  void RenderClipboardText();
  void PaintRow(HDC dc, const EchoRow& row, int x, int y, int bottom, COLORREF text,
                COLORREF background, bool showSelection);
  void ApplyMetrics();
  void FitViewToClient();
  void Changed();
  // The caret and the selection after the user's input: the caret placed,
  // a changed selection told.
  void CaretMoved();
  bool OnKey(WPARAM key);
  void OnButtonDown(LPARAM lParam, bool shift);
  void OnWheel(int delta);
  void ShowContextMenu(LPARAM lParam);
  // The point in text-area coordinates.
  POINT TextPoint(LPARAM lParam) const;
  // The advance of a UTF-16 code unit, or -1 if it is not one the cache
  // holds (text with it is measured whole).
  int CharWidth(HDC dc, wchar_t c);

  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  int margin_ = 4;
  int rowHeight_ = 1;
  EchoModel model_;
  // The font's advances of the code units below kCachedChars, filled as
  // they are met; -1 not yet known.
  static constexpr int kCachedChars = 0x300;
  std::array<int, kCachedChars> widths_{};
  // The off-screen bitmap painted in, of the client area's size.
  struct Buffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    int width = 0;
    int height = 0;
  };
  Buffer buffer_;
  HDC measureDc_ = nullptr;
  HGDIOBJ measureDcFont_ = nullptr;
  // Repeated clicks at one place: 1, 2 (a word), 3 (a line).
  int clicks_ = 0;
  LONG lastClickTime_ = 0;
  POINT lastClick_{};
  POINT dragPoint_{};
  int wheelRest_ = 0;
  std::wstring scratch_;
  std::vector<INT> advances_;
  std::uint64_t copyLimit_ = kCopyLimitBytes;
  std::function<void(const std::string&)> tooLargeToCopy_;
  std::unique_ptr<EchoAccessibility> accessibility_;
  // The text last copied, until the clipboard asks for it or another
  // program's copy replaces it.
  HGLOBAL clipboardText_ = nullptr;
  bool caretCreated_ = false;
  bool caretShown_ = false;
  RECT caretRect_{};
  // The selection as last told.
  EchoPosition toldAnchor_;
  EchoPosition toldFocus_;
};

}  // namespace t310::win32
