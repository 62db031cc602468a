#include "ui/win32/win32_dialog_factory.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/win32/text_conversion.h"
#include "ui/handler_errors.h"
#include "ui/services.h"

namespace tarvenholm {

namespace {

constexpr wchar_t kDialogClass[] = L"TarvenholmDialog";
constexpr wchar_t kOwnerClass[] = L"TarvenholmOwner";
// Posted to a window whose dialog is to be activated.
constexpr UINT kActivateMessage = WM_APP + 1;
// Posted to the owner window when a dialog window was destroyed from
// outside: the hook, the owner and the classes go once that destruction has
// ended, if no window is open by then.
constexpr UINT kReleaseMessage = WM_APP + 2;
constexpr int kFirstControlId = 100;
constexpr COLORREF kListColour = RGB(255, 192, 192);
constexpr COLORREF kOutputColour = RGB(255, 255, 192);
// Tahoma 8.25 pt is 11 pixels at 96 DPI.
constexpr int kFontPixels = 11;
// How far a combo box's list drops down, at 96 DPI.
constexpr int kDropDownHeight = 120;

long open_dialog_windows = 0;
// 1 while the owner window exists; it outlives the last dialog window until
// a posted release removes it.
long owner_windows = 0;
// The factory whose hook is installed; the hook procedure has no context.
Win32DialogFactory* hooked_factory = nullptr;

template <typename Object>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Object object) : object_(object) {}
  ~GdiObject() {
    if (object_ != nullptr) DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  Object Get() const { return object_; }
  void Swap(GdiObject& other) { std::swap(object_, other.object_); }

 private:
  Object object_ = nullptr;
};

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t class_name[32] = {};
  GetClassNameW(window, class_name, 32);
  return lstrcmpiW(class_name, name) == 0;
}

HFONT MakeTahoma(int dpi) {
  return CreateFontW(-MulDiv(kFontPixels, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// The dialog's own font, the platform's default GUI font, which Windows
// makes for the system DPI; at another DPI a copy scaled to it. Null when the
// stock font itself is right.
HFONT MakeDialogFont(int dpi, int system_dpi) {
  if (dpi == system_dpi) return nullptr;
  LOGFONTW font = {};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) == 0)
    return nullptr;
  font.lfHeight = MulDiv(font.lfHeight, dpi, system_dpi);
  font.lfWidth = MulDiv(font.lfWidth, dpi, system_dpi);
  return CreateFontIndirectW(&font);
}

bool IsKeyMessage(UINT message) {
  return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

[[noreturn]] void RaiseWindowFailure(const char* what) {
  throw Error(ErrorKind::kIo, std::string("Could not create the ") + what +
                                  " window (Windows error " +
                                  std::to_string(GetLastError()) + ").");
}

}  // namespace

enum class ControlKind {
  kLabel,
  kFrame,
  kList,
  kCombo,
  kText,
  kSpin,
  kCheck,
  kButton,
  kCancelButton
};

struct ControlSpec {
  Control* control;
  ControlKind kind;
  // Drawn in the dialog's own font rather than Tahoma.
  bool dialog_font = false;
};

// Where a control's window goes, in 96-DPI client pixels: its layout, offset
// by the frame it lies in.
struct Placement {
  HWND handle;
  ControlKind kind;
  bool dialog_font;
  ControlLayout layout;
  int offset_left;
  int offset_top;
};

class Win32DialogWindow;

// One control's window, kept in step with its model.
class ControlBinding {
 public:
  ControlBinding(Win32DialogWindow& window, HWND handle)
      : window_(window), handle_(handle) {}
  virtual ~ControlBinding() = default;
  HWND Handle() const { return handle_; }
  // Model to window.
  virtual void Sync() {}
  // A WM_COMMAND notification from the control.
  virtual void OnCommand(WORD) {}
  // A WM_NOTIFY from the control; true when handled, with `result` set.
  virtual bool OnNotify(const NMHDR&, LRESULT*) { return false; }
  // Stops mirroring: the model outlives the window.
  virtual void Detach() = 0;
  virtual bool IsCancel() const { return false; }
  virtual bool IsPushButton() const { return false; }

 protected:
  Win32DialogWindow& window_;
  HWND handle_;
};

class Win32DialogWindow : public DialogWindow {
 public:
  Win32DialogWindow(Win32DialogFactory& factory, DialogEvents& events,
                    const char* caption, int client_width, int client_height,
                    const std::vector<ControlSpec>& controls);
  ~Win32DialogWindow() override;

  void Show() override;
  void BringToFront() override;
  void Close() override;

  HWND Handle() const { return hwnd_; }
  // A key the host's message loop is about to deliver to this window or one
  // of its controls; true when it was handled here.
  bool HandleKey(const MSG& message);
  // Runs `action` as one of this window's handlers: message boxes it shows
  // belong to this window, and no exception leaves it.
  template <typename Action>
  void Dispatch(Action&& action);

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                     LPARAM lparam);

 private:
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControl(const ControlSpec& item, int id, int offset_left,
                     int offset_top);
  // Gives the control its font, rectangle and sizes at the window's DPI.
  void Place(const Placement& placement, bool redraw);
  // WM_DPICHANGED: the layout and the fonts at `dpi`, the window at
  // `suggested`.
  void ChangeDpi(int dpi, const RECT* suggested);
  // A WM_CTLCOLOR* answer for a control with the background `own`.
  LRESULT Colour(HDC dc, COLORREF own, const GdiObject<HBRUSH>& brush) const;
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
  ControlBinding* BindingOf(HWND control) const;
  void PostActivation();
  // WM_NCDESTROY of a window that Close() did not destroy.
  void Destroyed();

  Win32DialogFactory& factory_;
  DialogEvents& events_;
  HWND hwnd_ = nullptr;
  // The DPI the window is laid out for.
  int dpi_;
  GdiObject<HFONT> tahoma_;
  // Null while the stock font is the one (at the system DPI).
  GdiObject<HFONT> dialog_font_;
  std::vector<Placement> placements_;
  GdiObject<HBRUSH> list_brush_{CreateSolidBrush(kListColour)};
  GdiObject<HBRUSH> output_brush_{CreateSolidBrush(kOutputColour)};
  std::vector<std::unique_ptr<ControlBinding>> bindings_;
  HWND list_ = nullptr;
  HWND output_ = nullptr;
  HWND initial_focus_ = nullptr;
  // The control that had the focus when the window was last deactivated.
  HWND focus_ = nullptr;
  std::vector<HWND> frames_;
  bool activation_posted_ = false;
  // Set by Close() before it destroys the window.
  bool closing_ = false;
};

