/*
 * Runs the clipboard and message box services against real Windows, reading the results back
 * through the window driver helpers. The clipboard test replaces whatever the user's clipboard
 * held.
 */
#include "ui/win32/win32_services.h"

#include <gtest/gtest.h>

#include "ui/win32/testing/window_driver.h"
#include "ui/win32/win32_dialog_factory.h"

namespace tarvenholm {
namespace {

TEST(Win32ClipboardTest, ReplacesTheClipboardWithUnicodeText) {
  Win32DialogFactory factory(GetModuleHandleW(nullptr));
  Win32Clipboard clipboard(factory);
  PutClipboardText(L"held before");
  clipboard.Clear();
  // Starts as true so that the check below passes only if the helper actually reports missing
  // text.
  bool present = true;
  ClipboardText(&present);
  EXPECT_FALSE(present);

  // The bytes C2 B3 are UTF-8 for a superscript three, so the round trip covers a non-ASCII
  // character.
  const std::string report = "Mass = 2.5 kg\r\nVolume = 1.2 m\xC2\xB3\r\n";
  clipboard.Clear();
  clipboard.SetText(report);
  EXPECT_EQ(report, ClipboardText(&present));
  EXPECT_TRUE(present);

  clipboard.Clear();
  // Empty text still counts as present, unlike the state after Clear alone.
  clipboard.SetText("");
  EXPECT_EQ("", ClipboardText(&present));
  EXPECT_TRUE(present);
}

TEST(Win32MessageBoxTest, ErrorsShowTheErrorIcon) {
  Win32DialogFactory factory(GetModuleHandleW(nullptr));
  Win32MessageBox box(factory);
  // Must exist before Show, which blocks until the box is closed.
  MessageBoxAnswerer answerer;
  box.Show("Could not copy the report to the clipboard: busy.", "Tarvenholm",
           MessageKind::kError);
  ASSERT_EQ(1u, answerer.Seen().size());
  EXPECT_EQ("Could not copy the report to the clipboard: busy.",
            answerer.Seen()[0].text);
  EXPECT_EQ("Tarvenholm", answerer.Seen()[0].caption);
  EXPECT_TRUE(answerer.Seen()[0].has_icon);
}

}  // namespace
}  // namespace tarvenholm
