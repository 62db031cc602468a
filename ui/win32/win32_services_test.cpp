/*
 * Exercises the services against the real system clipboard and a real message box, so running it
 * replaces whatever the clipboard held. The clipboard tests read the text back after each write,
 * and one has a second thread compete for the clipboard. The message box test relies on an
 * answerer that is in place before the blocking call.
 */
#include "ui/win32/win32_services.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/error.h"
#include "ui/win32/testing/window_driver.h"
#include "ui/win32/win32_dialog_factory.h"

namespace tarvenholm {
namespace {

TEST(Win32ClipboardTest, ReplacesTheClipboardWithUnicodeText) {
  Win32DialogFactory factory(GetModuleHandleW(nullptr));
  Win32Clipboard clipboard(factory);
  PutClipboardText(L"held before");
  clipboard.Clear();
  // Starts as true so that the check below passes only if the read reports missing text.
  bool present = true;
  ClipboardText(&present);
  EXPECT_FALSE(present);

  // The bytes C2 B3 are UTF-8 for a superscript three, so the round trip covers a character
  // outside ASCII.
  const std::string report = "Mass = 2.5 kg\r\nVolume = 1.2 m\xC2\xB3\r\n";
  clipboard.Clear();
  clipboard.SetText(report);
  EXPECT_EQ(report, ClipboardText(&present));
  EXPECT_TRUE(present);

  clipboard.Clear();
  // Empty text still puts the format on the clipboard, unlike Clear alone.
  clipboard.SetText("");
  EXPECT_EQ("", ClipboardText(&present));
  EXPECT_TRUE(present);
}

// Another program holding the clipboard for a moment, as clipboard viewers
// do after each change, delays the copy; holding it on fails it, naming why.
TEST(Win32ClipboardTest, WaitsAMomentForAnotherHolderOfTheClipboard) {
  Win32DialogFactory factory(GetModuleHandleW(nullptr));
  Win32Clipboard clipboard(factory);
  // The first two holds end within the 500 ms of retrying; the third outlasts it.
  for (const DWORD held_ms : {DWORD{150}, DWORD{300}, DWORD{1500}}) {
    SCOPED_TRACE(held_ms);
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The other holder opens it for a window of its own, as a program does.
    std::thread holder([&] {
      HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, nullptr, nullptr);
      // EXPECT rather than ASSERT, so a failure still reaches SetEvent and the main thread does
      // not wait forever.
      EXPECT_TRUE(OpenClipboard(window));
      SetEvent(opened);
      Sleep(held_ms);
      CloseClipboard();
      DestroyWindow(window);
    });
    // Without this wait, SetText could run before the holder has the clipboard.
    WaitForSingleObject(opened, INFINITE);
    if (held_ms < 500) {
      EXPECT_NO_THROW(clipboard.SetText("copied"));
      EXPECT_EQ("copied", ClipboardText());
    } else {
      try {
        clipboard.SetText("copied");
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(ErrorKind::kIo, error.kind());
        // A result of 0 means the message starts with this phrase; the error number after it is
        // not compared.
        EXPECT_EQ(0u,
                  std::string(error.what())
                      .rfind("the clipboard is in use by another program", 0))
            << error.what();
      }
    }
    // The thread uses the event and the loop variable by reference, so it must end before the
    // handle closes and the next round starts.
    holder.join();
    CloseHandle(opened);
  }
}

TEST(Win32MessageBoxTest, ErrorsShowTheErrorIcon) {
  Win32DialogFactory factory(GetModuleHandleW(nullptr));
  Win32MessageBox box(factory);
  MessageBoxAnswerer answerer;
  box.Show("Could not copy the report to the clipboard: busy.", "Tarvenholm",
           MessageKind::kError);
  // ASSERT stops the test here, since the lines below index the first entry.
  ASSERT_EQ(1u, answerer.Seen().size());
  EXPECT_EQ("Could not copy the report to the clipboard: busy.",
            answerer.Seen()[0].text);
  EXPECT_EQ("Tarvenholm", answerer.Seen()[0].caption);
  EXPECT_TRUE(answerer.Seen()[0].has_icon);
}

}  // namespace
}  // namespace tarvenholm
