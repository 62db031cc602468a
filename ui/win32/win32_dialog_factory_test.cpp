/*
 * Drives real windows made by Win32DialogFactory and checks both directions of the binding: a
 * write to the control model must show in the window, and input to a control must reach the model
 * and raise its handlers once. The fixture opens a window over a model, shows it, runs the message
 * loop and keeps the handle; the tests then find controls by class and position or by text.
 * Pumping matters throughout, because activations and posted keys take effect only when the queue
 * is run. The two tables of placed controls serve both the layout tests and the DPI tests, so a
 * layout change belongs there.
 */
#include "ui/win32/win32_dialog_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/win32/text_conversion.h"
#include "ui/win32/testing/window_driver.h"
#include "ui/win32/win32_services.h"

namespace tarvenholm {
namespace {

using ::testing::ElementsAre;

// Stands in for the dialog behind a window and counts what the window reports, so a test can tell
// one notification from two or none.
class CountingEvents : public DialogEvents {
 public:
  void OnActivated() override {
    // Counted before the callback runs, so a callback that reads the count finds its own
    // activation included.
    ++activations;
    // Calling an empty std::function throws, hence the test first.
    if (on_activated) on_activated();
  }
  void OnCloseBox() override { ++close_boxes; }
  void OnDestroyed() override { ++destructions; }
  int activations = 0;
  int close_boxes = 0;
  int destructions = 0;
  std::function<void()> on_activated;
};

// Holds everything a window refers to for longer than the window itself. Members are destroyed in
// reverse order, so the window pointers go before the event counters, the models and finally the
// factory.
class Win32DialogFactoryTest : public ::testing::Test {
 protected:
  // Closes the windows in the body rather than leaving it to the members, so that the pump
  // afterwards delivers what is still queued while the factory, models and counters exist.
  ~Win32DialogFactoryTest() override {
    properties_window_.reset();
    options_window_.reset();
    PumpMessages();
  }
  // Leaves the window shown, its first messages handled and its handle stored. A test calls this
  // before it looks up any control.
  void OpenProperties() {
    properties_window_ =
        factory_.CreatePropertiesWindow(properties_, properties_events_);
    properties_window_->Show();
    PumpMessages();
    // The caption is the search key, so this lookup is also the check that the window has the
    // right caption.
    properties_hwnd_ = FindTopWindow(L"Tarvenholm");
    ASSERT_NE(nullptr, properties_hwnd_);
  }
  void OpenOptions() {
    options_window_ = factory_.CreateOptionsWindow(options_, options_events_);
    options_window_->Show();
    PumpMessages();
    options_hwnd_ = FindTopWindow(L"Options");
    ASSERT_NE(nullptr, options_hwnd_);
  }

