// The Win32 text box on its own, in a plain parent window, driven by the
// messages a user's mouse and keyboard send: what is selected reaches the
// clipboard, the view follows the newest line unless scrolled away, and
// WM_GETTEXT gives what is in view. Places and texts are worked out from the
// font's own measurements.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "echo_view_win32.h"

namespace t310 {
namespace {

using win32::EchoView;

constexpr int kRows = 5;  // rows the text area holds

class EchoViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"T310EchoViewTestParent";
    ::RegisterClassW(&wc);
    parent_ = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                700, 400, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    LOGFONTW f{};
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpyW(f.lfFaceName, L"Tahoma");
    font_ = ::CreateFontIndirectW(&f);
    view_ = std::make_unique<EchoView>(parent_);
    view_->SetFont(font_, 96);
    rowHeight_ = view_->Model().RowHeight();
    SizeForRows(kRows);
    ::SetFocus(view_->Handle());
  }
  void TearDown() override {
    view_.reset();
    if (parent_ != nullptr) ::DestroyWindow(parent_);
    if (font_ != nullptr) ::DeleteObject(font_);
  }

  HWND Box() const { return view_->Handle(); }

  // 400 pixels wide; high enough for rows whole rows inside the edge.
  void SizeForRows(int rows) { ::MoveWindow(Box(), 0, 0, 400, 2 + rows * rowHeight_ + 4, TRUE); }

  // The width of text in the font, as GDI measures it.
  int Width(const wchar_t* text) const {
    const HDC dc = ::GetDC(Box());
    const HGDIOBJ previous = ::SelectObject(dc, font_);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text, ::lstrlenW(text), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(Box(), dc);
    return extent.cx;
  }

  // A point in the box's client area: x pixels into row row of the text.
  LPARAM At(int x, int row) const {
    const RECT area = view_->TextArea();
    return MAKELPARAM(area.left + x, area.top + row * rowHeight_ + rowHeight_ / 2);
  }

