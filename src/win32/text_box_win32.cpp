/*
 * Builds a modal dialog whose size follows its text. ShowTextBox keeps a Box on its stack and runs
 * an empty dialog template; on WM_INITDIALOG, BoxProc has LayOut measure the text and only then
 * makes the icon, text and button at the places found. The text and the button are subclassed with
 * the same Box, so that the copy keys work whichever has the focus. The Box, its font included,
 * must outlive the dialog, which the modal call ensures.
 */
#include "text_box_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "main_form_win32.h"

namespace t310::win32 {
namespace {

struct Box {
  // Borrowed from ShowTextBox's caller, which waits until the box is closed.
  const std::wstring* title;
  std::wstring text;  // "\r\n" between lines, as the text box wants them
  TextBoxIcon icon;
  HWND owner;
  // Made by LayOut, used by the controls, and deleted by ShowTextBox once they are gone.
  HFONT font = nullptr;
};

// Expects lone "\n" breaks: "a\nb" becomes "a\r\nb", while a text that already had "\r\n" would
// get a second "\r".
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring lines;
  lines.reserve(text.size() + text.size() / 32);
  for (const wchar_t c : text) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  // The clipboard takes movable memory only; the extra character is for the ending null.
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return;
  auto* copy = static_cast<wchar_t*>(::GlobalLock(memory));
  if (copy == nullptr) {
    ::GlobalFree(memory);
    return;
  }
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(owner)) {
    ::GlobalFree(memory);
    return;
  }
  ::EmptyClipboard();
  // Once SetClipboardData succeeds the system owns the memory, so it is freed here only when
  // refused.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
  ::CloseClipboard();
}

// Ctrl+C and Ctrl+Insert on the text or the button: the whole text, unless
// part of it is selected (the text box copies that itself).
LRESULT CALLBACK CopyKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
  // A subclass has to be taken off before its window is gone, and this is the last message the
  // window gets.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, &CopyKeysProc, 0);
  } else if (message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 &&
             (wParam == 'C' || wParam == VK_INSERT)) {
    const auto* box = reinterpret_cast<const Box*>(data);
    const HWND text = ::GetDlgItem(::GetParent(hwnd), kTextBoxTextId);
    DWORD start = 0, end = 0;
    ::SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    // The button has no selection of its own, so there the whole text is copied even if part of it
    // is selected. On the text, a selection falls through to the control's own copying.
    if (hwnd != text || start == end) {
      PutOnClipboard(::GetParent(hwnd), box->text);
      return 0;
    }
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// Where the icon, the text and the button go, and the box's place.
struct Layout {
  // The first three are in the dialog's client coordinates, the window in screen coordinates.
  RECT icon, text, ok, window;
  bool scrolls = false;
};

// Measures with the font the controls will get, so it must run before they are made; it also
// leaves that font in box.
Layout LayOut(HWND dialog, Box& box) {
  const int dpi = WindowDpi(box.owner != nullptr ? box.owner : dialog);
  // Sizes are given for 96 dpi and rounded to the nearest: 11 becomes 17 at 144 dpi.
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  box.font = ::CreateFontIndirectW(&metrics.lfMessageFont);

  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(
      ::MonitorFromWindow(box.owner != nullptr ? box.owner : dialog, MONITOR_DEFAULTTONEAREST),
      &monitor);
  const RECT work = monitor.rcWork;
  const int margin = scaled(11);
  const int gap = scaled(10);
  const int icon = ::GetSystemMetrics(SM_CXICON);
  const int buttonWidth = scaled(88);
  const int buttonHeight = scaled(26);
  const int scrollBar = ::GetSystemMetrics(SM_CXVSCROLL);

  // The text as wide as its longest line, within nine tenths of the work
  // area; as high as it wraps to, within two thirds of it.
  const HDC dc = ::GetDC(dialog);
  // The old font goes back into the device context before its release, so that box.font is not
  // left selected when it is deleted later.
  const HGDIOBJ previous = ::SelectObject(dc, box.font);
  int longest = 0;
  // "<=" gives an empty text one pass of width 0. In "ab\r\ncd" the lines start at 0 and 4; the
  // next start, 8, is past the size of 6 and ends the loop.
  for (std::size_t start = 0; start <= box.text.size();) {
    std::size_t end = box.text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = box.text.size();
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, box.text.c_str() + start, static_cast<int>(end - start), &extent);
    longest = std::max<int>(longest, extent.cx);
    start = end + 2;
  }
  // The scroll bar's width is set aside here, so adding it below still keeps within nine tenths.
  // At 96 dpi, with a work area 1920 wide, an icon of 32 and a scroll bar of 17: 1728 - 22 - 32 -
  // 10 - 17 = 1647.
  const int widest = (work.right - work.left) * 9 / 10 - 2 * margin - icon - gap - scrollBar;
  int textWidth = std::max(1, std::min(longest + scaled(2), widest));
  // DT_CALCRECT draws nothing and sets the bottom to the wrapped height. DT_EDITCONTROL measures
  // as a text box does, and DT_NOPREFIX keeps an "&" in a path an ordinary character.
  RECT wrapped{0, 0, textWidth, 0};
  ::DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &wrapped,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  TEXTMETRICW font{};
  ::GetTextMetricsW(dc, &font);
  ::SelectObject(dc, previous);
  ::ReleaseDC(dialog, dc);
  Layout layout;
  // An empty text still gets the height of one line.
  int textHeight = std::max<int>(wrapped.bottom, font.tmHeight);
  const int tallest = (work.bottom - work.top) * 2 / 3;
  if (textHeight > tallest) {
    textHeight = tallest;
    textWidth += scrollBar;
    layout.scrolls = true;
  }

  const int textLeft = margin + icon + gap;
  // A short text must not make the box narrower than its button and margins.
  const int clientWidth = std::max(textLeft + textWidth + margin, buttonWidth + 2 * margin);
  const int bodyHeight = std::max(icon, textHeight);
  const int clientHeight = margin + bodyHeight + margin + buttonHeight + margin;
  layout.icon = RECT{margin, margin, margin + icon, margin + icon};
  // A text lower than the icon is centred beside it: 16 high next to 32 starts 8 further down. A
  // higher one starts level with the icon.
  const int textTop = margin + std::max(0, (icon - textHeight) / 2);
  layout.text = RECT{textLeft, textTop, textLeft + textWidth, textTop + textHeight};
  const int buttonTop = margin + bodyHeight + margin;
  layout.ok = RECT{clientWidth - margin - buttonWidth, buttonTop, clientWidth - margin,
                   buttonTop + buttonHeight};

  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  const SIZE size = WindowSizeFor(clientWidth, clientHeight, style, exStyle, false, dpi);
  const int left = work.left + ((work.right - work.left) - size.cx) / 2;
  const int top = work.top + ((work.bottom - work.top) - size.cy) / 2;
  layout.window = RECT{left, top, left + size.cx, top + size.cy};
  return layout;
}