namespace {

class StaticBinding : public ControlBinding {
 public:
  using ControlBinding::ControlBinding;
  void Detach() override {}
};

// Brings the items a list or combo box shows (`shown`) to the model's:
// appends what the model added, or empties the box and refills it when the
// model changed anything else.
void SyncItems(HWND handle, const std::vector<std::string>& items,
               std::vector<std::string>& shown, UINT reset_message,
               UINT add_message) {
  const bool is_prefix = shown.size() <= items.size() &&
                         std::equal(shown.begin(), shown.end(), items.begin());
  if (!is_prefix) {
    SendMessageW(handle, reset_message, 0, 0);
    shown.clear();
  }
  for (size_t i = shown.size(); i < items.size(); ++i) {
    SendMessageW(handle, add_message, 0,
                 reinterpret_cast<LPARAM>(Utf8ToWide(items[i]).c_str()));
    shown.push_back(items[i]);
  }
}

// Lets a list scroll sideways as far as its widest line, in its current
// font: the list keeps its rectangle, and shows a horizontal scroll bar only
// while a line is wider than it.
void FitHorizontalExtent(HWND list) {
  HDC dc = GetDC(list);
  if (dc == nullptr) return;
  const auto font =
      reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
  LONG widest = 0;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
    if (length <= 0) continue;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(length), &size);
    widest = std::max(widest, size.cx);
  }
  if (old_font != nullptr) SelectObject(dc, old_font);
  ReleaseDC(list, dc);
  // The list draws each line a few pixels in from its left edge.
  const int margin = widest > 0 ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
  SendMessageW(list, LB_SETHORIZONTALEXTENT, widest + margin, 0);
}

class ListBinding : public ControlBinding {
 public:
  ListBinding(Win32DialogWindow& window, HWND handle, ListBox& model)
      : ControlBinding(window, handle), model_(model) {
    model_.observer = [this] { Sync(); };
  }
  void Sync() override {
    SyncItems(handle_, model_.Items(), shown_, LB_RESETCONTENT, LB_ADDSTRING);
    FitHorizontalExtent(handle_);
  }
  void Detach() override { model_.observer = nullptr; }

 private:
  ListBox& model_;
  std::vector<std::string> shown_;
};

