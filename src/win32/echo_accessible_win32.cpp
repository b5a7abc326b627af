/*
 * Answers a screen reader's requests about the text box with a hand-written IAccessible, and
 * raises the events that tell it to ask again. OnGetObject creates the object at the first request
 * for the client area and keeps it for later ones. The object holds only pointers to the view and
 * to live_ and reads them when a client asks, so Appended sets live_ before it raises its events.
 * A client may keep its reference longer than the view exists: the destructor disconnects the
 * object, and the methods that need the view then return RPC_E_DISCONNECTED.
 */
#include "echo_accessible_win32.h"

#include <oleacc.h>

#include <algorithm>
#include <string>

#include "echo_view_win32.h"

#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif
#ifndef EVENT_OBJECT_TEXTSELECTIONCHANGED
#define EVENT_OBJECT_TEXTSELECTIONCHANGED 0x8014
#endif

namespace t310::win32 {

// CHILDID_SELF is 0, so simple children count from 1. The events and the object's methods must use
// the same id, or a client would ask about a child that is refused.
constexpr LONG kLiveChild = 1;

// The IAccessible of the box and its live region (child 1). Everything not
// the box's own (its parent, navigation) is the standard object's.
class EchoAccessibleObject final : public IAccessible {
 public:
  // When the standard object cannot be made, standard_ stays null; the methods that pass calls on
  // to it then answer S_FALSE.
  EchoAccessibleObject(EchoView* view, const std::wstring* live) : view_(view), live_(live) {
    ::CreateStdAccessibleObject(view->Handle(), OBJID_CLIENT, __uuidof(IAccessible),
                                reinterpret_cast<void**>(&standard_));
  }