  // Declared first so that it is destroyed last, after the windows it made. The handle is that of
  // the running test program, under which the window classes are registered.
  Win32DialogFactory factory_{GetModuleHandleW(nullptr)};
  PropertiesControls properties_;
  OptionsControls options_;
  CountingEvents properties_events_;
  CountingEvents options_events_;
  std::unique_ptr<DialogWindow> properties_window_;
  std::unique_ptr<DialogWindow> options_window_;
  HWND properties_hwnd_ = nullptr;
  HWND options_hwnd_ = nullptr;
};

// One expected control. The rectangle holds edges, not a size: {8, 8, 161, 25} is 153 wide and 17
// high. Its left and top also serve as the key by which the control is found.
struct Placed {
  const wchar_t* window_class;
  const wchar_t* text;  // nullptr: not checked
  RECT rect;            // client pixels at 96 DPI
};

// Finds each row's control by class and top left corner, so the position is tested by the lookup
// and only the right and bottom edges are compared afterwards. It returns void because a failed
// ASSERT leaves the function with a bare return.
void ExpectLayout(HWND dialog, const Placed* begin, const Placed* end) {
  for (const Placed* p = begin; p != end; ++p) {
    // Every row fails at the same source line, so the trace names the row in the failure message.
    SCOPED_TRACE(WideToUtf8(p->window_class) + " at " +
                 std::to_string(p->rect.left) + "," +
                 std::to_string(p->rect.top));
    HWND control =
        FindControlAt(dialog, p->window_class, p->rect.left, p->rect.top);
    // A missing control ends the walk here, and the rows after it are not checked.
    ASSERT_NE(nullptr, control);
    const RECT rect = ClientRectOf(control);
    EXPECT_EQ(p->rect.right, rect.right);
    // A combo box's window reaches down over its list; its field is checked
    // through the shown height.
    if (lstrcmpW(p->window_class, L"ComboBox") != 0) {
      EXPECT_EQ(p->rect.bottom, rect.bottom);
    }
    if (p->text != nullptr) {
      EXPECT_EQ(p->text, TextOf(control));
    }
  }
}

// Controls inside Frame1 (8, 120) are offset by it.
const Placed kPropertiesPlaced[] = {
    {L"Static", L"Selected Items:", {8, 8, 161, 25}},
    {L"ListBox", nullptr, {8, 32, 321, 114}},
    {L"Button", L"Units", {8, 120, 321, 177}},
    {L"ComboBox", nullptr, {24, 144, 153, 165}},
    {L"Static", L"Decimal Places:", {160, 144, 249, 161}},
    {L"Edit", L"Text1", {248, 144, 289, 163}},
    {L"msctls_updown32", nullptr, {288, 143, 303, 164}},
    {L"Edit", L"", {8, 184, 321, 345}},
    {L"Button", L"Copy", {168, 352, 241, 377}},
    {L"Button", L"OK", {248, 352, 321, 377}},
};

// Check boxes and group frames are windows of class Button too, so the class alone does not tell
// them from push buttons. Coordinates count from the dialog's client corner, not from the frame:
// the "Units" combo box at (24, 136) lies 16 right of and 24 below its frame at (8, 112).
const Placed kOptionsPlaced[] = {
    {L"Button", L"Mass Prop Calculation", {8, 8, 345, 105}},
    {L"Button", L"Use suppressed components", {24, 24, 193, 49}},
    {L"Button", L"Use lightweight components", {24, 48, 185, 73}},
    {L"Button", L"Show C.O.V. coordinate location", {24, 80, 241, 97}},
    {L"Button", L"Units", {8, 112, 345, 177}},
    {L"ComboBox", nullptr, {24, 136, 169, 157}},
    {L"Static", L"Decimal Places:", {184, 136, 265, 161}},
    {L"Edit", L"Text1", {272, 136, 313, 161}},
    {L"msctls_updown32", nullptr, {312, 136, 329, 161}},
    {L"Button", L"OK", {176, 192, 257, 217}},
    {L"Button", L"Cancel", {264, 192, 345, 217}},
};

TEST_F(Win32DialogFactoryTest, PropertiesWindowHasTheLayoutCaptionAndFrame) {
  OpenProperties();
  ExpectLayout(properties_hwnd_, std::begin(kPropertiesPlaced),
               std::end(kPropertiesPlaced));

  RECT client;
  GetClientRect(properties_hwnd_, &client);
  // The window is made for the screen's DPI, so the expected size is scaled by the same value
  // instead of assuming 96. MulDiv rounds to the nearest pixel: at 144 DPI a width of 329 gives
  // 493.5 and so 494.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(MulDiv(329, dpi, 96), client.right);
  EXPECT_EQ(MulDiv(384, dpi, 96), client.bottom);

  const LONG style = GetWindowLongW(properties_hwnd_, GWL_STYLE);
  const LONG ex_style = GetWindowLongW(properties_hwnd_, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask
  // demands both, where a plain truth test would accept a window with only a border.
  EXPECT_EQ(WS_CAPTION, style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  // The mask joins three styles, so the presence of a single one fails the check.
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(ex_style & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
  // Owned by a hidden window of the module, so no taskbar button.
  HWND owner = GetWindow(properties_hwnd_, GW_OWNER);
  ASSERT_NE(nullptr, owner);
  EXPECT_FALSE(IsWindowVisible(owner));
  // The owner must itself be unowned; otherwise the chain could lead on to some host window.
  EXPECT_EQ(nullptr, GetWindow(owner, GW_OWNER));
}

TEST_F(Win32DialogFactoryTest, OptionsWindowHasTheLayout) {
  OpenOptions();
  ExpectLayout(options_hwnd_, std::begin(kOptionsPlaced),
               std::end(kOptionsPlaced));
  RECT client;
  GetClientRect(options_hwnd_, &client);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // At 120 DPI, for example, 355 by 223 becomes 443.75 by 278.75, rounded to 444 by 279.
  EXPECT_EQ(MulDiv(355, dpi, 96), client.right);
  EXPECT_EQ(MulDiv(223, dpi, 96), client.bottom);
}

TEST_F(Win32DialogFactoryTest, FontsColoursAndControlStyles) {
  OpenProperties();
  HWND label1 =
      FindControlByText(properties_hwnd_, L"Static", L"Selected Items:");
  HWND label2 =
      FindControlByText(properties_hwnd_, L"Static", L"Decimal Places:");
  HWND list = FindControlAt(properties_hwnd_, L"ListBox", 8, 32);
  HWND output = FindControlAt(properties_hwnd_, L"Edit", 8, 184);
  HWND ok = FindControlByText(properties_hwnd_, L"Button", L"OK");
  HWND copy = FindControlByText(properties_hwnd_, L"Button", L"Copy");
  HWND combo = FindControlAt(properties_hwnd_, L"ComboBox", 24, 144);

  // Compares handles, not descriptions: this label must carry the stock font object itself, while
  // the other label gets a font made for it.
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT),
            reinterpret_cast<HGDIOBJ>(SendMessageW(label1, WM_GETFONT, 0, 0)));
  LOGFONTW font = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label2, WM_GETFONT, 0, 0)),
             sizeof(font), &font);
  EXPECT_EQ(std::wstring(L"Tahoma"), font.lfFaceName);
  // A negative height asks for a character height of 11 pixels; a positive one would mean the cell
  // height, which includes internal leading.
  EXPECT_EQ(-11, font.lfHeight);  // at 96 DPI
  EXPECT_EQ(FW_NORMAL, font.lfWeight);