class ComboBinding : public ControlBinding {
 public:
  ComboBinding(Win32DialogWindow& window, HWND handle, ComboBox& model)
      : ControlBinding(window, handle), model_(model) {
    model_.observer = [this] { Sync(); };
  }
  void Sync() override {
    SyncItems(handle_, model_.Items(), shown_, CB_RESETCONTENT, CB_ADDSTRING);
    // CB_SETCURSEL sends no notification, so nothing comes back.
    const LRESULT shown = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    if (shown != model_.SelectedIndex())
      SendMessageW(handle_, CB_SETCURSEL,
                   static_cast<WPARAM>(model_.SelectedIndex()), 0);
  }
  void OnCommand(WORD code) override {
    if (code != CBN_SELCHANGE) return;
    const LRESULT picked = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    if (picked == CB_ERR || picked == model_.SelectedIndex()) return;
    model_.SetSelectedIndex(static_cast<int16_t>(picked));
  }
  void Detach() override { model_.observer = nullptr; }

 private:
  ComboBox& model_;
  std::vector<std::string> shown_;
};

class TextBinding : public ControlBinding {
 public:
  TextBinding(Win32DialogWindow& window, HWND handle, TextBox& model)
      : ControlBinding(window, handle), model_(model) {
    model_.observer = [this] { Sync(); };
  }
  void Sync() override {
    const std::wstring text = Utf8ToWide(model_.Text());
    if (WindowText(handle_) == text) return;
    // The edit control answers with EN_CHANGE, which is our own write.
    ++writing_;
    SetWindowTextW(handle_, text.c_str());
    --writing_;
  }
  void OnCommand(WORD code) override {
    if (code != EN_CHANGE || writing_ > 0) return;
    model_.SetText(WideToUtf8(WindowText(handle_)));
  }
  void Detach() override { model_.observer = nullptr; }

 private:
  TextBox& model_;
  int writing_ = 0;
};

class SpinBinding : public ControlBinding {
 public:
  SpinBinding(Win32DialogWindow& window, HWND handle, SpinButton& model)
      : ControlBinding(window, handle), model_(model) {
    model_.observer = [this] { Sync(); };
  }
  void Sync() override {
    // Neither message notifies the parent.
    SendMessageW(handle_, UDM_SETRANGE32, static_cast<WPARAM>(model_.Min()),
                 static_cast<LPARAM>(model_.Max()));
    if (SendMessageW(handle_, UDM_GETPOS32, 0, 0) != model_.Value())
      SendMessageW(handle_, UDM_SETPOS32, 0,
                   static_cast<LPARAM>(model_.Value()));
  }
  bool OnNotify(const NMHDR& header, LRESULT* result) override {
    if (header.code != UDN_DELTAPOS) return false;
    const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
    // The model moves and stops at its bounds; the control only shows it.
    *result = TRUE;
    if (change.iDelta > 0) {
      model_.SpinUp();
    } else if (change.iDelta < 0) {
      model_.SpinDown();
    }
    return true;
  }
  void Detach() override { model_.observer = nullptr; }

 private:
  SpinButton& model_;
};

class CheckBinding : public ControlBinding {
 public:
  CheckBinding(Win32DialogWindow& window, HWND handle, CheckBox& model)
      : ControlBinding(window, handle), model_(model) {
    model_.observer = [this] { Sync(); };
  }
  void Sync() override {
    const WPARAM state = model_.Value() != 0 ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(handle_, BM_GETCHECK, 0, 0)) != state)
      SendMessageW(handle_, BM_SETCHECK, state, 0);
  }
  void OnCommand(WORD code) override {
    if (code != BN_CLICKED) return;
    const int16_t value =
        SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    if (value != model_.Value()) model_.SetValue(value);
  }
  void Detach() override { model_.observer = nullptr; }

 private:
  CheckBox& model_;
};

class ButtonBinding : public ControlBinding {
 public:
  ButtonBinding(Win32DialogWindow& window, HWND handle, Button& model,
                bool cancel)
      : ControlBinding(window, handle), model_(model), cancel_(cancel) {}
  void OnCommand(WORD code) override {
    // The handler may close the window: nothing of it is touched after.
    if (code == BN_CLICKED) model_.Click();
  }
  void Detach() override {}
  bool IsCancel() const override { return cancel_; }
  bool IsPushButton() const override { return true; }
  // Esc.
  void Press() { model_.Click(); }

 private:
  Button& model_;
  bool cancel_;
};

}  // namespace

