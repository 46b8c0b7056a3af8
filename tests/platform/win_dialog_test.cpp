// Conformance of dialogs built from the test module's dialog templates: the order of the messages
// a dialog procedure gets, the modal loop and how it ends, the default dialog procedure, entry
// fields and their limits, static icons, and dialogs that are not modal (settings pages).
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/win_calls.h"
#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessaly::pm::DialogAction;

constexpr ULONG kDialog = 200;
constexpr ULONG kDialogWithDefault = 210;
constexpr ULONG kDialogWithTabOrder = 220, kDialogAlone = 230;
constexpr ULONG kEntry = 201, kApply = 202, kHelp = 203;

// One message a dialog procedure got, as text, so that whole sequences compare at once.
std::vector<std::string> g_log;
std::string g_textAtKillFocus;
bool g_ignoreCommands = false;

std::string describe(ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: return "INITDLG";
    case WM_CONTROL:
      return "CONTROL " + std::to_string(SHORT1FROMMP(mp1)) + " " +
             std::to_string(SHORT2FROMMP(mp1));
    case WM_COMMAND:
      return "COMMAND " + std::to_string(SHORT1FROMMP(mp1)) + " src " +
             std::to_string(SHORT1FROMMP(mp2));
    case WM_CHAR: return "CHAR " + std::to_string(SHORT2FROMMP(mp2));
    case WM_SYSCOMMAND: return "SYSCOMMAND " + std::to_string(SHORT1FROMMP(mp1));
    case WM_CLOSE: return "CLOSE";
    case WM_DESTROY: return "DESTROY";
    default: return "other " + std::to_string(msg);
  }
}

// A dialog procedure in the manner of a settings page: it keeps its creation data in QWL_USER,
// limits its entry field, takes the field's text when the field loses the focus, and passes
// everything else on.
MRESULT EXPENTRY pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  g_log.push_back(describe(msg, mp1, mp2));
  switch (msg) {
    case WM_INITDLG:
      WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
      WinSendDlgItemMsg(hwnd, kEntry, EM_SETTEXTLIMIT, MPFROMSHORT(10), nullptr);
      WinSetDlgItemText(hwnd, kEntry, "initial");
      return nullptr;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kEntry && SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
        char text[64];
        WinQueryDlgItemText(hwnd, kEntry, sizeof text, text);
        g_textAtKillFocus = text;
      }
      break;
    case WM_COMMAND:
      // Apply and Help do their work and leave the dialog open.
      if (g_ignoreCommands || SHORT1FROMMP(mp1) == kApply || SHORT1FROMMP(mp1) == kHelp)
        return nullptr;
      break;
    default: break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_textAtKillFocus.clear();
    g_ignoreCommands = false;
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    tessaly::pm::setModulePath({TESSALY_TEST_MODULE_DIR});
    tessaly::pm::setUserProfilePath("");
    ASSERT_EQ(DosLoadModule(nullptr, 0, "TestMod", &hmod_), NO_ERROR);
    tessaly::pm::setUser(&user_);
  }
  void TearDown() override {
    tessaly::pm::setUser(nullptr);
    DosFreeModule(hmod_);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HMODULE hmod_ = NULLHANDLE;
  tessaly::pm::ScriptedUser user_;
};

