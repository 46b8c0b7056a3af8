// Conformance of the file dialog: the user chooses a name or cancels.
#include "platform/win_calls.h"
#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

FILEDLG saveAsDialog(const char* proposed) {
  static char title[] = "Save icon file as";
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FDS_CENTER | FDS_SAVEAS_DIALOG;
  fd.pszTitle = title;
  std::strcpy(fd.szFullFile, proposed);
  return fd;
}

TEST(FileDialogTest, TheUsersAnswerFillsTheStructure) {
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  user.answerFileDialog("/home/user/icons/Arrow.ico");
  user.answerFileDialog(std::nullopt);                  // Cancel
  user.answerFileDialog(std::string(CCHMAXPATH, 'x'));  // more than the field holds
  struct Case {
    LONG result;
    std::string file;
  };
  const Case cases[] = {
      {DID_OK, "/home/user/icons/Arrow.ico"},
      {DID_CANCEL, "Arrow.ico"},  // cancelled: the proposal stays
      {DID_CANCEL, "Arrow.ico"},
      {DID_CANCEL, "Arrow.ico"},  // no answer left
  };
  for (const Case& c : cases) {
    FILEDLG fd = saveAsDialog("Arrow.ico");
    fd.lReturn = 99;
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, 0x1234, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lReturn, c.result);
    EXPECT_EQ(std::string(fd.szFullFile), c.file);
  }
  tessaly::pm::setUser(nullptr);

  auto asked = user.fileDialogs();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].title, "Save icon file as");
  EXPECT_EQ(asked[0].proposedName, "Arrow.ico");
  EXPECT_EQ(asked[0].hwndOwner, HWND{0x1234});
  EXPECT_TRUE(asked[0].saveAs);
}

TEST(FileDialogTest, AStructureOfAnotherSizeIsRefused) {
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  user.answerFileDialog("/tmp/x.ico");
  FILEDLG fd = saveAsDialog("Arrow.ico");
  fd.cbSize = 328;  // the 32-bit size
  fd.lReturn = 99;
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), NULLHANDLE);
  EXPECT_EQ(fd.lReturn, 99);
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr), NULLHANDLE);
  tessaly::pm::setUser(nullptr);
  EXPECT_TRUE(user.fileDialogs().empty());
}

}  // namespace
