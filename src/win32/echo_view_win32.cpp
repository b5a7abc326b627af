/*
 * Runs a read-only text box of its own window class. model_ keeps the lines, their wrapping, the
 * selection and the scroll place; this code gives it text widths, the view's size and the user's
 * input, and paints the rows it returns. After a change to the model, CaretMoved or Changed must
 * run, as they ask for the repaint and move the system caret. Measuring and painting share one
 * font context and one cache of widths, so that text is drawn as it was wrapped. A copied text
 * stays in this object's memory until the clipboard asks for it.
 */
#include "echo_view_win32.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "echo_accessible_win32.h"
#include "form_layout.h"
#include "screen_text.h"
#include "wide_text_win32.h"

namespace t310::win32 {
namespace {

constexpr wchar_t kViewClass[] = L"T310EchoView";
// Repeats a drag past the top or bottom edge, which scrolls a row each time.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragRepeatMs = 50;
// The ids start at 1 because TrackPopupMenu returns 0 when nothing was chosen.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;
// The menu's items as the read-only edit control's menu words them.
constexpr wchar_t kCopyItem[] = L"&Copy";
constexpr wchar_t kSelectAllItem[] = L"Select &All";

void RegisterViewClass(HINSTANCE instance, WNDPROC proc) {
  // Set only on success, so a failed registration is tried again with the next view. The class has
  // no CS_DBLCLKS style: quick presses all come as WM_LBUTTONDOWN, and OnButtonDown counts them.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = kViewClass;
  registered = ::RegisterClassExW(&wc) != 0;
}

// Display text is valid UTF-8 by construction: each code point in turn.
template <class Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = b;
    std::size_t n = 1;
    // The lead byte gives the length and the top bits, each later byte six more. For the bytes C3
    // A9, C3 & 1F is 3, and 3 << 6 with A9 & 3F (29) gives E9.
    if (b >= 0xF0) {
      c = b & 0x07;
      n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    }
    // The second bound keeps a sequence cut off at the end from being read past the text.
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    visit(c);
    i += n;
  }
}

// How many UTF-16 code units the UTF-8 text takes.
std::size_t WideLength(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // Continuation bytes add nothing, and a four-byte character takes a surrogate pair. A
    // one-byte, a two-byte and a four-byte character, 7 bytes in all, give 1 + 1 + 2 = 4 units.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  // In a window message the exception ends in WindowProc; other callers must expect it.
  if (!WideFromUtf8(utf8, &wide)) throw std::invalid_argument("echo text is not UTF-8");
  return wide;
}

// Lines separated by "\r\n", as Windows' text boxes give them.
std::wstring WideLines(std::string_view text) {
  std::wstring wide = Wide(text);
  std::wstring lines;
  // Room for one break in 32 characters; a text with more of them only makes the string grow.
  lines.reserve(wide.size() + wide.size() / 32 + 1);
  for (const wchar_t c : wide) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

bool KeyDown(int key) {
  // The high bit, which makes the value negative, means pressed, as of the message being handled
  // rather than at this instant.
  return ::GetKeyState(key) < 0;
}

}  // namespace

EchoView::EchoView(HWND parent) : accessibility_(std::make_unique<EchoAccessibility>(*this)) {
  // A width of -1 means not measured yet, as 0 is a possible width. This is done before the window
  // is created, because CreateWindowExW already sends it messages.
  widths_.fill(-1);
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterViewClass(instance, &EchoView::WindowProc);
  hwnd_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                            0, 0, 1, 1, parent, nullptr, instance, this);
  if (hwnd_ == nullptr) throw std::runtime_error("The window cannot be created.");
  measureDc_ = ::CreateCompatibleDC(nullptr);
  // The destructor does not run when a constructor throws, so the window is destroyed here; it
  // would otherwise keep a pointer to a dead object.
  if (measureDc_ == nullptr) {
    ::DestroyWindow(hwnd_);
    throw std::runtime_error("The window cannot be created.");
  }
}

EchoView::~EchoView() {
  // The window goes first, while the object can still answer its messages: WM_RENDERALLFORMATS may
  // yet hand clipboardText_ to the clipboard. hwnd_ is already null if the window was destroyed
  // along with its parent.
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  FreeClipboardText();
  FreeBuffer();
  if (measureDc_ != nullptr) {
    // The context's own font goes back in, so that the caller's font is not left selected.
    if (measureDcFont_ != nullptr) ::SelectObject(measureDc_, measureDcFont_);
    ::DeleteDC(measureDc_);
  }
}