TEST_F(DialogTest, ModalDialogGetsItsMessagesInTheOrderAPersonCausesThem) {
  int folder = 0;
  user_.answerNextDialog({DialogAction::type(kEntry, "abcdefghijklmnop"),
                          DialogAction::press(kApply), DialogAction::press(kHelp),
                          DialogAction::escape()});
  ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, pageProc, hmod_, kDialog, &folder);
  EXPECT_EQ(result, ULONG{DID_CANCEL});

  const std::string entry = std::to_string(kEntry);
  const std::vector<std::string> expected = {
      "INITDLG",
      "CONTROL " + entry + " 4",  // EN_CHANGE: WM_INITDLG put "initial" into the field
      "CONTROL " + entry + " 1",  // EN_SETFOCUS: the first tab stop takes the focus
      "CONTROL " + entry + " 4",  // typing changes the text
      "CONTROL " + entry + " 2",  // EN_KILLFOCUS: the click moves the focus to the button...
      "COMMAND 202 src 1",        // ...before the button reports the click
      "COMMAND 203 src 1",        // (the field has lost the focus already: no second notice)
      "CHAR 15",                  // Escape...
      "COMMAND 2 src 3",          // ...becomes DID_CANCEL, which the default procedure takes
      "DESTROY",
  };
  EXPECT_EQ(g_log, expected);
  // The field took 10 characters, its limit; the procedure saw them when the focus left it.
  EXPECT_EQ(g_textAtKillFocus, "abcdefghij");

  auto shown = user_.dialogsShown();
  ASSERT_EQ(shown.size(), 1u);
  const tessaly::pm::DialogView& view = shown[0];
  EXPECT_TRUE(view.modal);
  EXPECT_EQ(view.id, kDialog);
  EXPECT_EQ(view.hmod, hmod_);
  EXPECT_EQ(view.title, "Test dialog");
  EXPECT_EQ(view.frameFlags, FCF_TITLEBAR | FCF_SYSMENU);
  ASSERT_EQ(view.controls.size(), 7u);
  EXPECT_EQ(view.controls[2].text, "initial");
  EXPECT_EQ(view.controls[2].textLimit, 10u);
  EXPECT_TRUE(view.controls[2].focused);
  // Static icons show the module's pointer resource; bytes that are no icon show nothing.
  EXPECT_NE(view.controls[5].pointer, NULLHANDLE);
  EXPECT_EQ(view.controls[6].pointer, NULLHANDLE);
  // The dialog's pointers went with it.
  EXPECT_FALSE(tessaly::pm::queryPointerImage(view.controls[5].pointer).has_value());

  auto dismissals = user_.dismissals();
  ASSERT_EQ(dismissals.size(), 1u);
  EXPECT_EQ(dismissals[0].id, kDialog);
  EXPECT_EQ(dismissals[0].result, ULONG{DID_CANCEL});
}

TEST_F(DialogTest, TheDefaultProcedureEndsDialogsOnEscapeCloseEnterAndButtons) {
  struct Case {
    ULONG dialog;
    DialogAction action;
    ULONG expected;
  };
  const Case cases[] = {
      {kDialog, DialogAction::escape(), DID_CANCEL},
      {kDialog, DialogAction::close(), DID_CANCEL},  // "Close" of the system menu
      {kDialog, DialogAction::enter(), DID_OK},      // no default push button
      {kDialogWithDefault, DialogAction::enter(), kApply},
      {kDialog, DialogAction::press(kApply), kApply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    user_.answerNextDialog({c.action});
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, c.dialog, nullptr), c.expected);
  }
  // Nobody to act: the dialog is closed as if from its system menu.
  tessaly::pm::setUser(nullptr);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, kDialog, nullptr),
            ULONG{DID_CANCEL});
}

TEST_F(DialogTest, ADialogThatRefusesToCloseEndsWhenItsPersonHasGone) {
  // Like a settings page, this procedure swallows every command: Enter, Escape and Close leave it
  // open. When the script has run out the stand-in ends the loop with DID_ERROR instead of
  // waiting for ever, as the real modal loop would for a person who never comes back.
  g_ignoreCommands = true;
  user_.answerNextDialog({DialogAction::enter(), DialogAction::escape()});
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, pageProc, hmod_, kDialog, nullptr),
            ULONG{DID_ERROR});
  std::vector<std::string> commands;
  for (const std::string& line : g_log) {
    if (line.starts_with("COMMAND") || line.starts_with("SYSCOMMAND") || line == "CLOSE")
      commands.push_back(line);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"COMMAND 1 src 3", "COMMAND 2 src 3",
                                                "SYSCOMMAND 32772", "CLOSE", "COMMAND 2 src 0"}));
}