Win32DialogWindow::Win32DialogWindow(Win32DialogFactory& factory,
                                     DialogEvents& events, const char* caption,
                                     int client_width, int client_height,
                                     const std::vector<ControlSpec>& controls)
    : factory_(factory),
      events_(events),
      dpi_(factory.Dpi()),
      tahoma_(MakeTahoma(factory.Dpi())) {
  factory_.WindowOpened(this);
  try {
    // No WS_CLIPCHILDREN: the frames paint only their border, and the
    // dialog's own background must show inside them.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame = {0, 0, Scale(client_width), Scale(client_height)};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left =
        work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top =
        work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    hwnd_ =
        CreateWindowExW(ex_style, kDialogClass, Utf8ToWide(caption).c_str(),
                        style, left, top, width, height, factory_.OwnerWindow(),
                        nullptr, factory_.Module(), this);
    if (hwnd_ == nullptr) RaiseWindowFailure("dialog");

    // Controls inside a frame are placed relative to it; the frame is a
    // sibling here, so they are offset by the frame's position.
    std::vector<ControlSpec> ordered = controls;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ControlSpec& a, const ControlSpec& b) {
                       return a.control->Layout().tab_index <
                              b.control->Layout().tab_index;
                     });
    int id = kFirstControlId;
    for (const ControlSpec& item : ordered) {
      int offset_left = 0;
      int offset_top = 0;
      if (const char* parent = item.control->Layout().parent) {
        for (const ControlSpec& other : controls) {
          if (std::string(other.control->Name()) == parent) {
            offset_left = other.control->Layout().left;
            offset_top = other.control->Layout().top;
          }
        }
      }
      CreateControl(item, id++, offset_left, offset_top);
    }
    // Frames lie beneath everything: the controls over them are drawn in
    // front, and the tab order among the controls that take the focus
    // stays the creation order.
    for (HWND frame_window : frames_) {
      SetWindowPos(frame_window, HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    for (auto& binding : bindings_) binding->Sync();
    focus_ = initial_focus_;
  } catch (...) {
    for (auto& binding : bindings_) binding->Detach();
    closing_ = true;
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    factory_.WindowClosed(this);
    factory_.ReleaseIfUnused();
    throw;
  }
}

Win32DialogWindow::~Win32DialogWindow() { Close(); }

void Win32DialogWindow::CreateControl(const ControlSpec& item, int id,
                                      int offset_left, int offset_top) {
  const ControlLayout& layout = item.control->Layout();
  const wchar_t* window_class = L"STATIC";
  std::wstring text;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD ex_style = 0;
  int height = layout.height;
  switch (item.kind) {
    case ControlKind::kLabel:
      style |= SS_LEFT | SS_NOPREFIX;
      text = Utf8ToWide(static_cast<Caption*>(item.control)->Text());
      break;
    case ControlKind::kFrame:
      window_class = L"BUTTON";
      style |= BS_GROUPBOX;
      text = Utf8ToWide(static_cast<Caption*>(item.control)->Text());
      break;
    case ControlKind::kList:
      window_class = L"LISTBOX";
      style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
               LBS_NOINTEGRALHEIGHT;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kCombo:
      window_class = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      height += kDropDownHeight;
      break;
    case ControlKind::kText: {
      window_class = L"EDIT";
      auto* box = static_cast<TextBox*>(item.control);
      style |= WS_TABSTOP;
      // A multi-line box with only a vertical scroll bar wraps its long
      // lines; horizontal scrolling would hide their ends.
      if (box->MultiLine()) {
        style |= ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL;
      } else {
        style |= ES_AUTOHSCROLL;
      }
      if (box->ReadOnly()) style |= ES_READONLY;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    }
    case ControlKind::kSpin:
      window_class = UPDOWN_CLASSW;
      style |= WS_TABSTOP | UDS_ARROWKEYS;
      break;
    case ControlKind::kCheck:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
      text = Utf8ToWide(static_cast<CheckBox*>(item.control)->Text());
      break;
    case ControlKind::kButton:
    case ControlKind::kCancelButton:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      text = Utf8ToWide(static_cast<Button*>(item.control)->Text());
      break;
  }
  HWND control = CreateWindowExW(
      ex_style, window_class, text.c_str(), style,
      Scale(offset_left + layout.left), Scale(offset_top + layout.top),
      Scale(layout.width), Scale(height), hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), factory_.Module(),
      nullptr);
  if (control == nullptr) RaiseWindowFailure(item.control->Name());
  placements_.push_back(Placement{control, item.kind, item.dialog_font, layout,
                                  offset_left, offset_top});
  Place(placements_.back(), /*redraw=*/false);

  std::unique_ptr<ControlBinding> binding;
  switch (item.kind) {
    case ControlKind::kLabel:
      binding = std::make_unique<StaticBinding>(*this, control);
      break;
    case ControlKind::kFrame:
      frames_.push_back(control);
      binding = std::make_unique<StaticBinding>(*this, control);
      break;
    case ControlKind::kList:
      list_ = control;
      binding = std::make_unique<ListBinding>(
          *this, control, *static_cast<ListBox*>(item.control));
      break;
    case ControlKind::kCombo:
      binding = std::make_unique<ComboBinding>(
          *this, control, *static_cast<ComboBox*>(item.control));
      break;
    case ControlKind::kText: {
      auto* box = static_cast<TextBox*>(item.control);
      if (box->MultiLine()) output_ = control;
      binding = std::make_unique<TextBinding>(*this, control, *box);
      break;
    }
    case ControlKind::kSpin:
      binding = std::make_unique<SpinBinding>(
          *this, control, *static_cast<SpinButton*>(item.control));
      break;
    case ControlKind::kCheck:
      binding = std::make_unique<CheckBinding>(
          *this, control, *static_cast<CheckBox*>(item.control));
      break;
    case ControlKind::kButton:
    case ControlKind::kCancelButton:
      binding = std::make_unique<ButtonBinding>(
          *this, control, *static_cast<Button*>(item.control),
          item.kind == ControlKind::kCancelButton);
      break;
  }
  // Tab index 0 holds the focus when the window opens.
  if (layout.tab_index == 0) initial_focus_ = control;
  bindings_.push_back(std::move(binding));
}

