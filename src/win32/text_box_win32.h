// A message box whose text can be long and copied: the warning and error
// boxes of both Windows windows. It looks as a message box does (the
// system's icon, the text in the message font, an OK button, centred on the
// owner's monitor, modal to the owner) but is as wide as its longest line,
// up to nine tenths of the monitor's work area, so that a path and a batch's
// summary line read on one line each (a message box breaks lines at about a
// third of the screen and inside paths); a longer line wraps, and text
// taller than two thirds of the work area scrolls.
//
// Its text is a read-only text box without a border: it can be selected
// with the mouse and the keys, and Ctrl+C (or Ctrl+Insert) copies the
// selection, or the whole text when nothing is selected, as a message box
// copies its text. Enter, Esc and the close button close it.
#pragma once

#include <windows.h>

#include <string>

namespace t310::win32 {

enum class TextBoxIcon { Warning, Error };

// Shows the box and returns once it is closed.
void ShowTextBox(HWND owner, const std::wstring& title, const std::wstring& text, TextBoxIcon icon);

// The box's window class, for tests that look for it.
inline constexpr wchar_t kTextBoxClass[] = L"#32770";
// The controls' identifiers.
inline constexpr int kTextBoxTextId = 100;
inline constexpr int kTextBoxIconId = 101;

}  // namespace t310::win32