void EchoView::SetFont(HFONT font, int dpi) {
  // The font stays the caller's: it is not deleted here and must last while the view uses it.
  font_ = font;
  dpi_ = dpi > 0 ? dpi : 96;
  // The text box's margins as the edit control leaves them for Tahoma
  // 11 px: 1 pixel of its own inside the edge, then 3 at 96 dpi.
  margin_ = 1 + ScaledPixels(3, dpi_);
  ApplyMetrics();
}

void EchoView::ApplyMetrics() {
  // The cached widths belong to the former font. They must go before the model gets its new
  // metrics, since it measures through MeasureText.
  widths_.fill(-1);
  const HGDIOBJ previous =
      ::SelectObject(measureDc_, font_ != nullptr ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
  // Only the first selection returns the context's original font; later ones return the font set
  // before, which must not replace it.
  if (measureDcFont_ == nullptr) measureDcFont_ = previous;
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(measureDc_, &metrics);
  // At least 1, as TextArea divides by it.
  rowHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
  model_.SetMetrics([this](std::string_view text) { return MeasureText(text); }, rowHeight_);
  FitViewToClient();
}

RECT EchoView::TextArea() const {
  RECT client{};
  if (hwnd_ != nullptr) ::GetClientRect(hwnd_, &client);
  // Whole rows only, as the edit control shows them.
  const int rows = std::max(1, static_cast<int>(client.bottom - 2) / rowHeight_);
  RECT area{margin_, 1, std::max(margin_ + 1, static_cast<int>(client.right) - margin_),
            1 + rows * rowHeight_};
  return area;
}

void EchoView::FitViewToClient() {
  const RECT area = TextArea();
  // The model gets the text area's size, without margins; its coordinates start at that area's top
  // left.
  model_.SetViewSize(area.right - area.left, area.bottom - area.top);
  Changed();
}

void EchoView::Changed() {
  // The model can change while there is no window, before its creation or after its destruction.
  if (hwnd_ == nullptr) return;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  // The system caret follows: where screen readers and magnifiers look.
  if (!caretCreated_) return;
  const RECT caret = CaretRect();
  const bool shown = caret.right > caret.left;
  // Moved before it is shown, so it does not flash at its old place.
  if (shown) ::SetCaretPos(caret.left, caret.top);
  // Windows counts hides: two calls to HideCaret need two to ShowCaret. Calling them only when
  // caretShown_ changes keeps them in pairs.
  if (shown && !caretShown_) ::ShowCaret(hwnd_);
  if (!shown && caretShown_) ::HideCaret(hwnd_);
  caretShown_ = shown;
}

RECT EchoView::CaretRect() const {
  const std::optional<EchoModel::CaretPlace> place = model_.CaretInView();
  // An empty rectangle means that no caret is to be shown: there is no window, the focus is
  // elsewhere or the place is scrolled out of view.
  if (hwnd_ == nullptr || ::GetFocus() != hwnd_ || !place) return RECT{};
  const RECT area = TextArea();
  UINT width = 1;
  ::SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
  const int left = area.left + place->x;
  const int top = area.top + place->top;
  // A width of at least 1 keeps a visible caret from looking like the empty rectangle.
  return RECT{left, top, left + std::max<int>(1, static_cast<int>(width)), top + rowHeight_};
}

void EchoView::CaretMoved() {
  Changed();
  const EchoPosition anchor = model_.Anchor();
  const EchoPosition focus = model_.Focus();
  if (anchor == toldAnchor_ && focus == toldFocus_) return;
  // A caret that merely moves, with nothing selected before or after, raises no event. Dropping a
  // selection does, because the places last told still differ; so they must be compared before
  // they are overwritten.
  if (anchor != focus || toldAnchor_ != toldFocus_) accessibility_->SelectionChanged();
  toldAnchor_ = anchor;
  toldFocus_ = focus;
}

void EchoView::AppendLines(std::string_view lines) {
  model_.AppendLines(lines);
  // The lines appended, as far as kept: for the live region.
  const std::size_t added =
      static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1;
  const std::size_t count = model_.LineCount();
  const std::size_t live = std::min<std::size_t>(
      {added, count, static_cast<std::size_t>(EchoAccessibility::kLiveLines)});
  accessibility_->Appended(model_.TextBetween({count - live, 0}, model_.End()));
  CaretMoved();
  // Paints at once, so lines show even if the caller does not return to its message loop for a
  // while.
  if (hwnd_ != nullptr) ::UpdateWindow(hwnd_);
}

void EchoView::ScrollToEnd() {
  model_.ScrollToEnd();
  CaretMoved();
}

std::wstring EchoView::WholeText() const {
  return WideLines(model_.Text());
}

std::wstring EchoView::WideText(std::string_view shown) {
  return WideLines(shown);
}

int EchoView::CharWidth(HDC dc, wchar_t c) {
  // -1 tells the caller that this character has no cached width and the text must be measured as a
  // whole.
  if (c >= kCachedChars) return -1;
  int* slot = &widths_[c];
  if (*slot < 0) {
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, &c, 1, &extent);
    *slot = static_cast<int>(extent.cx);
  }
  return *slot;
}