  // Asks the dialog for its colours the way a control does before painting: the parent gets the
  // control's DC and handle and answers with a brush. The fixture's factory reads the real system
  // scheme, so the pink and yellow hold only where high contrast is off.
  HDC dc = GetDC(properties_hwnd_);
  LOGBRUSH brush = {};
  GetObjectW(reinterpret_cast<HBRUSH>(SendMessageW(
                 properties_hwnd_, WM_CTLCOLORLISTBOX,
                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list))),
             sizeof(brush), &brush);
  EXPECT_EQ(RGB(255, 192, 192), brush.lbColor);
  GetObjectW(
      reinterpret_cast<HBRUSH>(SendMessageW(properties_hwnd_, WM_CTLCOLORSTATIC,
                                            reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(output))),
      sizeof(brush), &brush);
  EXPECT_EQ(RGB(255, 255, 192), brush.lbColor);
  ReleaseDC(properties_hwnd_, dc);

  const LONG output_style = GetWindowLongW(output, GWL_STYLE);
  EXPECT_TRUE(output_style & ES_MULTILINE);
  EXPECT_TRUE(output_style & ES_READONLY);
  // Long report lines wrap instead of scrolling out of sight.
  EXPECT_FALSE(output_style & (ES_AUTOHSCROLL | WS_HSCROLL));
  EXPECT_TRUE(output_style & WS_VSCROLL);
  // Without this style the list keeps the order in which the model adds its items.
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & LBS_SORT);
  // The two low bits hold the combo box kind as a number: 1 simple, 2 drop-down, 3 drop-down list.
  // They must be compared as a whole, since 1 and 2 each share a bit with 3.
  EXPECT_EQ(CBS_DROPDOWNLIST, GetWindowLongW(combo, GWL_STYLE) & 3);
  // Neither button is a default button, and OK holds the focus.
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongW(ok, GWL_STYLE) & 0x0F);
  // The low four bits are the button type. BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so a
  // default button would show up here.
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongW(copy, GWL_STYLE) & 0x0F);
  EXPECT_EQ(ok, GetFocus());
}

// The window is open before the model is filled, so each value has to arrive as a change, not as
// part of building the window.
TEST_F(Win32DialogFactoryTest, MirrorsTheModelIntoTheWindow) {
  OpenProperties();
  HWND list = FindControlAt(properties_hwnd_, L"ListBox", 8, 32);
  HWND combo = FindControlAt(properties_hwnd_, L"ComboBox", 24, 144);
  HWND decimals = FindControlAt(properties_hwnd_, L"Edit", 248, 144);
  HWND spin = FindControlAt(properties_hwnd_, L"msctls_updown32", 288, 143);
  HWND output = FindControlAt(properties_hwnd_, L"Edit", 8, 184);

  properties_.lbSelItems.AddItem("Hull-1");
  properties_.lbSelItems.AddItem("Keel-1");
  EXPECT_THAT(ListItems(list), ElementsAre("Hull-1", "Keel-1"));
  // Clearing and adding again shows that removal is mirrored too; were it not, the list would hold
  // three lines.
  properties_.lbSelItems.Clear();
  properties_.lbSelItems.AddItem("Rig-1");
  EXPECT_THAT(ListItems(list), ElementsAre("Rig-1"));

  for (const char* name : {"inches", "millimeters", "meters"})
    properties_.cbxUnits.AddItem(name);
  // Indexes start at 0, so 2 is "meters".
  properties_.cbxUnits.SetSelectedIndex(2);
  EXPECT_THAT(ComboItems(combo),
              ElementsAre("inches", "millimeters", "meters"));
  EXPECT_EQ(2, SendMessageW(combo, CB_GETCURSEL, 0, 0));

  properties_.spnDecimals.SetMax(6);
  properties_.spnDecimals.SetValue(4);
  // Both start at -1, outside the expected range, so a spin button that left them unwritten could
  // not pass for one with a lower limit of 0.
  int low = -1, high = -1;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
               reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(0, low);
  EXPECT_EQ(6, high);
  EXPECT_EQ(4, SendMessageW(spin, UDM_GETPOS32, 0, 0));

  properties_.txtDecimals.SetText("4");
  EXPECT_EQ(L"4", TextOf(decimals));
  // The model holds UTF-8 and the window UTF-16: the two bytes C2 B3 are a single character, a
  // superscript three, in the control. Reading the text back as UTF-8 checks the conversion, and
  // the line breaks, both ways.
  properties_.txtPropsOutput.SetText("Line 1\r\nLine 2 \xC2\xB3\r\n");
  EXPECT_EQ("Line 1\r\nLine 2 \xC2\xB3\r\n", Utf8TextOf(output));
}