  // Can run twice, from ~EchoAccessibility and again from the last Release, so standard_ is
  // cleared once released.
  void Disconnect() {
    view_ = nullptr;
    live_ = nullptr;
    if (standard_ != nullptr) {
      standard_->Release();
      standard_ = nullptr;
    }
  }

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IDispatch is granted because IAccessible derives from it, though its methods below offer
    // nothing.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object, members and all, may be gone by the return.
    const LONG left = ::InterlockedDecrement(&references_);
    if (left == 0) {
      Disconnect();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: not offered; clients use the vtable.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    // The out value is cleared before this, so a client never reads a stale pointer after a
    // failure.
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    return standard_ != nullptr ? standard_->get_accParent(parent) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return view_ == nullptr ? RPC_E_DISCONNECTED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    // The live region is a simple element, reached by its id.
    if (child != nullptr) *child = nullptr;
    // S_FALSE with a null child tells the client to go on calling this object with the child's id.
    return view_ == nullptr ? RPC_E_DISCONNECTED : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    // The appended text is the live region's name, not its value. The box is the other way round:
    // it has a value and answers S_FALSE for its name.
    if (IsLive(child)) return Text(*live_, name);
    return IsSelf(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    // The whole echo is built anew for each request, so the cost grows with the text.
    if (IsSelf(child)) return Text(view_->WholeText(), value);
    return IsLive(child) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (text != nullptr) *text = nullptr;
    return Known(child, S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    ::VariantInit(role);
    // S_OK from Known also means that view_ is not null, which the code after such a check relies
    // on.
    const HRESULT known = Known(child, S_OK);
    if (known != S_OK) return known;
    role->vt = VT_I4;
    role->lVal = IsLive(child) ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_TEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    ::VariantInit(state);
    const HRESULT known = Known(child, S_OK);
    if (known != S_OK) return known;
    // The live region is read-only and no more; the focus and visibility bits are the box's alone.
    LONG bits = STATE_SYSTEM_READONLY;
    if (IsSelf(child)) {
      bits |= STATE_SYSTEM_FOCUSABLE;
      if (::GetFocus() == view_->Handle()) bits |= STATE_SYSTEM_FOCUSED;
      if (!::IsWindowVisible(view_->Handle())) bits |= STATE_SYSTEM_INVISIBLE;
    }
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (help != nullptr) *help = nullptr;
    return Known(child, S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (shortcut != nullptr) *shortcut = nullptr;
    return Known(child, S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    ::VariantInit(focus);
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    // S_FALSE with an empty VARIANT means that the focus is in neither the box nor its child.
    if (::GetFocus() != view_->Handle()) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    ::VariantInit(selection);
    // This asks for selected children, of which there are none; a change of the text selection is
    // told by an event instead.
    return view_ == nullptr ? RPC_E_DISCONNECTED : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action != nullptr) *action = nullptr;
    return Known(child, S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    const HRESULT known = Known(child, S_OK);
    if (known != S_OK) return known;
    // Other selection flags, and any flags for the live region, are accepted without effect.
    if ((flags & SELFLAG_TAKEFOCUS) != 0 && IsSelf(child)) ::SetFocus(view_->Handle());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
      return E_POINTER;
    }
    // The live region has no place of its own on the screen, so both ids get the box's rectangle.
    const HRESULT known = Known(child, S_OK);
    if (known != S_OK) return known;
    RECT r;
    ::GetWindowRect(view_->Handle(), &r);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    ::VariantInit(end);
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    // With a single child, the first and the last are the same.
    if (IsSelf(start) && (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD)) {
      end->vt = VT_I4;
      end->lVal = kLiveChild;
      return S_OK;
    }
    if (IsLive(start)) return S_FALSE;
    // Moves from the box to its neighbours need the standard object's knowledge of the other
    // windows.
    return standard_ != nullptr ? standard_->accNavigate(direction, start, end) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    if (child == nullptr) return E_POINTER;
    ::VariantInit(child);
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    RECT r;
    ::GetWindowRect(view_->Handle(), &r);
    // The right and bottom edges are outside: a box from 10 to 110 is hit at 109 but not at 110.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  static bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }
  static bool IsLive(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == kLiveChild; }
  // The check shared by the methods that take a child id: a disconnected object fails first, then
  // an unknown id; otherwise the caller's own answer, ok, is returned.
  HRESULT Known(const VARIANT& child, HRESULT ok) const {
    if (view_ == nullptr) return RPC_E_DISCONNECTED;
    return IsSelf(child) || IsLive(child) ? ok : E_INVALIDARG;
  }
  // The caller frees the string. Empty text gives an empty BSTR rather than null, so null means
  // only that memory ran out.
  static HRESULT Text(const std::wstring& text, BSTR* out) {
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // The first reference belongs to the EchoAccessibility that creates the object.
  LONG references_ = 1;
  EchoView* view_;
  // Points at EchoAccessibility's live_, so a new text is seen without telling the object.
  const std::wstring* live_;
  IAccessible* standard_ = nullptr;
};

EchoAccessibility::EchoAccessibility(EchoView& view) : view_(view) {}

EchoAccessibility::~EchoAccessibility() {
  if (object_ != nullptr) {
    // Disconnecting comes first, since Release may delete the object.
    object_->Disconnect();
    object_->Release();
  }
}

LRESULT EchoAccessibility::OnGetObject(WPARAM wParam, LPARAM lParam) {
  // Object ids are 32-bit values, hence the cast. Other ids, such as the caret's, get Windows'
  // standard answer.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) {
    return ::DefWindowProcW(view_.Handle(), WM_GETOBJECT, wParam, lParam);
  }
  if (object_ == nullptr) object_ = new EchoAccessibleObject(&view_, &live_);
  return ::LresultFromObject(__uuidof(IAccessible), wParam, object_);
}

void EchoAccessibility::Appended(const std::string& shownLines) {
  // The last lines only: a batch of thousands is not read out.
  std::size_t start = shownLines.size();
  int breaks = 0;
  while (start > 0) {
    if (shownLines[start - 1] == '\n' && ++breaks == kLiveLines) break;
    --start;
  }
  live_ = EchoView::WideText(std::string_view(shownLines).substr(start));
  // The value event is for the box, the other two are for the child whose name has just been
  // replaced.
  const HWND hwnd = view_.Handle();
  ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, kLiveChild);
  ::NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, hwnd, OBJID_CLIENT, kLiveChild);
}

void EchoAccessibility::SelectionChanged() {
  ::NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, view_.Handle(), OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace t310::win32