int EchoView::MeasureText(std::string_view text) {
  int width = 0;
  bool cached = true;
  ForEachCodePoint(text, [&](char32_t c) {
    // The visit cannot be broken off, so the rest is passed over once one character has no cached
    // width.
    if (!cached) return;
    // Code points above FFFF are sorted out before the cast, which would cut them down to some
    // other character.
    const int w = c <= 0xFFFF ? CharWidth(measureDc_, static_cast<wchar_t>(c)) : -1;
    if (w < 0) {
      cached = false;
    } else {
      width += w;
    }
  });
  // Widths of 6, 7 and 6 give 19, without a call to GDI once they are cached.
  if (cached) return width;
  // Characters that may combine or be shaped: the text as one piece.
  const std::wstring wide = Wide(text);
  SIZE extent{};
  ::GetTextExtentPoint32W(measureDc_, wide.data(), static_cast<int>(wide.size()), &extent);
  return static_cast<int>(extent.cx);
}

// Paints one row in up to three pieces. Selection offsets are bytes of UTF-8 while GDI takes
// UTF-16 units, so both are worked out; advances_ has one entry for each unit of scratch_, and the
// same offset serves for both.
void EchoView::PaintRow(HDC dc, const EchoRow& row, int x, int y, int bottom, COLORREF text,
                        COLORREF background, bool showSelection) {
  scratch_ = Wide(row.text);
  // Each character at the advance the wrapping measured, where the cache
  // has them all; else as GDI lays the text out, which is what was measured.
  advances_.clear();
  bool cached = true;
  for (const wchar_t c : scratch_) {
    const int w = CharWidth(measureDc_, c);
    if (w < 0) {
      cached = false;
      break;
    }
    advances_.push_back(w);
  }
  // With showSelection false the range is empty, and the row is painted as one plain piece.
  const std::size_t selStart = showSelection ? row.selectionStart : 0;
  const std::size_t selEnd = showSelection ? row.selectionEnd : 0;
  struct Piece {
    std::size_t from, to;  // bytes of row.text
    bool selected;
  };
  // A row with a selection in it is painted in up to three pieces.
  std::vector<Piece> pieces;
  if (selEnd > selStart) {
    // For a row of six letters with 2 to 4 selected, the pieces are 0-2, 2-4 and 4-6. A selection
    // that begins or ends with the row leaves an empty piece, skipped below.
    pieces = {{0, selStart, false}, {selStart, selEnd, true}, {selEnd, row.text.size(), false}};
  } else {
    pieces = {{0, row.text.size(), false}};
  }
  for (const Piece& piece : pieces) {
    if (piece.to <= piece.from) continue;
    const std::size_t wideFrom = WideLength(std::string_view(row.text).substr(0, piece.from));
    const std::size_t wideTo = WideLength(std::string_view(row.text).substr(0, piece.to));
    // Both edges are measured from the row's start, so one piece ends exactly where the next
    // begins.
    const int left = x + MeasureText(std::string_view(row.text).substr(0, piece.from));
    const int right = x + MeasureText(std::string_view(row.text).substr(0, piece.to));
    ::SetTextColor(dc, piece.selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    ::SetBkColor(dc, piece.selected ? ::GetSysColor(COLOR_HIGHLIGHT) : background);
    // Cut at the text area's bottom, so that a row only partly in view does not run into the
    // margin.
    const RECT box{left, y, right, std::min(bottom, y + rowHeight_)};
    ::ExtTextOutW(dc, left, y, ETO_OPAQUE | ETO_CLIPPED, &box, scratch_.data() + wideFrom,
                  static_cast<UINT>(wideTo - wideFrom),
                  cached ? advances_.data() + wideFrom : nullptr);
  }
  if (showSelection && row.breakSelected) {
    // The line break, selected, as a space's width past the row's end.
    const int left = x + MeasureText(row.text);
    const RECT box{left, y, left + std::max(1, MeasureText(" ")), std::min(bottom, y + rowHeight_)};
    ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    ::ExtTextOutW(dc, left, y, ETO_OPAQUE, &box, nullptr, 0, nullptr);
  }
}

void EchoView::Paint(HDC target, const RECT& client) {
  const int width = std::max(1, static_cast<int>(client.right));
  const int height = std::max(1, static_cast<int>(client.bottom));
  // Painted off screen, then copied: no flicker while a run appends. The
  // bitmap is kept from paint to paint (making one costs more than the
  // painting).
  if (buffer_.dc == nullptr || buffer_.width != width || buffer_.height != height) {
    FreeBuffer();
    buffer_.dc = ::CreateCompatibleDC(target);
    // Made to match target: a new memory context holds a monochrome bitmap, and one made to match
    // that would have no colours.
    buffer_.bitmap = ::CreateCompatibleBitmap(target, width, height);
    if (buffer_.dc == nullptr || buffer_.bitmap == nullptr) {
      FreeBuffer();
      // FreeBuffer has cleared the half-made buffer, so the next paint tries again from the start.
      throw std::bad_alloc();
    }
    // Kept because a bitmap cannot be deleted while it is selected in a context.
    buffer_.previousBitmap = ::SelectObject(buffer_.dc, buffer_.bitmap);
    buffer_.width = width;
    buffer_.height = height;
  }
  const HDC dc = buffer_.dc;
  // Put back at the end: the context lives on to the next paint, by which time the caller may have
  // replaced and deleted its font.
  const HGDIOBJ previousFont = ::SelectObject(dc, font_ != nullptr ? font_ : measureDcFont_);

  // The colours a read-only edit control asks its parent for.
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
  // The parent may set the text and background colours in dc as it answers, so they are read back
  // only after this call.
  auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(::GetParent(hwnd_), WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(hwnd_)));
  if (brush == nullptr) brush = ::GetSysColorBrush(COLOR_WINDOW);
  const COLORREF text = ::GetTextColor(dc);
  const COLORREF background = ::GetBkColor(dc);
  ::FillRect(dc, &client, brush);

  const RECT area = TextArea();
  const bool focused = ::GetFocus() == hwnd_;
  ::SetBkMode(dc, OPAQUE);
  // The rows' tops are relative to the text area, hence the offset.
  for (const EchoRow& row : model_.VisibleRows()) {
    PaintRow(dc, row, area.left, area.top + row.top, area.bottom, text, background, focused);
  }
  // The pieces may have left the highlight colours in dc, so the plain ones are set again before
  // the frame is drawn.
  if (focused) {
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, background);
    ::DrawFocusRect(dc, &client);
  }
  ::BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, previousFont);
}