// A line wider than the list can be scrolled into view, its "-1" suffix
// included; the list keeps its rectangle and shows the scroll bar only
// while such a line is there.
TEST_F(Win32DialogFactoryTest, ListScrollsSidewaysOnlyForLinesWiderThanIt) {
  OpenProperties();
  HWND list = FindControlAt(properties_hwnd_, L"ListBox", 8, 32);
  ASSERT_NE(nullptr, list);
  RECT placed = {};
  // Taken while the list is still empty, as the rectangle that no later line may change.
  GetWindowRect(list, &placed);
  const struct {
    const char* line;
    bool scrolls;
  } kCases[] = {
      {"Hull-1", false},
      {"Starboard outrigger float assembly with the bow fairing, the deck "
       "fittings and the beam sockets-1",
       true},
      {"Keel-1", false},
  };
  // The order matters: the last short line follows the long one, so it checks that the scroll bar
  // goes away again and not merely that it starts hidden.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    properties_.lbSelItems.Clear();
    properties_.lbSelItems.AddItem(c.line);
    PumpMessages();
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(list, OBJID_HSCROLL, &bar));
    // Element 0 describes the scroll bar as a whole, the others its parts. The invisible bit is
    // set when the bar is not shown, so a clear bit means that the list scrolls.
    EXPECT_EQ(c.scrolls, (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0);
    RECT now = {};
    GetWindowRect(list, &now);
    EXPECT_TRUE(EqualRect(&placed, &now));

    // A fresh DC has the system font selected, so the list's own font must go in before measuring
    // or the width would be that of other glyphs.
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    // The measuring call counts UTF-16 units, so the length must come from the converted string
    // and not from the UTF-8 bytes.
    const std::wstring line = Utf8ToWide(c.line);
    SIZE size = {};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()),
                          &size);
    // The font belongs to the list, so it is taken out of the DC before the DC is given back.
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // The extent is the width in pixels that can be scrolled to. If it were smaller than the text,
    // the end of the line, where the "-1" stands, could not be reached.
    EXPECT_GE(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), size.cx);
  }
}

TEST_F(Win32DialogFactoryTest,
       FeedsUserInputIntoTheModelOnceAndIgnoresItsOwnWrites) {
  OpenProperties();
  HWND combo = FindControlAt(properties_hwnd_, L"ComboBox", 24, 144);
  HWND decimals = FindControlAt(properties_hwnd_, L"Edit", 248, 144);
  HWND spin = FindControlAt(properties_hwnd_, L"msctls_updown32", 288, 143);
  for (const char* name : {"inches", "millimeters", "meters"})
    properties_.cbxUnits.AddItem(name);
  properties_.cbxUnits.SetSelectedIndex(2);
  properties_.spnDecimals.SetMax(6);
  properties_.spnDecimals.SetValue(5);

  // The handlers are attached after the setup writes above, so the counts start from zero and
  // cover only what follows.
  int unit_changes = 0, text_changes = 0, spin_changes = 0;
  std::vector<std::string> texts;
  properties_.cbxUnits.on_change = [&] { ++unit_changes; };
  properties_.txtDecimals.on_change = [&] {
    ++text_changes;
    texts.push_back(properties_.txtDecimals.Text());
  };
  properties_.spnDecimals.on_change = [&] { ++spin_changes; };

  PickComboItem(combo, 1);
  EXPECT_EQ(1, properties_.cbxUnits.SelectedIndex());
  EXPECT_EQ(1, unit_changes);

  // A write from code reaches the window without coming back as input.
  properties_.txtDecimals.SetText("3");
  // The one change is raised by SetText itself. A count of 2 would mean that the edit control's
  // notification about the same write had come back as input.
  EXPECT_EQ(1, text_changes);
  // Replaces the "3" with "5"; the next keystroke appends, giving "54". The handler reads the
  // model's text, so the list also shows that the model is updated before the handler runs.
  SelectAllAndType(decimals, L"5");
  Type(decimals, L"4");
  EXPECT_THAT(texts, ElementsAre("3", "5", "54"));

  // Typing "54" has not touched the spin value, which is still the 5 set above, so one step up
  // gives 6, the maximum.
  ClickSpinArrow(spin, /*up=*/true);
  EXPECT_EQ(6, properties_.spnDecimals.Value());
  EXPECT_EQ(6, SendMessageW(spin, UDM_GETPOS32, 0, 0));
  ClickSpinArrow(spin, /*up=*/true);  // held at the top
  EXPECT_EQ(6, properties_.spnDecimals.Value());
  ClickSpinArrow(spin, /*up=*/false);
  EXPECT_EQ(5, properties_.spnDecimals.Value());
  // Three clicks but two changes: 5 to 6 and 6 to 5. The click at the top left the value alone and
  // raised nothing.
  EXPECT_EQ(2, spin_changes);
}