void Win32DialogWindow::Place(const Placement& placement, bool redraw) {
  const HWND control = placement.handle;
  const ControlLayout& layout = placement.layout;
  HFONT font = tahoma_.Get();
  if (placement.dialog_font) {
    font = dialog_font_.Get() != nullptr
               ? dialog_font_.Get()
               : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font),
               redraw ? TRUE : FALSE);
  // A combo box's window reaches down over its list. The up-down control
  // picks its own width when created; the layout's is wanted.
  const int height = placement.kind == ControlKind::kCombo
                         ? layout.height + kDropDownHeight
                         : layout.height;
  SetWindowPos(control, nullptr, Scale(placement.offset_left + layout.left),
               Scale(placement.offset_top + layout.top), Scale(layout.width),
               Scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
  // Its lines are as wide as the font makes them.
  if (placement.kind == ControlKind::kList) FitHorizontalExtent(control);
  if (placement.kind == ControlKind::kCombo) {
    // The shown field is as tall as the layout says; a new font resets it.
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 Scale(layout.height) - 6);
  }
}

void Win32DialogWindow::ChangeDpi(int dpi, const RECT* suggested) {
  if (dpi > 0 && dpi != dpi_) {
    dpi_ = dpi;
    // The controls take the new fonts before the old ones are deleted, at
    // the end of this block.
    GdiObject<HFONT> tahoma(MakeTahoma(dpi));
    GdiObject<HFONT> dialog_font(MakeDialogFont(dpi, factory_.Dpi()));
    tahoma_.Swap(tahoma);
    dialog_font_.Swap(dialog_font);
    for (const Placement& placement : placements_) Place(placement, true);
  }
  if (suggested != nullptr) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left,
                 suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RedrawWindow(hwnd_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT Win32DialogWindow::Colour(HDC dc, COLORREF own,
                                  const GdiObject<HBRUSH>& brush) const {
  if (factory_.HighContrast()) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  SetBkColor(dc, own);
  return reinterpret_cast<LRESULT>(brush.Get());
}

void Win32DialogWindow::Show() {
  if (hwnd_ == nullptr) return;
  // The showing is the activation; becoming active on the way is not a
  // second one.
  factory_.SetLastActive(this);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  if (initial_focus_ != nullptr) SetFocus(initial_focus_);
  PostActivation();
}

void Win32DialogWindow::BringToFront() {
  if (hwnd_ == nullptr) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  // WM_ACTIVATE decides whether this is an activation.
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
}

void Win32DialogWindow::Close() {
  if (hwnd_ == nullptr) return;
  for (auto& binding : bindings_) binding->Detach();
  const HWND closing = hwnd_;
  // Leaving the active dialog returns to the add-in's other open dialog,
  // which is then activated, as on every return from one to the other.
  if (GetActiveWindow() == closing) {
    for (HWND other : factory_.OpenWindows()) {
      if (other != closing && IsWindowVisible(other) &&
          IsWindowEnabled(other)) {
        SetActiveWindow(other);
        break;
      }
    }
  }
  closing_ = true;
  DestroyWindow(closing);
  factory_.ReleaseIfUnused();
}

void Win32DialogWindow::Destroyed() {
  for (auto& binding : bindings_) binding->Detach();
  factory_.ReleaseLater();
  events_.OnDestroyed();
}

template <typename Action>
void Win32DialogWindow::Dispatch(Action&& action) {
  factory_.dispatching_.push_back(this);
  try {
    action();
  } catch (...) {
    // The dialogs show their own handlers' errors; this catches what a
    // control raised outside them.
    const std::string message =
        "Could not handle the input: " + CurrentExceptionMessage();
    MessageBoxW(hwnd_, Utf8ToWide(message).c_str(),
                Utf8ToWide(kMessageCaption).c_str(), MB_OK | MB_ICONERROR);
  }
  auto& stack = factory_.dispatching_;
  auto found = std::find(stack.rbegin(), stack.rend(), this);
  if (found != stack.rend()) stack.erase(std::next(found).base());
}

ControlBinding* Win32DialogWindow::BindingOf(HWND control) const {
  for (const auto& binding : bindings_) {
    if (binding->Handle() == control) return binding.get();
  }
  return nullptr;
}

void Win32DialogWindow::PostActivation() {
  if (activation_posted_) return;
  activation_posted_ = PostMessageW(hwnd_, kActivateMessage, 0, 0) != FALSE;
}

bool Win32DialogWindow::HandleKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || hwnd_ == nullptr) return false;
  HWND focus = GetFocus();
  if (focus != nullptr && !IsChild(hwnd_, focus)) focus = nullptr;
  // An open drop-down list takes its own keys.
  if (focus != nullptr && HasClass(focus, L"ComboBox") &&
      SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0)) {
    return false;
  }
  switch (message.wParam) {
    case VK_TAB: {
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      const bool back = GetKeyState(VK_SHIFT) < 0;
      HWND next = GetNextDlgTabItem(hwnd_, focus, back ? TRUE : FALSE);
      if (next == nullptr) return true;
      SetFocus(next);
      if (HasClass(next, L"Edit") &&
          !(GetWindowLongW(next, GWL_STYLE) & ES_MULTILINE))
        SendMessageW(next, EM_SETSEL, 0, -1);
      return true;
    }
    case VK_ESCAPE:
      SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return true;
    case VK_RETURN: {
      ControlBinding* binding = BindingOf(focus);
      if (binding == nullptr || !binding->IsPushButton()) return false;
      SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK Win32DialogWindow::WindowProc(HWND hwnd, UINT message,
                                               WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<Win32DialogWindow*>(create->lpCreateParams);
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<Win32DialogWindow*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->hwnd_ = nullptr;
    window->factory_.WindowClosed(window);
    // Destroyed by someone else (DestroyWindow on it, or on its owner): the
    // window is closed all the same.
    if (!window->closing_) window->Destroyed();
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  return window->Handle(message, wparam, lparam);
}

LRESULT Win32DialogWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) focus_ = focus;
        return 0;
      }
      if (HIWORD(wparam) != 0) return 0;  // minimised
      if (focus_ != nullptr && IsWindow(focus_)) SetFocus(focus_);
      if (factory_.LastActive() != this) {
        factory_.SetLastActive(this);
        PostActivation();
      }
      return 0;
    case kActivateMessage:
      activation_posted_ = false;
      Dispatch([this] { events_.OnActivated(); });
      return 0;
    case WM_CLOSE:
      Dispatch([this] { events_.OnCloseBox(); });
      return 0;
    case WM_COMMAND: {
      const auto control = reinterpret_cast<HWND>(lparam);
      if (control == nullptr && LOWORD(wparam) == IDCANCEL) {
        for (auto& binding : bindings_) {
          if (binding->IsCancel()) {
            auto* button = static_cast<ButtonBinding*>(binding.get());
            Dispatch([button] { button->Press(); });
            break;
          }
        }
        return 0;
      }
      if (ControlBinding* binding = BindingOf(control)) {
        const WORD code = HIWORD(wparam);
        Dispatch([binding, code] { binding->OnCommand(code); });
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      LRESULT result = 0;
      if (ControlBinding* binding = BindingOf(header->hwndFrom)) {
        bool handled = false;
        Dispatch([&] { handled = binding->OnNotify(*header, &result); });
        if (handled) return result;
      }
      return 0;
    }
    case WM_CTLCOLORLISTBOX:
      if (reinterpret_cast<HWND>(lparam) == list_)
        return Colour(reinterpret_cast<HDC>(wparam), kListColour, list_brush_);
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      // A read-only edit control asks with WM_CTLCOLORSTATIC.
      if (reinterpret_cast<HWND>(lparam) == output_) {
        return Colour(reinterpret_cast<HDC>(wparam), kOutputColour,
                      output_brush_);
      }
      break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // The colours or the high-contrast scheme may have changed: the
      // common controls are told, as only top-level windows hear it, and
      // everything is drawn again.
      if (message == WM_SYSCOLORCHANGE) {
        for (const Placement& placement : placements_)
          SendMessageW(placement.handle, message, wparam, lparam);
      }
      RedrawWindow(hwnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case WM_DPICHANGED:
      ChangeDpi(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool SystemHighContrast() {
  HIGHCONTRASTW scheme = {};
  scheme.cbSize = sizeof(scheme);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(scheme), &scheme,
                               0) != FALSE &&
         (scheme.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

Win32DialogFactory::Win32DialogFactory(HINSTANCE module,
                                       HighContrastQuery high_contrast)
    : module_(module), high_contrast_(std::move(high_contrast)) {
  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (dpi_ <= 0) dpi_ = 96;
}

Win32DialogFactory::~Win32DialogFactory() {
  // The windows belong to the dialogs, which go first; anything left is
  // closed here so that no window outlives its procedure.
  std::vector<Win32DialogWindow*> open = open_;
  for (Win32DialogWindow* window : open) window->Close();
  ReleaseIfUnused();
}

std::unique_ptr<DialogWindow> Win32DialogFactory::CreatePropertiesWindow(
    PropertiesControls& c, DialogEvents& events) {
  const std::vector<ControlSpec> controls = {
      {&c.Label1, ControlKind::kLabel, /*dialog_font=*/true},
      {&c.lbSelItems, ControlKind::kList},
      {&c.Frame1, ControlKind::kFrame},
      {&c.cbxUnits, ControlKind::kCombo},
      {&c.Label2, ControlKind::kLabel},
      {&c.txtDecimals, ControlKind::kText},
      {&c.spnDecimals, ControlKind::kSpin},
      {&c.txtPropsOutput, ControlKind::kText},
      {&c.btnCopy, ControlKind::kButton},
      {&c.btnOK, ControlKind::kButton},
  };
  return std::make_unique<Win32DialogWindow>(
      *this, events, PropertiesControls::kCaption,
      PropertiesControls::kClientWidth, PropertiesControls::kClientHeight,
      controls);
}

std::unique_ptr<DialogWindow> Win32DialogFactory::CreateOptionsWindow(
    OptionsControls& c, DialogEvents& events) {
  const std::vector<ControlSpec> controls = {
      {&c.Frame2, ControlKind::kFrame},
      {&c.chkSuppressed, ControlKind::kCheck},
      {&c.chkLightweight, ControlKind::kCheck},
      {&c.chkCoordSys, ControlKind::kCheck, /*dialog_font=*/true},
      {&c.Frame1, ControlKind::kFrame},
      {&c.cbxUnits, ControlKind::kCombo},
      {&c.Label1, ControlKind::kLabel},
      {&c.txtDecimals, ControlKind::kText},
      {&c.spnDecimals, ControlKind::kSpin},
      {&c.btnOK, ControlKind::kButton},
      {&c.btnCancel, ControlKind::kCancelButton},
  };
  return std::make_unique<Win32DialogWindow>(
      *this, events, OptionsControls::kCaption, OptionsControls::kClientWidth,
      OptionsControls::kClientHeight, controls);
}

HWND Win32DialogFactory::MessageOwner() const {
  for (auto it = dispatching_.rbegin(); it != dispatching_.rend(); ++it) {
    if ((*it)->Handle() != nullptr) return (*it)->Handle();
  }
  if (last_active_ != nullptr && last_active_->Handle() != nullptr)
    return last_active_->Handle();
  for (Win32DialogWindow* window : open_) {
    if (window->Handle() != nullptr) return window->Handle();
  }
  return nullptr;
}

std::vector<HWND> Win32DialogFactory::OpenWindows() const {
  std::vector<HWND> windows;
  for (Win32DialogWindow* window : open_) {
    if (window->Handle() != nullptr) windows.push_back(window->Handle());
  }
  return windows;
}

void Win32DialogFactory::WindowOpened(Win32DialogWindow* window) {
  // The owner and the classes may still be there from a window destroyed
  // from outside, their release not yet run.
  if (owner_ == nullptr) {
    INITCOMMONCONTROLSEX common = {sizeof(common),
                                   ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    WNDCLASSEXW dialog_class = {};
    dialog_class.cbSize = sizeof(dialog_class);
    dialog_class.lpfnWndProc = &Win32DialogWindow::WindowProc;
    dialog_class.hInstance = module_;
    dialog_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialog_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    dialog_class.lpszClassName = kDialogClass;
    WNDCLASSEXW owner_class = {};
    owner_class.cbSize = sizeof(owner_class);
    owner_class.lpfnWndProc = &Win32DialogFactory::OwnerProc;
    owner_class.hInstance = module_;
    owner_class.lpszClassName = kOwnerClass;
    if (!RegisterClassExW(&dialog_class) || !RegisterClassExW(&owner_class)) {
      const DWORD error = GetLastError();
      UnregisterClassW(kDialogClass, module_);
      UnregisterClassW(kOwnerClass, module_);
      if (error != ERROR_CLASS_ALREADY_EXISTS ||
          !RegisterClassExW(&dialog_class) || !RegisterClassExW(&owner_class)) {
        RaiseWindowFailure("dialog class");
      }
    }
    owner_ = CreateWindowExW(0, kOwnerClass, L"Tarvenholm", WS_POPUP, 0, 0, 0,
                             0, nullptr, nullptr, module_, this);
    if (owner_ == nullptr) {
      UnregisterClassW(kDialogClass, module_);
      UnregisterClassW(kOwnerClass, module_);
      RaiseWindowFailure("owner");
    }
    ++owner_windows;
  }
  if (hook_ == nullptr) {
    hooked_factory = this;
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, &Win32DialogFactory::KeyboardHook,
                              nullptr, GetCurrentThreadId());
  }
  open_.push_back(window);
  ++open_dialog_windows;
}

void Win32DialogFactory::WindowClosed(Win32DialogWindow* window) {
  auto found = std::find(open_.begin(), open_.end(), window);
  if (found == open_.end()) return;
  open_.erase(found);
  --open_dialog_windows;
  if (last_active_ == window) last_active_ = nullptr;
}

void Win32DialogFactory::ReleaseIfUnused() {
  if (!open_.empty()) return;
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  if (hooked_factory == this) hooked_factory = nullptr;
  if (owner_ != nullptr) DestroyWindow(owner_);
  UnregisterClassW(kDialogClass, module_);
  UnregisterClassW(kOwnerClass, module_);
}

void Win32DialogFactory::ReleaseLater() {
  // Destroying the owner from inside the destruction of a window it owns
  // would destroy that window again; the owner's own procedure does it once
  // the message loop runs.
  if (owner_ != nullptr) PostMessageW(owner_, kReleaseMessage, 0, 0);
}

LRESULT CALLBACK Win32DialogFactory::OwnerProc(HWND hwnd, UINT message,
                                               WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* factory = reinterpret_cast<Win32DialogFactory*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
      // A routine closing every top-level window of the thread sends this
      // too; the dialogs it owns answer for themselves.
      return 0;
    case kReleaseMessage:
      if (factory != nullptr) factory->ReleaseIfUnused();
      return 0;
    case WM_NCDESTROY:
      // Destroyed by ReleaseIfUnused, or by someone else after the dialogs
      // it owns, which went first; then the hook and the classes go too.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (factory != nullptr && factory->owner_ == hwnd) {
        factory->owner_ = nullptr;
        --owner_windows;
        factory->ReleaseIfUnused();
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Win32DialogWindow* Win32DialogFactory::FindWindowOf(HWND hwnd) const {
  if (hwnd == nullptr) return nullptr;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Win32DialogWindow* window : open_) {
    if (window->Handle() != nullptr && window->Handle() == root) return window;
  }
  return nullptr;
}

LRESULT CALLBACK Win32DialogFactory::KeyboardHook(int code, WPARAM wparam,
                                                  LPARAM lparam) {
  if (code == HC_ACTION && wparam == PM_REMOVE && hooked_factory != nullptr) {
    auto* message = reinterpret_cast<MSG*>(lparam);
    if (IsKeyMessage(message->message)) {
      if (Win32DialogWindow* window =
              hooked_factory->FindWindowOf(message->hwnd)) {
        // The key is delivered here, and the host's loop gets WM_NULL in its
        // place, so its accelerator table never sees the key. The message is
        // emptied first: a handler may run a message loop of its own (a
        // message box) before this returns.
        const MSG key = *message;
        message->message = WM_NULL;
        message->wParam = 0;
        message->lParam = 0;
        if (!window->HandleKey(key)) {
          // The character messages that TranslateMessage posts come back
          // through this hook.
          TranslateMessage(&key);
          DispatchMessageW(&key);
        }
      }
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

long OpenDialogWindowCount() { return open_dialog_windows; }

long ModuleWindowCount() { return open_dialog_windows + owner_windows; }

}  // namespace tarvenholm