HWND MakeControl(HWND dialog, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                 const RECT& place) {
  // For a child window the menu argument carries its identifier, by which GetDlgItem finds it.
  return ::CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left,
                           place.top, place.right - place.left, place.bottom - place.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           ::GetModuleHandleW(nullptr), nullptr);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ::SetWindowTextW(dialog, box->title->c_str());
      const Layout layout = LayOut(dialog, *box);
      const HWND icon =
          MakeControl(dialog, L"STATIC", nullptr, SS_ICON, kTextBoxIconId, layout.icon);
      ::SendMessageW(icon, STM_SETICON,
                     reinterpret_cast<WPARAM>(::LoadIconW(
                         nullptr, box->icon == TextBoxIcon::Warning ? IDI_WARNING : IDI_ERROR)),
                     0);
      // ES_NOHIDESEL keeps a selection visible while the button has the focus. Without horizontal
      // scrolling the control wraps its lines, as LayOut measured them.
      const HWND text = MakeControl(dialog, L"EDIT", box->text.c_str(),
                                    WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_NOHIDESEL |
                                        (layout.scrolls ? WS_VSCROLL : 0),
                                    kTextBoxTextId, layout.text);
      const HWND ok =
          MakeControl(dialog, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, layout.ok);
      for (const HWND control : {text, ok}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(box->font), FALSE);
        ::SetWindowSubclass(control, &CopyKeysProc, 0, reinterpret_cast<DWORD_PTR>(box));
      }
      ::SetWindowPos(dialog, nullptr, layout.window.left, layout.window.top,
                     layout.window.right - layout.window.left,
                     layout.window.bottom - layout.window.top, SWP_NOZORDER | SWP_NOACTIVATE);
      ::SendMessageW(text, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      ::MessageBeep(box->icon == TextBoxIcon::Warning ? MB_ICONEXCLAMATION : MB_ICONHAND);
      // OK has the focus, as in a message box: Enter closes the box.
      ::SetFocus(ok);
      // FALSE keeps the focus just set; TRUE would let the dialog give it to the first control
      // with a tab stop, the text.
      return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
      // The read-only text on the box's own face, as a message box's text.
      const auto dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      // A system colour's brush belongs to the system, so nobody deletes it.
      return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_COMMAND:
      // Esc and the close button arrive as IDCANCEL, Enter and a click on the button as IDOK.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void ShowTextBox(HWND owner, const std::wstring& title, const std::wstring& text,
                 TextBoxIcon icon) {
  // A dialog without controls: they are made as it starts, sized to the
  // text.
  struct alignas(4) Template {
    // A dialog template must start on a four-byte boundary. The three zero words after it mean no
    // menu, the standard dialog class and an empty title, which BoxProc fills in.
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
  } tmpl{};
  tmpl.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  Box box{&title, WithCrLf(text), icon, owner};
  ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &tmpl.dialog, owner, &BoxProc,
                            reinterpret_cast<LPARAM>(&box));
  if (box.font != nullptr) ::DeleteObject(box.font);
}

}  // namespace t310::win32