TEST_F(Win32DialogFactoryTest, CheckBoxesAndButtonsReachTheModel) {
  OpenOptions();
  HWND suppressed =
      FindControlByText(options_hwnd_, L"Button", L"Use suppressed components");
  int clicks = 0;
  options_.btnCancel.on_click = [&] { ++clicks; };
  // Takes one check box through both directions: the click sets the model to 1, then a write of 0
  // to the model must clear the tick in the window.
  ClickButton(suppressed);
  EXPECT_EQ(1, options_.chkSuppressed.Value());
  options_.chkSuppressed.SetValue(0);
  EXPECT_EQ(BST_UNCHECKED, SendMessageW(suppressed, BM_GETCHECK, 0, 0));
  ClickButton(FindControlByText(options_hwnd_, L"Button", L"Cancel"));
  EXPECT_EQ(1, clicks);
}

TEST_F(Win32DialogFactoryTest, TabVisitsTheTabOrderAndEscPressesCancel) {
  OpenOptions();
  int cancels = 0;
  options_.btnCancel.on_click = [&] { ++cancels; };
  auto at = [&](const wchar_t* cls, int left, int top) {
    return FindControlAt(options_hwnd_, cls, left, top);
  };
  // The expected focus before any key and after each Tab. The order is not the visual one: "Show
  // C.O.V. coordinate location" sits above the units but comes after them. OK stands at both ends
  // to check that Tab wraps round.
  const HWND kOrder[] = {
      FindControlByText(options_hwnd_, L"Button", L"OK"),
      FindControlByText(options_hwnd_, L"Button", L"Cancel"),
      FindControlByText(options_hwnd_, L"Button", L"Use suppressed components"),
      FindControlByText(options_hwnd_, L"Button",
                        L"Use lightweight components"),
      at(L"ComboBox", 24, 136),
      at(L"Edit", 272, 136),
      at(L"msctls_updown32", 312, 136),
      FindControlByText(options_hwnd_, L"Button",
                        L"Show C.O.V. coordinate location"),
      FindControlByText(options_hwnd_, L"Button", L"OK"),
  };
  EXPECT_EQ(kOrder[0], GetFocus());
  // Starts at 1 because entry 0 was checked before any key; the nine entries take eight presses.
  for (size_t i = 1; i < std::size(kOrder); ++i) {
    PressKey(VK_TAB);
    EXPECT_EQ(kOrder[i], GetFocus()) << "after " << i << " presses of Tab";
  }
  // The focus is back on OK by now, so the click on Cancel can come only from Esc and not from the
  // focused button.
  PressKey(VK_ESCAPE);
  EXPECT_EQ(1, cancels);
}

TEST_F(Win32DialogFactoryTest, EscDoesNothingWithoutACancelButton) {
  OpenProperties();
  int clicks = 0;
  properties_.btnOK.on_click = [&] { ++clicks; };
  properties_.btnCopy.on_click = [&] { ++clicks; };
  PressKey(VK_ESCAPE);
  EXPECT_EQ(0, clicks);
  // Esc must not be turned into a press of the window's close box either.
  EXPECT_EQ(0, properties_events_.close_boxes);
}