void EchoView::FreeBuffer() {
  // Each handle is tested by itself, as Paint also calls this with only one of the two made.
  if (buffer_.dc != nullptr) {
    if (buffer_.previousBitmap != nullptr) ::SelectObject(buffer_.dc, buffer_.previousBitmap);
    ::DeleteDC(buffer_.dc);
  }
  if (buffer_.bitmap != nullptr) ::DeleteObject(buffer_.bitmap);
  buffer_ = Buffer{};
}

// Returns false when nothing is selected, the selection is over the limit, or memory or the
// clipboard cannot be had; what the clipboard held is left alone in each case up to
// EmptyClipboard.
bool EchoView::CopySelection() {
  if (!model_.HasSelection()) return false;
  const std::uint64_t size = model_.SelectedSize();
  if (size > copyLimit_) {
    if (tooLargeToCopy_) tooLargeToCopy_(CopyTooLargeText(size, copyLimit_));
    return false;
  }
  // Written line by line straight into the clipboard's memory: its UTF-16
  // code units, a CR before each LF and the closing null.
  const EchoPosition from = std::min(model_.Anchor(), model_.Focus());
  const EchoPosition to = std::max(model_.Anchor(), model_.Focus());
  // Two lines of two letters, selected whole, need 4 letters, LF, CR and the null: 7 units.
  const std::uint64_t units =
      model_.Utf16Offset(to) - model_.Utf16Offset(from) + (to.line - from.line) + 1;
  // The clipboard takes only movable memory, hence a handle that is locked for writing.
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
  if (memory == nullptr) return false;
  auto* copy = static_cast<wchar_t*>(::GlobalLock(memory));
  if (copy == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  std::uint64_t at = 0;
  const auto put = [&](std::string_view shown) {
    // Plain ASCII is widened unit by unit, which spares a conversion call for each line.
    if (IsPrintableAscii(shown)) {
      for (const char c : shown) copy[at++] = static_cast<wchar_t>(c);
    } else if (!shown.empty()) {
      // The room given leaves out the last unit, which is kept for the closing null.
      at += static_cast<std::uint64_t>(
          ::MultiByteToWideChar(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()), copy + at,
                                static_cast<int>(units - 1 - at)));
    }
  };
  std::string shown;
  for (std::size_t line = from.line; line <= to.line; ++line) {
    if (line > from.line) {
      copy[at++] = L'\r';
      copy[at++] = L'\n';
    }
    // Only the first and last lines can be cut by the selection. When both are the same line, this
    // one pass runs from from to to.
    if (line == from.line || line == to.line) {
      const EchoPosition end =
          line == to.line ? to : EchoPosition{line, model_.DisplayText(line).size()};
      put(model_.TextBetween(line == from.line ? from : EchoPosition{line, 0}, end));
      continue;
    }
    const std::string_view bytes = model_.LineBytes(line);
    if (IsPrintableAscii(bytes)) {
      // Printable ASCII is shown as it is stored, so the line's own bytes serve without building a
      // string.
      put(bytes);
    } else {
      shown.clear();
      AppendShownLine(bytes, shown);
      put(shown);
    }
  }
  copy[at] = L'\0';
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(hwnd_)) {
    ::GlobalFree(memory);
    return false;
  }
  // Offered now, handed over when a program pastes it (delayed rendering):
  // a large text need not go through the clipboard until then.
  ::EmptyClipboard();
  // SetClipboardData returns null for a delayed offer even when it works, so the result alone
  // proves nothing; that this window now owns the clipboard is checked as well.
  const bool placed =
      ::SetClipboardData(CF_UNICODETEXT, nullptr) == nullptr && ::GetClipboardOwner() == hwnd_;
  ::CloseClipboard();
  if (!placed) {
    ::GlobalFree(memory);
    return false;
  }
  FreeClipboardText();
  // Stored only now: if this window already owned the clipboard, EmptyClipboard sent it
  // WM_DESTROYCLIPBOARD, whose handler frees clipboardText_ and would have freed the new text.
  clipboardText_ = memory;
  return true;
}