TEST_F(DialogTest, ModelessDialogIsDrivenThroughActionsAndItemCalls) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, kDialog, nullptr);
  ASSERT_NE(dlg, NULLHANDLE);
  auto view = tessaly::pm::describeDialog(dlg);
  ASSERT_TRUE(view.has_value());
  EXPECT_FALSE(view->modal);
  // A new entry field takes 32 characters.
  EXPECT_EQ(view->controls[2].textLimit, 32u);
  EXPECT_EQ(view->controls[2].text, "start");

  ASSERT_TRUE(tessaly::pm::actOnDialog(dlg, DialogAction::type(kEntry, std::string(40, 'x'))));
  char text[64] = "";
  EXPECT_EQ(WinQueryDlgItemText(dlg, kEntry, sizeof text, text), 32);
  EXPECT_EQ(std::string(text), std::string(32, 'x'));
  // The caller's buffer bounds the copy, terminator included.
  EXPECT_EQ(WinQueryDlgItemText(dlg, kEntry, 5, text), 4);
  EXPECT_STREQ(text, "xxxx");
  EXPECT_EQ(WinQueryDlgItemText(dlg, 999, sizeof text, text), 0);
  EXPECT_STREQ(text, "");

  EXPECT_TRUE(WinSetDlgItemText(dlg, kEntry, "/home/user/my.qrx"));
  EXPECT_EQ(WinQueryDlgItemText(dlg, kEntry, sizeof text, text), 17);
  EXPECT_FALSE(WinSetDlgItemText(dlg, 999, "x"));

  // Actions name controls the dialog has, of a kind that takes them.
  EXPECT_FALSE(tessaly::pm::actOnDialog(dlg, DialogAction::press(999)));
  EXPECT_FALSE(tessaly::pm::actOnDialog(dlg, DialogAction::press(kEntry)));
  EXPECT_FALSE(tessaly::pm::actOnDialog(dlg, DialogAction::type(kApply, "x")));
  ASSERT_TRUE(tessaly::pm::actOnDialog(dlg, DialogAction::focus(kHelp)));
  view = tessaly::pm::describeDialog(dlg);
  EXPECT_TRUE(view->controls[4].focused);
  EXPECT_FALSE(view->controls[2].focused);

  // A press reaches the default procedure, which dismisses; the dialog stays until destroyed.
  ASSERT_TRUE(tessaly::pm::actOnDialog(dlg, DialogAction::press(kApply)));
  ASSERT_EQ(user_.dismissals().size(), 1u);
  EXPECT_EQ(user_.dismissals()[0].result, kApply);
  EXPECT_TRUE(tessaly::pm::describeDialog(dlg).has_value());
  EXPECT_TRUE(WinDestroyWindow(dlg));
  EXPECT_FALSE(tessaly::pm::describeDialog(dlg).has_value());
  EXPECT_FALSE(tessaly::pm::actOnDialog(dlg, DialogAction::escape()));
}

// The Tab key moves the focus on in the template's order, round to the first control again, to
// entry fields and push buttons that are not disabled; a dialog with nothing else to take the
// focus refuses it. The controls come with their window class as a kind.
TEST_F(DialogTest, TabMovesTheFocusToTheNextControlThatTakesIt) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, kDialogWithTabOrder, nullptr);
  ASSERT_NE(dlg, NULLHANDLE);
  const auto focusedId = [dlg]() -> ULONG {
    const auto view = tessaly::pm::describeDialog(dlg);
    for (const tessaly::pm::ControlView& c : view->controls)
      if (c.focused) return c.id;
    return 0;
  };
  using tessaly::pm::ControlClass;
  std::vector<std::pair<ControlClass, bool>> kinds;
  const auto view = tessaly::pm::describeDialog(dlg);
  for (const tessaly::pm::ControlView& c : view->controls)
    kinds.emplace_back(c.controlClass, c.takesFocus);
  EXPECT_EQ(kinds, (std::vector<std::pair<ControlClass, bool>>{{ControlClass::Entry, true},
                                                               {ControlClass::Static, false},
                                                               {ControlClass::Button, false},
                                                               {ControlClass::Button, true}}));
  EXPECT_EQ(focusedId(), kEntry);
  ASSERT_TRUE(tessaly::pm::actOnDialog(dlg, DialogAction::tab()));
  EXPECT_EQ(focusedId(), kHelp) << "past the label and the disabled button";
  ASSERT_TRUE(tessaly::pm::actOnDialog(dlg, DialogAction::tab()));
  EXPECT_EQ(focusedId(), kEntry) << "round to the first again";
  EXPECT_TRUE(WinDestroyWindow(dlg));

  HWND lone = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, kDialogAlone, nullptr);
  ASSERT_NE(lone, NULLHANDLE);
  EXPECT_FALSE(tessaly::pm::actOnDialog(lone, DialogAction::tab()));
  EXPECT_TRUE(WinDestroyWindow(lone));
}

TEST_F(DialogTest, MissingTemplatesGiveNoDialog) {
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, 999, nullptr), NULLHANDLE);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, hmod_, 999, nullptr), ULONG{DID_ERROR});
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDialog, nullptr),
            ULONG{DID_ERROR});
  EXPECT_TRUE(user_.dialogsShown().empty());
}

}  // namespace
