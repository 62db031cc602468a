/*
 * Drives the control model directly, without windows, and pins down when a write counts as a
 * change. Handlers and observers append to a log or a counter, so an extra, missing or reordered
 * notification fails the comparison. A write of the value already held must stay silent, since
 * that is what ends a loop between two controls that update each other. Out-of-range values are
 * clamped by the spin button but refused with an Error by the combo and check boxes.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace tarvenholm {
namespace {

// The handlers are attached after construction and after the combo items are added, so the log
// starts empty. Each control then gets three writes: the value it already holds, a new one, and
// the new one again. Twelve writes leave four entries.
TEST(ControlsTest, WritesRaiseTheHandlerOnlyWhenTheValueChanges) {
  TextBox text("txt", {}, "Text1");
  SpinButton spin("spn", {});
  CheckBox check("chk", {}, "Check");
  ComboBox combo("cbx", {});
  combo.AddItem("a");
  combo.AddItem("b");
  std::vector<std::string> raised;
  text.on_change = [&] { raised.push_back("text " + text.Text()); };
  spin.on_change = [&] {
    raised.push_back("spin " + std::to_string(spin.Value()));
  };
  check.on_change = [&] {
    raised.push_back("check " + std::to_string(check.Value()));
  };
  combo.on_change = [&] {
    raised.push_back("combo " + std::to_string(combo.SelectedIndex()));
  };

  text.SetText("Text1");
  text.SetText("4");
  text.SetText("4");
  spin.SetValue(0);
  spin.SetValue(3);
  spin.SetValue(3);
  check.SetValue(0);
  check.SetValue(1);
  check.SetValue(1);
  combo.SetSelectedIndex(-1);
  combo.SetSelectedIndex(1);
  combo.SetSelectedIndex(1);

  EXPECT_EQ(
      (std::vector<std::string>{"text 4", "spin 3", "check 1", "combo 1"}),
      raised);
}

// Two controls that write each other, as the spin button and the decimals
// box do, settle after one round because the second write changes nothing.
TEST(ControlsTest, MutualWritesSettleNestedInsideTheWriter) {
  SpinButton spin("spn", {});
  spin.SetMax(6);
  TextBox text("txt", {}, "Text1");
  std::vector<std::string> trace;
  spin.on_change = [&] {
    trace.push_back("spin>" + std::to_string(spin.Value()));
    text.SetText(std::to_string(spin.Value()));
    trace.push_back("spin<");
  };
  text.on_change = [&] {
    trace.push_back("text>" + text.Text());
    spin.SetValue(std::stoi(text.Text()));
    trace.push_back("text<");
  };

  // From 0 this steps to 1. The spin handler writes "1" to the text box, whose handler writes 1
  // back; the spin button already holds 1, so the recursion stops there and both handlers unwind.
  spin.SpinUp();

  EXPECT_EQ((std::vector<std::string>{"spin>1", "text>1", "text<", "spin<"}),
            trace);
  EXPECT_EQ("1", text.Text());
}

TEST(ControlsTest, SpinArrowsAndWritesStopAtTheBounds) {
  struct Case {
    int32_t start;
    bool up;
    int32_t expected;
    bool raised;
  };
  // The first two rows start on a bound, where the arrow must not raise the handler. The last two
  // step onto a bound, as from 5 to 6, which is still a change.
  const Case kCases[] = {
      {6, true, 6, false},
      {0, false, 0, false},
      {5, true, 6, true},
      {1, false, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.start) + (c.up ? " up" : " down"));
    SpinButton spin("spn", {});
    spin.SetMax(6);
    spin.SetValue(c.start);
    bool raised = false;
    // Attached after the starting value is written, so the flag can come from the arrow alone.
    spin.on_change = [&] { raised = true; };
    if (c.up) {
      spin.SpinUp();
    } else {
      spin.SpinDown();
    }
    EXPECT_EQ(c.expected, spin.Value());
    EXPECT_EQ(c.raised, raised);
  }

  SpinButton spin("spn", {});
  EXPECT_EQ(100, spin.Max());
  spin.SetValue(50);
  spin.SetMax(6);
  EXPECT_EQ(6, spin.Value());
  spin.SetValue(-3);
  EXPECT_EQ(0, spin.Value());
  spin.SetValue(99);
  EXPECT_EQ(6, spin.Value());
}

TEST(ControlsTest, ComboBoxShowsTheSelectedItemAndRefusesOtherIndices) {
  ComboBox combo("cbxUnits", {});
  EXPECT_EQ(-1, combo.SelectedIndex());
  EXPECT_EQ("", combo.Text());
  combo.AddItem("inches");
  combo.AddItem("meters");
  combo.SetSelectedIndex(1);
  EXPECT_EQ("meters", combo.Text());

  try {
    combo.SetSelectedIndex(2);
    FAIL() << "an index past the items was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_STREQ("Invalid property value: 2 cannot be set on cbxUnits.",
                 e.what());
  }
  EXPECT_EQ(1, combo.SelectedIndex());

  int raised = 0;
  combo.on_change = [&] { ++raised; };
  combo.Clear();
  EXPECT_EQ(-1, combo.SelectedIndex());
  EXPECT_TRUE(combo.Items().empty());
  EXPECT_EQ(1, raised);
}

TEST(ControlsTest, CheckBoxHoldsOnlyZeroOrOne) {
  CheckBox check("chkCoordSys", {}, "Show");
  // Here the value is not clamped to the nearest bound: 2 throws and the box keeps its 0.
  EXPECT_THROW(check.SetValue(2), Error);
  EXPECT_THROW(check.SetValue(-1), Error);
  EXPECT_EQ(0, check.Value());
}

// A window binding mirrors the model: its observer sees each change before
// the handler runs, and nested writes in their order.
TEST(ControlsTest, ObserverSeesEveryChangeBeforeTheHandler) {
  TextBox text("txtDecimals", {}, "Text1");
  std::vector<std::string> window;
  text.observer = [&] { window.push_back(text.Text()); };
  text.on_change = [&] {
    window.push_back("handler " + text.Text());
    // The nested write logs its own observer and handler entries before the outer handler returns.
    // The inner run sees "5" rather than "54", so it writes nothing further.
    if (text.Text() == "54") text.SetText("5");
  };

  text.SetText("5");   // the user types over the selection
  text.SetText("54");  // and one more digit, which the handler refuses

  EXPECT_EQ((std::vector<std::string>{"5", "handler 5", "54", "handler 54", "5",
                                      "handler 5"}),
            window);

  ListBox list("lbSelItems", {});
  int list_changes = 0;
  list.observer = [&] { ++list_changes; };
  // Clearing an empty list notifies nobody; the two additions and the final clear make up the
  // three changes.
  list.Clear();
  list.AddItem("Hull-1");
  list.AddItem("Keel-1");
  list.Clear();
  EXPECT_EQ(3, list_changes);
  EXPECT_TRUE(list.Items().empty());
}

TEST(ControlsTest, HandlerMayDestroyItsOwnControl) {
  auto button = std::make_unique<Button>("btnOK", ControlLayout{}, "OK");
  bool ran = false;
  // Setting the flag after the reset shows that the handler runs to its end although its control
  // is gone, so Click must keep the callable alive on its own.
  button->on_click = [&] {
    button.reset();
    ran = true;
  };
  button->Click();
  EXPECT_TRUE(ran);
  EXPECT_EQ(nullptr, button);
}

}  // namespace
}  // namespace tarvenholm