void EchoView::FreeClipboardText() {
  if (clipboardText_ != nullptr) ::GlobalFree(clipboardText_);
  clipboardText_ = nullptr;
}

void EchoView::RenderClipboardText() {
  // Once placed, the clipboard owns the memory.
  if (clipboardText_ != nullptr && ::SetClipboardData(CF_UNICODETEXT, clipboardText_) != nullptr) {
    clipboardText_ = nullptr;
  }
}

POINT EchoView::TextPoint(LPARAM lParam) const {
  const RECT area = TextArea();
  // The casts to short keep the sign, since a captured mouse can be left of or above the window:
  // FFFB is -5, and with the area's top at 1 the result is -6.
  return POINT{static_cast<short>(LOWORD(lParam)) - area.left,
               static_cast<short>(HIWORD(lParam)) - area.top};
}

// True means the key was used and the caller runs CaretMoved; false leaves it to Windows' default
// handling.
bool EchoView::OnKey(WPARAM key) {
  const bool shift = KeyDown(VK_SHIFT);
  const bool ctrl = KeyDown(VK_CONTROL);
  if (ctrl && !shift && key == 'A') {
    model_.SelectAll();
    return true;
  }
  if (ctrl && !shift && (key == 'C' || key == VK_INSERT)) {
    // The key counts as used even when there was nothing to copy.
    CopySelection();
    return true;
  }
  static constexpr struct {
    WPARAM key;
    EchoKey echoKey;
  } kKeys[] = {
      {VK_LEFT, EchoKey::Left}, {VK_RIGHT, EchoKey::Right},  {VK_UP, EchoKey::Up},
      {VK_DOWN, EchoKey::Down}, {VK_PRIOR, EchoKey::PageUp}, {VK_NEXT, EchoKey::PageDown},
      {VK_HOME, EchoKey::Home}, {VK_END, EchoKey::End},
  };
  for (const auto& k : kKeys) {
    if (k.key == key) return model_.Key(k.echoKey, shift, ctrl);
  }
  return false;
}

