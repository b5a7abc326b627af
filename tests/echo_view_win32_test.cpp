// The Win32 text box on its own, in a plain parent window, driven by the
// messages a user's mouse and keyboard send: what is selected reaches the
// clipboard, the view follows the newest line only while the user is at the
// end, the system caret stands where the keys put it, and WM_GETTEXT and
// the accessible object give the whole echo. Places and texts are worked
// out from the font's own measurements.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <oleacc.h>

#include "echo_accessible_win32.h"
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

// The shown text is what is copied: a null byte written out, a byte that is
// not UTF-8 as its Latin-1 character.
TEST_F(EchoViewTest, CopiesOddBytesAsShown) {
  view_->AppendLines(std::string("a\0b\nM\xfcller", 10));
  ClearClipboard();
  PressKey('A', false, true);
  PressKey('C', false, true);
  EXPECT_EQ(ClipboardText(), L"a\\0b\r\nM\u00fcller");
  // Whole lines between partial ones, odd and plain, and characters beyond
  // U+FFFF.
  view_->AppendLines("\xF0\x9F\x98\x80x\nplain\n\x9b end");
  view_->Model().Select({0, 1}, {4, 3});
  PressKey('C', false, true);
  EXPECT_EQ(ClipboardText(), L"\\0b\r\nM\u00fcller\r\n\U0001F600x\r\nplain\r\n\\x9");
}

// A selection larger than the copy limit is not copied; the box says why.
TEST_F(EchoViewTest, ASelectionPastTheCopyLimitIsNotCopied) {
  // "alpha beta\ngamma delta" is 22 bytes.
  std::vector<std::string> boxes;
  view_->SetTooLargeToCopy([&](const std::string& text) { boxes.push_back(text); });
  view_->AppendLines("alpha beta\ngamma delta");
  view_->SetCopyLimit(22);
  ClearClipboard();
  PressKey('A', false, true);
  PressKey('C', false, true);
  EXPECT_EQ(ClipboardText(), L"alpha beta\r\ngamma delta");
  EXPECT_TRUE(boxes.empty());
  view_->SetCopyLimit(21);
  ClearClipboard();
  PressKey('C', false, true);
  EXPECT_EQ(ClipboardText(), L"<nothing>");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], CopyTooLargeText(22, 21));
}