  void Click(LPARAM at) {
    ::SendMessageW(Box(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(Box(), WM_LBUTTONUP, 0, at);
  }

  void PressKey(WPARAM key, bool shift = false, bool ctrl = false) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::SendMessageW(Box(), WM_KEYDOWN, key, 1);
    ::SendMessageW(Box(), WM_KEYUP, key, 0xC0000001);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
  }

 protected:
  std::wstring WindowText() const {
    const auto length = ::SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got =
        ::SendMessageW(Box(), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  std::unique_ptr<EchoView> view_;
  int rowHeight_ = 1;
};

void ClearClipboard() {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
}

std::wstring ClipboardText() {
  if (!::OpenClipboard(nullptr)) return L"<no clipboard>";
  std::wstring text = L"<nothing>";
  if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = chars;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

std::wstring Lines(int from, int to) {
  std::wstring text;
  for (int i = from; i <= to; ++i) {
    if (i > from) text += L"\r\n";
    text += L"line " + std::to_wstring(i);
  }
  return text;
}

TEST_F(EchoViewTest, WhatTheMouseAndKeysSelectIsCopied) {
  // "alpha beta" and "gamma delta", both in view: clicks land on the
  // boundaries measured here.
  enum class Copy { CtrlC, CtrlInsert, None };
  const struct {
    const char* name;
    std::function<void(EchoViewTest&)> select;
    Copy copy;
    const wchar_t* copied;
  } cases[] = {
      {"drag from 'beta' into the next line",
       [](EchoViewTest& t) {
         ::SendMessageW(t.Box(), WM_LBUTTONDOWN, MK_LBUTTON, t.At(t.Width(L"alpha "), 0));
         ::SendMessageW(t.Box(), WM_MOUSEMOVE, MK_LBUTTON, t.At(t.Width(L"gamma"), 1));
         ::SendMessageW(t.Box(), WM_LBUTTONUP, 0, t.At(t.Width(L"gamma"), 1));
       },
       Copy::CtrlC, L"beta\r\ngamma"},
      {"double click a word",
       [](EchoViewTest& t) {
         t.Click(t.At(t.Width(L"gamma de"), 1));
         t.Click(t.At(t.Width(L"gamma de"), 1));
       },
       Copy::CtrlC, L"delta"},
      {"triple click a line, with its line break",
       [](EchoViewTest& t) {
         for (int i = 0; i < 3; ++i) t.Click(t.At(t.Width(L"al"), 0));
       },
       Copy::CtrlInsert, L"alpha beta\r\n"},
      {"click, then Shift+End and Shift+Left",
       [](EchoViewTest& t) {
         t.Click(t.At(t.Width(L"alpha "), 0));
         t.PressKey(VK_END, true);
         t.PressKey(VK_LEFT, true);
       },
       Copy::CtrlC, L"bet"},
      {"Ctrl+A", [](EchoViewTest& t) { t.PressKey('A', false, true); }, Copy::CtrlC,
       L"alpha beta\r\ngamma delta"},
      {"a click selects nothing, and Ctrl+C leaves the clipboard alone",
       [](EchoViewTest& t) { t.Click(t.At(t.Width(L"alpha "), 0)); }, Copy::CtrlC, L"<nothing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    view_->AppendLines("alpha beta\ngamma delta");
    ClearClipboard();
    c.select(*this);
    if (c.copy == Copy::CtrlC) PressKey('C', false, true);
    if (c.copy == Copy::CtrlInsert) PressKey(VK_INSERT, false, true);
    EXPECT_EQ(ClipboardText(), c.copied);
  }
}

// The context menu, chosen by its items' mnemonics as a keyboard user does:
// "Select All", then "Copy". The keys wait in the queue for the menu's loop;
// Escape closes the menu should an item not be there to choose.
TEST_F(EchoViewTest, TheContextMenuSelectsAllAndCopies) {
  view_->AppendLines("alpha beta\ngamma delta");
  ClearClipboard();
  const auto choose = [&](wchar_t mnemonic) {
    ::PostMessageW(Box(), WM_CHAR, mnemonic, 1);
    ::PostMessageW(Box(), WM_KEYDOWN, VK_ESCAPE, 1);
    ::SendMessageW(Box(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Box()), -1);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  };
  choose(L'c');  // Copy, greyed while nothing is selected
  EXPECT_EQ(ClipboardText(), L"<nothing>");
  choose(L'a');
  EXPECT_EQ(view_->Model().SelectedText(), "alpha beta\ngamma delta");
  choose(L'c');
  EXPECT_EQ(ClipboardText(), L"alpha beta\r\ngamma delta");
}

// The display text is what is copied: a null byte as its symbol, a byte that
// is not UTF-8 as its Latin-1 character.
TEST_F(EchoViewTest, CopiesOddBytesAsShown) {
  view_->AppendLines(std::string("a\0b\nM\xfcller", 10));
  ClearClipboard();
  PressKey('A', false, true);
  PressKey('C', false, true);
  EXPECT_EQ(ClipboardText(), L"a\u2400b\r\nM\u00fcller");
}

// WM_GETTEXT is what is in view: the newest lines while the view follows
// them; the user's place, through a resize too, once scrolled away; the
// newest again when lines are appended.
TEST_F(EchoViewTest, FollowsTheNewestLineAndGivesTheTextInView) {
  std::string lines;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) lines += '\n';
    lines += "line ";
    lines += std::to_string(i);
  }
  view_->AppendLines(lines);
  EXPECT_EQ(WindowText(), Lines(20 - kRows, 19));
  EXPECT_EQ(::SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0),
            static_cast<LRESULT>(Lines(20 - kRows, 19).size()));
  // Cut to the buffer's size, null included.
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(::SendMessageW(Box(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_EQ(std::wstring(small), L"lin");

  // A resize while following keeps the newest line at the bottom.
  SizeForRows(3);
  EXPECT_EQ(WindowText(), Lines(17, 19));
  SizeForRows(kRows);
  EXPECT_EQ(WindowText(), Lines(15, 19));

  // One notch of the wheel up scrolls as many rows as the system says.
  UINT notch = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &notch, 0);
  ASSERT_LT(notch, 15u);
  ::SendMessageW(Box(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(0, 0));
  const int top = 15 - static_cast<int>(notch);
  EXPECT_EQ(WindowText(), Lines(top, top + kRows - 1));
  EXPECT_FALSE(view_->Model().FollowsNewest());
  SizeForRows(7);
  EXPECT_EQ(WindowText(), Lines(top, top + 6));
  SizeForRows(kRows);
  EXPECT_EQ(WindowText(), Lines(top, top + kRows - 1));
  // The keys scroll too: a row up, a page down (which stops at the end),
  // to the start.
  PressKey(VK_UP);
  EXPECT_EQ(WindowText(), Lines(top - 1, top + kRows - 2));
  PressKey(VK_NEXT);
  EXPECT_EQ(WindowText(), Lines(15, 19));
  PressKey(VK_HOME, false, true);
  EXPECT_EQ(WindowText(), Lines(0, kRows - 1));

  view_->AppendLines("line 20");
  EXPECT_EQ(WindowText(), Lines(21 - kRows, 20));
  EXPECT_TRUE(view_->Model().FollowsNewest());
}

// What shows on the screen, pixel by pixel.
std::vector<COLORREF> Pixels(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  const HDC dc = ::GetDC(hwnd);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y) {
    for (int x = 0; x < r.right; ++x) pixels.push_back(::GetPixel(dc, x, y));
  }
  ::ReleaseDC(hwnd, dc);
  return pixels;
}

// The text is painted in the parent's colours, and the selection in the
// system's highlight while the box has the focus, as in an edit control.
TEST_F(EchoViewTest, PaintsTheTextAndTheSelection) {
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  auto count = [](const std::vector<COLORREF>& pixels, COLORREF colour) {
    return std::count(pixels.begin(), pixels.end(), colour);
  };
  ::UpdateWindow(Box());
  const std::vector<COLORREF> empty = Pixels(Box());
  view_->AppendLines("alpha beta");
  const std::vector<COLORREF> text = Pixels(Box());
  EXPECT_NE(text, empty);
  EXPECT_EQ(count(text, highlight), count(empty, highlight));

  PressKey('A', false, true);
  ::UpdateWindow(Box());
  // At least the selected text's box: its width by a row.
  EXPECT_GE(count(Pixels(Box()), highlight) - count(empty, highlight),
            (Width(L"alpha beta") * rowHeight_) / 2);

  ::SetFocus(nullptr);
  ::UpdateWindow(Box());
  EXPECT_EQ(count(Pixels(Box()), highlight), count(empty, highlight));
}

}  // namespace
}  // namespace t310