void EchoView::OnButtonDown(LPARAM lParam, bool shift) {
  // Taking the focus comes first, so WM_SETFOCUS has created the caret by the time the press moves
  // it.
  if (::GetFocus() != hwnd_) ::SetFocus(hwnd_);
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  // Presses in quick succession at about one place: a double, then a triple
  // click; a fourth starts again.
  const LONG time = ::GetMessageTime();
  // Half of Windows' double-click rectangle to each side of the last press.
  const bool nearby = std::abs(at.x - lastClick_.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.y - lastClick_.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  const bool soon = static_cast<DWORD>(time - lastClickTime_) <= ::GetDoubleClickTime();
  // Quick presses count 1, 2, 3 and then 1 again. A press with Shift always counts as 1, and so
  // does the first one, when there is no earlier press to compare.
  clicks_ = clicks_ > 0 && clicks_ < 3 && nearby && soon && !shift ? clicks_ + 1 : 1;
  lastClickTime_ = time;
  lastClick_ = at;
  const POINT p = TextPoint(lParam);
  dragPoint_ = p;
  // The capture taken next brings moves and the release here even when the mouse has left the
  // window.
  model_.Press(p.x, p.y, clicks_, shift);
  ::SetCapture(hwnd_);
}

void EchoView::OnWheel(int delta) {
  UINT lines = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int rowsPerNotch = lines == WHEEL_PAGESCROLL ? model_.PageRows() : static_cast<int>(lines);
  if (rowsPerNotch <= 0) return;  // the user turned wheel scrolling off
  // Fine wheels send parts of a notch, so the rest is carried over. At 3 rows a notch, a delta of
  // 30 gives 90 / 120 = 0 rows; a second one makes 60, thus 180 / 120 = 1 row, which uses up 40
  // and leaves 20.
  wheelRest_ += delta;
  const int rows = wheelRest_ * rowsPerNotch / WHEEL_DELTA;
  if (rows == 0) return;
  wheelRest_ -= rows * WHEEL_DELTA / rowsPerNotch;
  // A positive delta is the wheel turned away from the user, which moves the view up.
  model_.ScrollRows(-rows);
}

void EchoView::ShowContextMenu(LPARAM lParam) {
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (lParam == -1) {  // from the keyboard: at the text's top left
    const RECT area = TextArea();
    at = POINT{area.left, area.top};
    ::ClientToScreen(hwnd_, &at);
  }
  const HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_STRING | (model_.HasSelection() ? 0 : MF_GRAYED), kCopyCommand, kCopyItem);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING | (model_.LineCount() > 0 ? 0 : MF_GRAYED), kSelectAllCommand,
                kSelectAllItem);
  // The choice comes back as the result instead of as a WM_COMMAND to the window; 0, for a menu
  // dismissed, matches neither command below.
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
  ::DestroyMenu(menu);
  if (chosen == kCopyCommand) {
    CopySelection();
  } else if (chosen == kSelectAllCommand) {
    model_.SelectAll();
    CaretMoved();
  }
}

LRESULT CALLBACK EchoView::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* view = static_cast<EchoView*>(create->lpCreateParams);
    // Set here because OnMessage uses hwnd_ for messages that come before CreateWindowExW returns.
    view->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  auto* view = reinterpret_cast<EchoView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // No view is stored before WM_NCCREATE or after WM_NCDESTROY.
  if (view == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Nothing may escape into Windows' code; a paint that failed is not
  // asked for again and again.
  try {
    return view->OnMessage(message, wParam, lParam);
  } catch (const std::exception&) {
    if (message == WM_PAINT) ::ValidateRect(hwnd, nullptr);
    return 0;
  }
}

