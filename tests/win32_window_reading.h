// What the Win32 window tests read back from windows and menus, and the
// message pump they drive a form with.
#pragma once

#include <windows.h>

#include <cctype>
#include <cstddef>
#include <string>

#include "form_texts.h"
#include "main_form_win32.h"

namespace t310::test {

inline std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                        nullptr, nullptr);
  return text;
}

inline std::wstring WideText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::string Text(HWND hwnd) {
  return Utf8(WideText(hwnd));
}

inline SIZE ClientSize(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  return {r.right, r.bottom};
}

// Handles every message waiting, the form's shortcuts first, as the
// program's message loop does.
inline void Pump(win32::TMainForm& form) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    if (form.TranslateAccelerator(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// What a menu item reads: its caption (without the mnemonic's '&'), the
// mnemonic and the shortcut after the tab.
struct MenuReading {
  std::string caption;
  char mnemonic = 0;
  std::string shortcut;
};

inline MenuReading ReadMenuItem(HMENU menu, UINT position) {
  wchar_t text[256] = {};
  ::GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  const std::string all = Utf8(text);
  MenuReading reading;
  const std::size_t tab = all.find('\t');
  // What the user reads: spaces kept before the shortcut's tab left out.
  std::string caption = all.substr(0, tab);
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  if (tab != std::string::npos) reading.shortcut = all.substr(tab + 1);
  const std::size_t amp = caption.find('&');
  if (amp != std::string::npos && amp + 1 < caption.size()) {
    reading.mnemonic =
        static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
  }
  reading.caption = PlainCaption(caption);
  return reading;
}

}  // namespace t310::test