TEST_F(Win32DialogFactoryTest,
       ActivatesOnShowingAndOnReturnFromTheOtherDialogOnly) {
  OpenProperties();
  // Waits for the count instead of reading it straight away, because the activation is delivered
  // from the message loop.
  ASSERT_TRUE(PumpUntil([&] { return properties_events_.activations == 1; }));
  OpenOptions();
  ASSERT_TRUE(PumpUntil([&] { return options_events_.activations == 1; }));
  EXPECT_EQ(1, properties_events_.activations);

  // The options window was active last, so this counts as a return from the other dialog and
  // raises the count from 1 to 2.
  SetActiveWindow(properties_hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return properties_events_.activations == 2; }));
  // Again the active one: nothing.
  SetActiveWindow(properties_hwnd_);
  PumpMessages();
  EXPECT_EQ(2, properties_events_.activations);

  // A message box of the add-in's, shown by a handler of the dialog and
  // closed again, is not a return from the other dialog.
  Win32MessageBox box(factory_);
  {
    // Must exist before the click: the box opens inside the button's handler, and the click does
    // not return until something has answered it.
    MessageBoxAnswerer answerer;
    properties_.btnCopy.on_click = [&] {
      box.Show("Input value must be between 0 and 6.", "Tarvenholm",
               MessageKind::kValidation);
    };
    ClickButton(FindControlByText(properties_hwnd_, L"Button", L"Copy"));
    // Stops the test unless exactly one box was seen, since the lines below read element 0.
    ASSERT_EQ(1u, answerer.Seen().size());
    EXPECT_EQ("Input value must be between 0 and 6.", answerer.Seen()[0].text);
    EXPECT_EQ("Tarvenholm", answerer.Seen()[0].caption);
    EXPECT_FALSE(answerer.Seen()[0].has_icon);
    // The owner is the dialog whose handler is running, as MessageOwner() promises.
    EXPECT_EQ(properties_hwnd_, answerer.Seen()[0].owner);
  }
  PumpMessages();
  EXPECT_EQ(2, properties_events_.activations);
  EXPECT_EQ(1, options_events_.activations);
}

TEST_F(Win32DialogFactoryTest, CloseBoxTellsTheDialogAndOpenWindowsAreCounted) {
  // The count covers the whole process, so the test compares with the value found at the start and
  // not with 0.
  const long before = OpenDialogWindowCount();
  OpenProperties();
  EXPECT_EQ(before + 1, OpenDialogWindowCount());
  // The close box is only reported to the dialog's events; the window goes with the explicit
  // Close() below.
  SendMessageW(properties_hwnd_, WM_CLOSE, 0, 0);
  EXPECT_EQ(1, properties_events_.close_boxes);
  properties_window_->Close();
  // Checked without pumping in between: by the time Close() returns, the count must be down and
  // the window destroyed.
  EXPECT_EQ(before, OpenDialogWindowCount());
  EXPECT_FALSE(IsWindow(properties_hwnd_));
  // The model no longer reaches a window.
  properties_.lbSelItems.AddItem("after close");
}

// The host's message loop, as far as the keys go: dispatches everything
// waiting and returns the key messages it was handed for `dialog`'s windows.
std::vector<UINT> PumpRecordingKeys(HWND dialog) {
  std::vector<UINT> keys;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A key that the hook has dealt with comes out of PeekMessageW as WM_NULL, which is 0 and lies
    // below WM_KEYFIRST, so it is not recorded. Only a key that slipped past the hook lands in the
    // list.
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
        message.hwnd != nullptr &&
        GetAncestor(message.hwnd, GA_ROOT) == dialog) {
      keys.push_back(message.message);
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return keys;
}

TEST_F(Win32DialogFactoryTest, KeysReachTheControlsButNeverTheHostsLoop) {
  OpenProperties();
  HWND decimals = FindControlAt(properties_hwnd_, L"Edit", 248, 144);
  HWND spin = FindControlAt(properties_hwnd_, L"msctls_updown32", 288, 143);
  HWND copy = FindControlByText(properties_hwnd_, L"Button", L"Copy");
  properties_.spnDecimals.SetMax(6);
  properties_.spnDecimals.SetValue(4);
  int copies = 0;
  properties_.btnCopy.on_click = [&] { ++copies; };

  // A digit typed over the selected text: its key and its character.
  SetFocus(decimals);
  // The range 0 to -1 selects the whole text, so the digit replaces what is there.
  SendMessageW(decimals, EM_SETSEL, 0, -1);
  // Posted and not sent, because only messages taken from the queue pass through the hook. The
  // digit's virtual key code equals its character code; the character message arises when the key
  // is translated.
  PostKeyStroke(decimals, '5');
  // This check also runs the queue. Until it has, the keystroke is still waiting and the model is
  // unchanged.
  EXPECT_THAT(PumpRecordingKeys(properties_hwnd_), ::testing::IsEmpty());
  EXPECT_EQ("5", properties_.txtDecimals.Text());

  // Tab moves the focus; the up arrow steps the spin button.
  PostKeyStroke(decimals, VK_TAB);
  EXPECT_THAT(PumpRecordingKeys(properties_hwnd_), ::testing::IsEmpty());
  EXPECT_EQ(spin, GetFocus());
  PostKeyStroke(spin, VK_UP);
  EXPECT_THAT(PumpRecordingKeys(properties_hwnd_), ::testing::IsEmpty());
  // One step up from the 4 set at the start.
  EXPECT_EQ(5, properties_.spnDecimals.Value());

  // Enter presses the button with the focus, which is not a default one.
  SetFocus(copy);
  PostKeyStroke(copy, VK_RETURN);
  EXPECT_THAT(PumpRecordingKeys(properties_hwnd_), ::testing::IsEmpty());
  EXPECT_EQ(1, copies);
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongW(copy, GWL_STYLE) & 0x0F);
}