LRESULT EchoView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A copy, as WM_NCDESTROY clears the member while the handle is still needed.
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // The last message: the object may live on without its window, and the null handle keeps the
      // destructor from destroying it again.
      hwnd_ = nullptr;
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      FitViewToClient();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints everything
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = ::BeginPaint(hwnd, &ps);
      RECT client;
      ::GetClientRect(hwnd, &client);
      Paint(dc, client);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(wParam), dpi_);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      const std::wstring text = WholeText();
      // The buffer's size includes the null: for 10, at most 9 characters are copied.
      const std::size_t n = std::min(text.size(), static_cast<std::size_t>(wParam) - 1);
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      text.copy(buffer, n);
      buffer[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      // Adds the CR that WholeText puts at each break, two for three lines, without building the
      // text.
      return static_cast<LRESULT>(model_.Utf16Length() +
                                  (model_.LineCount() > 0 ? model_.LineCount() - 1 : 0));
    case WM_GETOBJECT:
      return accessibility_->OnGetObject(wParam, lParam);
    case WM_SETTEXT:
      return FALSE;  // read-only: the echo is only ever appended to
    case WM_GETDLGCODE:
      // Keeps the arrow keys for the box in a dialog-style loop; Tab still moves on to the next
      // control.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS: {
      UINT width = 1;
      ::SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
      // A thread's windows share one caret, so it exists only while the box has the focus. A new
      // caret is hidden, hence caretShown_ = false, and Changed shows it.
      caretCreated_ =
          ::CreateCaret(hwnd, nullptr, std::max<int>(1, static_cast<int>(width)), rowHeight_) != 0;
      caretShown_ = false;
      Changed();
      return 0;
    }
    case WM_KILLFOCUS:
      if (caretCreated_) ::DestroyCaret();
      // Cleared before Changed, which would otherwise go on to move and hide a caret that is gone.
      caretCreated_ = caretShown_ = false;
      Changed();
      return 0;
    case WM_KEYDOWN:
      if (OnKey(wParam)) {
        CaretMoved();
        return 0;
      }
      break;
    case WM_CHAR:
      return 0;  // nothing to type into
    case WM_LBUTTONDOWN:
      OnButtonDown(lParam, (wParam & MK_SHIFT) != 0);
      CaretMoved();
      return 0;
    case WM_MOUSEMOVE:
      if (model_.Dragging() && (wParam & MK_LBUTTON) != 0) {
        dragPoint_ = TextPoint(lParam);
        model_.DragTo(dragPoint_.x, dragPoint_.y);
        // Past the top or bottom the view goes on scrolling while the mouse
        // stays there.
        const RECT area = TextArea();
        // A mouse held still sends no moves, so the timer repeats the drag. Setting it again under
        // the same id replaces it rather than adding another.
        if (dragPoint_.y < 0 || dragPoint_.y >= area.bottom - area.top) {
          ::SetTimer(hwnd, kDragTimer, kDragRepeatMs, nullptr);
        } else {
          ::KillTimer(hwnd, kDragTimer);
        }
        CaretMoved();
      }
      return 0;
    case WM_TIMER:
      if (wParam == kDragTimer) {
        if (model_.Dragging()) {
          // Uses the last point seen, since a timer message carries no mouse position.
          model_.DragTo(dragPoint_.x, dragPoint_.y);
          CaretMoved();
        } else {
          ::KillTimer(hwnd, kDragTimer);
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      ::KillTimer(hwnd, kDragTimer);
      // The drag ends before the capture is let go: ReleaseCapture sends WM_CAPTURECHANGED, which
      // then finds no drag to end a second time.
      if (model_.Dragging()) model_.Release();
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      ::KillTimer(hwnd, kDragTimer);
      // Another window has taken the mouse, so no button release may come to end the drag.
      if (model_.Dragging()) model_.Release();
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      // Turning the wheel only scrolls, so the repaint and caret place are enough and no selection
      // check is made.
      Changed();
      return 0;
    case WM_CONTEXTMENU:
      ShowContextMenu(lParam);
      return 0;
    case WM_RENDERFORMAT:
      if (wParam == CF_UNICODETEXT) RenderClipboardText();
      return 0;
    case WM_RENDERALLFORMATS:
      // Going away while the clipboard still waits for the text: it gets it
      // now.
      if (::OpenClipboard(hwnd)) {
        // Another program may have taken the clipboard before it was opened here; its contents
        // must not be touched.
        if (::GetClipboardOwner() == hwnd) RenderClipboardText();
        ::CloseClipboard();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      // The clipboard was emptied, so nobody can ask for the offered text any more.
      FreeClipboardText();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace t310::win32