// The view follows the newest lines only while the user is at the end: the
// user's place stays, through a resize and appended lines, once scrolled
// away; back at the end it follows again. WM_GETTEXT gives the whole echo.
TEST_F(EchoViewTest, FollowsTheNewestLineOnlyWhileTheUserIsAtTheEnd) {
  const auto inView = [&] { return EchoView::WideText(view_->Model().VisibleText()); };
  std::string lines;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) lines += '\n';
    lines += "line ";
    lines += std::to_string(i);
  }
  view_->AppendLines(lines);
  EXPECT_EQ(inView(), Lines(20 - kRows, 19));

  // A resize while following keeps the newest line at the bottom.
  SizeForRows(3);
  EXPECT_EQ(inView(), Lines(17, 19));
  SizeForRows(kRows);
  EXPECT_EQ(inView(), Lines(15, 19));

  // One notch of the wheel up scrolls as many rows as the system says.
  UINT notch = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &notch, 0);
  ASSERT_LT(notch, 15u);
  ::SendMessageW(Box(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), At(0, 0));
  const int top = 15 - static_cast<int>(notch);
  EXPECT_EQ(inView(), Lines(top, top + kRows - 1));
  EXPECT_FALSE(view_->Model().FollowsNewest());
  SizeForRows(7);
  EXPECT_EQ(inView(), Lines(top, top + 6));
  SizeForRows(kRows);
  EXPECT_EQ(inView(), Lines(top, top + kRows - 1));
  // Ctrl+Up scrolls a row; appended lines leave the place.
  PressKey(VK_UP, false, true);
  EXPECT_EQ(inView(), Lines(top - 1, top + kRows - 2));
  view_->AppendLines("line 20");
  EXPECT_EQ(inView(), Lines(top - 1, top + kRows - 2));
  // The caret, at the end all along, a page down: the end again.
  PressKey(VK_NEXT);
  EXPECT_EQ(inView(), Lines(16, 20));
  EXPECT_TRUE(view_->Model().FollowsNewest());
  PressKey(VK_HOME, false, true);
  EXPECT_EQ(inView(), Lines(0, kRows - 1));
  view_->AppendLines("line 21");
  EXPECT_EQ(inView(), Lines(0, kRows - 1));
  PressKey(VK_END, false, true);
  view_->AppendLines("line 22");
  EXPECT_EQ(inView(), Lines(23 - kRows, 22));

  EXPECT_EQ(WindowText(), Lines(0, 22));
  EXPECT_EQ(::SendMessageW(Box(), WM_GETTEXTLENGTH, 0, 0),
            static_cast<LRESULT>(Lines(0, 22).size()));
  // Cut to the buffer's size, null included.
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(::SendMessageW(Box(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_EQ(std::wstring(small), L"lin");
}

// The system caret stands where the keys and the mouse put it, while the box
// has the focus.
TEST_F(EchoViewTest, TheSystemCaretFollowsTheKeys) {
  view_->AppendLines("alpha beta\ngamma delta");
  const RECT area = view_->TextArea();
  POINT caret{};
  ASSERT_TRUE(::GetCaretPos(&caret));
  EXPECT_EQ(caret.x, area.left + Width(L"gamma delta"));
  EXPECT_EQ(caret.y, area.top + rowHeight_);
  PressKey(VK_LEFT, false, true);
  ::GetCaretPos(&caret);
  EXPECT_EQ(caret.x, area.left + Width(L"gamma "));
  // A row up, as near the same x as "alpha beta" has a boundary.
  PressKey(VK_UP);
  ::GetCaretPos(&caret);
  EXPECT_EQ(caret.y, area.top);
  const EchoPosition up = view_->Model().Caret();
  EXPECT_EQ(up.line, 0u);
  EXPECT_EQ(caret.x, area.left + Width(std::wstring(L"alpha beta").substr(0, up.offset).c_str()));
  EXPECT_LE(std::abs(caret.x - (area.left + Width(L"gamma "))), Width(L"m"));
  Click(At(Width(L"ga"), 1));
  ::GetCaretPos(&caret);
  EXPECT_EQ(caret.x, area.left + Width(L"ga"));
  EXPECT_EQ(caret.y, area.top + rowHeight_);
  ::SetFocus(nullptr);
  const RECT none = view_->CaretRect();
  EXPECT_EQ(none.right, none.left);
}

// What a screen reader gets through the accessible object: the whole echo as
// the value, a live region with the lines appended last, and events.
TEST_F(EchoViewTest, ScreenReadersGetTheWholeEchoAndTheNewLines) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  static std::vector<std::pair<DWORD, LONG>>* events = nullptr;
  std::vector<std::pair<DWORD, LONG>> seen;
  events = &seen;
  const HWINEVENTHOOK hook = ::SetWinEventHook(
      EVENT_OBJECT_NAMECHANGE, 0x8020, nullptr,
      [](HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
        if (events != nullptr && object == OBJID_CLIENT) events->emplace_back(event, child);
      },
      ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  const auto pump = [] {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  };

  std::string lines;
  for (int i = 0; i < 30; ++i) {
    if (i > 0) lines += '\n';
    lines += "line " + std::to_string(i);
  }
  view_->AppendLines(lines);
  pump();
  IAccessible* accessible = nullptr;
  ASSERT_EQ(::AccessibleObjectFromWindow(Box(), OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&accessible)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT live{};
  live.vt = VT_I4;
  live.lVal = 1;
  BSTR text = nullptr;
  ASSERT_EQ(accessible->get_accValue(self, &text), S_OK);
  EXPECT_EQ(std::wstring(text, ::SysStringLen(text)), Lines(0, 29));
  ::SysFreeString(text);
  VARIANT role{};
  ASSERT_EQ(accessible->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  VARIANT state{};
  ASSERT_EQ(accessible->get_accState(self, &state), S_OK);
  EXPECT_EQ(state.lVal & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  LONG children = 0;
  EXPECT_EQ(accessible->get_accChildCount(&children), S_OK);
  EXPECT_EQ(children, 1);
  // The live region: the last lines appended, at most kLiveLines.
  ASSERT_EQ(accessible->get_accName(live, &text), S_OK);
  EXPECT_EQ(std::wstring(text, ::SysStringLen(text)),
            Lines(30 - win32::EchoAccessibility::kLiveLines, 29));
  ::SysFreeString(text);
  ASSERT_EQ(accessible->get_accRole(live, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_STATICTEXT);

  seen.clear();
  view_->AppendLines("line 30\nline 31");
  pump();
  ASSERT_EQ(accessible->get_accName(live, &text), S_OK);
  EXPECT_EQ(std::wstring(text, ::SysStringLen(text)), Lines(30, 31));
  ::SysFreeString(text);
  ASSERT_EQ(accessible->get_accValue(self, &text), S_OK);
  EXPECT_EQ(std::wstring(text, ::SysStringLen(text)), Lines(0, 31));
  ::SysFreeString(text);
  const auto saw = [&](DWORD event, LONG child) {
    return std::find(seen.begin(), seen.end(), std::make_pair(event, child)) != seen.end();
  };
  EXPECT_TRUE(saw(EVENT_OBJECT_VALUECHANGE, CHILDID_SELF));
  EXPECT_TRUE(saw(0x8019 /* EVENT_OBJECT_LIVEREGIONCHANGED */, 1));
  seen.clear();
  PressKey(VK_LEFT, true);
  pump();
  EXPECT_TRUE(saw(0x8014 /* EVENT_OBJECT_TEXTSELECTIONCHANGED */, CHILDID_SELF));

  // Once the box has gone, the object a client still holds says so.
  view_.reset();
  EXPECT_EQ(accessible->get_accValue(self, &text), RPC_E_DISCONNECTED);
  accessible->Release();
  events = nullptr;
  ::UnhookWinEvent(hook);
  ::CoUninitialize();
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