// Reads the colour out of the brush that a WM_CTLCOLOR message returned. With no valid brush the
// structure stays zeroed and the result is 0, black.
COLORREF BrushColour(LRESULT brush) {
  LOGBRUSH logical = {};
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof(logical), &logical);
  return logical.lbColor;
}

TEST(Win32DialogColoursTest, HighContrastGivesTheSystemWindowColours) {
  // Wine cannot switch the scheme on: the factory is told it is on.
  bool high_contrast = true;
  // The query captures the flag by reference, so changing the variable later changes the factory's
  // answer without a new window.
  Win32DialogFactory factory(GetModuleHandleW(nullptr),
                             [&] { return high_contrast; });
  PropertiesControls controls;
  CountingEvents events;
  std::unique_ptr<DialogWindow> window =
      factory.CreatePropertiesWindow(controls, events);
  window->Show();
  PumpMessages();
  HWND dialog = FindTopWindow(L"Tarvenholm");
  ASSERT_NE(nullptr, dialog);
  // Pairs each colour request with the control it is for. kOwn below has the same order, and the
  // second loop uses one index for both.
  const std::pair<UINT, HWND> kColoured[] = {
      {WM_CTLCOLORLISTBOX, FindControlAt(dialog, L"ListBox", 8, 32)},
      // The read-only output box asks as a static control.
      {WM_CTLCOLORSTATIC, FindControlAt(dialog, L"Edit", 8, 184)},
  };
  const COLORREF kOwn[] = {RGB(255, 192, 192), RGB(255, 255, 192)};
  // If the system's window colour happened to equal one of the dialog's own, the two schemes could
  // not be told apart, so the test stops.
  ASSERT_NE(kOwn[0], GetSysColor(COLOR_WINDOW));
  ASSERT_NE(kOwn[1], GetSysColor(COLOR_WINDOW));

  HDC dc = GetDC(dialog);
  for (const auto& [message, control] : kColoured) {
    // Puts an unlikely colour into the DC first, so the check of the text colour passes only if
    // answering the message really set it.
    SetTextColor(dc, RGB(1, 2, 3));
    const LRESULT brush =
        SendMessageW(dialog, message, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), BrushColour(brush));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), GetBkColor(dc));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), GetTextColor(dc));
  }
  // Switched off while the window is open: its own colours at the next
  // repaint.
  high_contrast = false;
  for (size_t i = 0; i < std::size(kColoured); ++i) {
    const LRESULT brush =
        SendMessageW(dialog, kColoured[i].first, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(kColoured[i].second));
    EXPECT_EQ(kOwn[i], BrushColour(brush));
    EXPECT_EQ(kOwn[i], GetBkColor(dc));
  }
  ReleaseDC(dialog, dc);
  // Destroys the window early so that the pump can still run its last messages while the factory,
  // model and events are alive.
  window.reset();
  PumpMessages();
}

// Describes the font a control reports. A control without one of its own answers null, which
// leaves the structure zeroed, with an empty face name.
LOGFONTW FontOf(HWND control) {
  LOGFONTW font = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
             sizeof(font), &font);
  return font;
}

// Sends WM_DPICHANGED for 144, 192 and back to 96 DPI, as Windows does when
// the window moves to a monitor of another scale, and checks the window, the
// controls and their fonts each time. `dialog_font_text` names the control
// drawn in the dialog's own font.
void ExpectScalesWithDpi(HWND dialog, int client_width, int client_height,
                         const Placed* begin, const Placed* end,
                         const wchar_t* dialog_font_class,
                         const wchar_t* dialog_font_text,
                         const wchar_t* tahoma_text) {
  HDC screen = GetDC(nullptr);
  const int system_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The lookups below use the tables' coordinates as they stand, and the last round expects the
  // stock font at 96 DPI, so the test needs a screen of that DPI.
  ASSERT_EQ(96, system_dpi) << "the layout below is given at 96 DPI";
  // Handles are collected once, before the first change, because the table's positions stop
  // matching once the window is rescaled.
  std::vector<std::pair<HWND, const Placed*>> controls;
  for (const Placed* p = begin; p != end; ++p) {
    HWND control =
        FindControlAt(dialog, p->window_class, p->rect.left, p->rect.top);
    ASSERT_NE(nullptr, control);
    controls.emplace_back(control, p);
  }
  HWND own_font =
      FindControlByText(dialog, dialog_font_class, dialog_font_text);
  HWND tahoma = FindControlByText(dialog, L"Static", tahoma_text);
  ASSERT_NE(nullptr, own_font);
  ASSERT_NE(nullptr, tahoma);
  LOGFONTW stock = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  const DWORD ex_style =
      static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE));

  // Ending at 96 shows that each layout is worked out from the original numbers. Scaling the
  // already scaled ones would pile up rounding: the list's width of 313 becomes 470 at 144 DPI,
  // rounded from 469.5.
  for (int dpi : {144, 192, 96}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    auto scale = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    RECT suggested = {60, 40, 60 + scale(client_width),
                      40 + scale(client_height)};
    // Grows the wanted client area by the frame, so the suggestion is an outer rectangle as
    // Windows sends it. The window must then take it exactly, and its client area must come out at
    // the scaled size.
    AdjustWindowRectEx(&suggested, style, FALSE, ex_style);
    // The low and high words of the first parameter carry the horizontal and vertical DPI, which
    // are equal here.
    SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_EQ(suggested.left, window.left);
    EXPECT_EQ(suggested.top, window.top);
    EXPECT_EQ(suggested.right, window.right);
    EXPECT_EQ(suggested.bottom, window.bottom);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(scale(client_width), client.right);
    EXPECT_EQ(scale(client_height), client.bottom);

    for (const auto& [control, placed] : controls) {
      SCOPED_TRACE(WideToUtf8(placed->window_class) + " at " +
                   std::to_string(placed->rect.left) + "," +
                   std::to_string(placed->rect.top));
      const RECT rect = ClientPixelRectOf(control);
      EXPECT_EQ(scale(placed->rect.left), rect.left);
      EXPECT_EQ(scale(placed->rect.top), rect.top);
      EXPECT_EQ(scale(placed->rect.right - placed->rect.left),
                rect.right - rect.left);
      if (lstrcmpW(placed->window_class, L"ComboBox") != 0) {
        // Sizes are scaled as sizes and not as the difference of scaled edges, which can round
        // differently. The spin button from 143 to 164 is 21 high, so 32 at 144 DPI, while its
        // edges would scale to 215 and 246, only 31 apart.
        EXPECT_EQ(scale(placed->rect.bottom - placed->rect.top),
                  rect.bottom - rect.top);
      }
    }
    const LOGFONTW font = FontOf(tahoma);
    EXPECT_EQ(std::wstring(L"Tahoma"), font.lfFaceName);
    // At 144 DPI 11 becomes 16.5 and rounds to 17, so the height is -17; at 192 DPI it is -22.
    EXPECT_EQ(-scale(11), font.lfHeight);
    const LOGFONTW dialog_font = FontOf(own_font);
    EXPECT_EQ(std::wstring(stock.lfFaceName), dialog_font.lfFaceName);
    EXPECT_EQ(MulDiv(stock.lfHeight, dpi, system_dpi), dialog_font.lfHeight);
  }
  // Back at the system DPI: the platform's own default font again.
  EXPECT_EQ(
      GetStockObject(DEFAULT_GUI_FONT),
      reinterpret_cast<HGDIOBJ>(SendMessageW(own_font, WM_GETFONT, 0, 0)));
}

// Takes the client size from the model's constants, whereas the layout test spells out its
// numbers. The two labels named last carry the dialog's default font and Tahoma.
TEST_F(Win32DialogFactoryTest, PropertiesWindowFollowsAChangeOfDpi) {
  OpenProperties();
  ExpectScalesWithDpi(properties_hwnd_, PropertiesControls::kClientWidth,
                      PropertiesControls::kClientHeight,
                      std::begin(kPropertiesPlaced),
                      std::end(kPropertiesPlaced), L"Static",
                      L"Selected Items:", L"Decimal Places:");
}

// The one static label in this dialog carries Tahoma, so a check box stands for the controls in
// the default font.
TEST_F(Win32DialogFactoryTest, OptionsWindowFollowsAChangeOfDpi) {
  OpenOptions();
  ExpectScalesWithDpi(options_hwnd_, OptionsControls::kClientWidth,
                      OptionsControls::kClientHeight,
                      std::begin(kOptionsPlaced), std::end(kOptionsPlaced),
                      L"Button", L"Show C.O.V. coordinate location",
                      L"Decimal Places:");
}

}  // namespace
}  // namespace tarvenholm
