// The icon object's editor round trip and extraction, in the stand-in shell with the real module,
// real library files and real editor processes (small shell scripts in place of the icon editor).
#include "library/icon_decompressor.h"
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "tests/wps/qrx_ui_desk.h"
#include "wps/resources/qrx_resource_ids.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace qrxui {
namespace {

using tessaly::shell::iconBytesOf;

constexpr auto kEditorLimit = std::chrono::seconds(30);

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The icon editor is played by `sh -c script`; the temporary file's name arrives as $1.
void useEditor(const std::string& script) {
  tessaly::pm::setProgram("iconedit.exe", {"/bin/sh", "-c", script, "iconedit"});
}

class QrxUiEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk();
    dir_ = testDirectory();
    tmp_ = dir_ / "tmp";
    fs::create_directories(tmp_);
    const char* oldTmp = std::getenv("TMP");
    if (oldTmp != nullptr) oldTmp_ = oldTmp;
    setenv("TMP", tmp_.c_str(), 1);
    library_ = makeLibrary(dir_, {drawnIconPath(101), drawnIconPath(107)});
    folder_ = openIconFolder(library_);
    icons_ = iconObjects(folder_);
    ASSERT_EQ(icons_.size(), 2u);
    // A real icon from elsewhere, as the editor's result.
    edited_ = fs::path(TESSALY_OS2_ICONS_DIR) / "fm2" / "skull0.ico";
  }

  void TearDown() override {
    tessaly::pm::setProgram("iconedit.exe", {});
    if (oldTmp_) {
      setenv("TMP", oldTmp_->c_str(), 1);
    } else {
      unsetenv("TMP");
    }
    clearDesktop();
  }

  // Opens the icon object through "Icon Editor" in its Open cascade and waits for the editor.
  void editAndWait(WPObject* icon) {
    tessaly::shell::selectMenuItem(icon, QRX_MENUID_ICONEDITOR);
    ASSERT_TRUE(tessaly::pm::waitForStartedPrograms(kEditorLimit));
  }

  fs::path dir_, tmp_, library_, edited_;
  std::optional<std::string> oldTmp_;
  WPObject* folder_ = nullptr;
  std::vector<WPObject*> icons_;
};

TEST_F(QrxUiEditorTest, SavedIconReplacesItsRecordOnceAndKeysTheObjectToIt) {
  // The editor saves twice before it ends: one read-back at the end, one new record.
  const fs::path first = drawnIconPath(113);
  useEditor("cp " + quoted(first) + " \"$1\" && cp " + quoted(edited_) + " \"$1\"");
  WPObject* icon = icons_[0];
  const std::string title = _wpQueryTitle(icon);
  // Opened from a container window, which is repainted once the icon has changed.
  WinRegisterClass(NULLHANDLE, "QrxUiContainer", WinDefWindowProc, 0, 0);
  const HWND container = WinCreateWindow(HWND_OBJECT, "QrxUiContainer", "", 0, 0, 0, 0, 0,
                                         NULLHANDLE, HWND_BOTTOM, 1, nullptr, nullptr);
  ASSERT_NE(container, NULLHANDLE);

  EXPECT_NE(_wpOpen(icon, container, QRX_MENUID_ICONEDITOR, 0), NULLHANDLE);
  ASSERT_TRUE(tessaly::pm::waitForStartedPrograms(kEditorLimit));

  const auto repaints = desk().user->repaints();
  EXPECT_TRUE(std::any_of(repaints.begin(), repaints.end(), [&](const auto& r) {
    return r.hwnd == container && !r.rect && !r.includeChildren;
  }));
  WinDestroyWindow(container);
  std::vector<tessaly::tests::StoredRecord> records = libraryRecords(library_);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(records[0].live()) << "the old record is marked deleted";
  EXPECT_TRUE(records[1].live()) << "the other icon's record is untouched";
  EXPECT_TRUE(records[2].live());
  EXPECT_EQ(records[2].name, title);
  EXPECT_EQ(records[2].icon, readFile(edited_));
  EXPECT_EQ(iconBytesOf(icon), readFile(edited_)) << "the object shows the edited icon";
  EXPECT_TRUE(temporaryIconFiles(tmp_).empty());

  // The object now stands for the new record: deleting it marks that one.
  ASSERT_EQ(_wpDelete(icon, 0), OK_DELETE);
  records = libraryRecords(library_);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(records[0].live());
  EXPECT_TRUE(records[1].live());
  EXPECT_FALSE(records[2].live());
}

TEST_F(QrxUiEditorTest, EditedFileIsTakenOnlyWhenItIsASoundIconOfAtMost25000Bytes) {
  // A real icon padded with zeros still decodes; only its length differs.
  std::vector<BYTE> padded = readFile(edited_);
  padded.resize(25000, 0);
  writeFile(dir_ / "max.ico", padded);
  padded.push_back(0);
  writeFile(dir_ / "over.ico", padded);

  struct Case {
    const char* what;
    std::string script;
    bool taken;
  };
  const Case cases[] = {
      {"editor closed without saving", "true", false},
      {"file emptied", ": > \"$1\"", false},
      {"garbage saved", "printf 'not an icon at all' > \"$1\"", false},
      {"icon of 25001 bytes", "cp " + quoted(dir_ / "over.ico") + " \"$1\"", false},
      {"file removed by the editor", "rm \"$1\"", false},
      {"icon of 25000 bytes", "cp " + quoted(dir_ / "max.ico") + " \"$1\"", true},
  };
  WPObject* icon = icons_[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> libraryBefore = readFile(library_);
    const std::size_t recordsBefore = libraryRecords(library_).size();
    const std::vector<BYTE> iconBefore = iconBytesOf(icon);
    useEditor(c.script);

    editAndWait(icon);

    if (c.taken) {
      EXPECT_EQ(libraryRecords(library_).size(), recordsBefore + 1);
      EXPECT_EQ(iconBytesOf(icon).size(), 25000u);
    } else {
      EXPECT_EQ(readFile(library_), libraryBefore);
      EXPECT_EQ(iconBytesOf(icon), iconBefore);
    }
    EXPECT_TRUE(temporaryIconFiles(tmp_).empty());
  }
}

TEST_F(QrxUiEditorTest, TemporaryFileIsNewPrivateAndNamedAfterTheFirstFreeDigit) {
  const fs::path log = dir_ / "editor.log";
  useEditor("printf '%s %s' \"$1\" \"$(stat -c %a \"$1\")\" > " + quoted(log));
  auto editorSaw = [&] {
    fs::remove(log);
    editAndWait(icons_[0]);
    return std::string(reinterpret_cast<const char*>(readFile(log).data()), readFile(log).size());
  };

  for (const std::string& tmp : {tmp_.string(), tmp_.string() + "/"}) {
    SCOPED_TRACE("TMP=" + tmp);
    setenv("TMP", tmp.c_str(), 1);
    EXPECT_EQ(editorSaw(), (tmp_ / "VNT1.ICO").string() + " 600");
  }

  // Names in use are passed over and left alone, links included: a link named VNT2.ICO must not
  // lead the icon into the file it points at.
  setenv("TMP", tmp_.c_str(), 1);
  writeFile(tmp_ / "VNT1.ICO", {'k', 'e', 'e', 'p'});
  writeFile(dir_ / "victim", {'v'});
  fs::create_symlink(dir_ / "victim", tmp_ / "VNT2.ICO");
  EXPECT_EQ(editorSaw(), (tmp_ / "VNT3.ICO").string() + " 600");
  EXPECT_EQ(readFile(tmp_ / "VNT1.ICO"), (std::vector<BYTE>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(readFile(dir_ / "victim"), (std::vector<BYTE>{'v'}));
  EXPECT_FALSE(fs::exists(tmp_ / "VNT3.ICO"));
}

TEST_F(QrxUiEditorTest, WithoutTmpTheFileGoesToTheInstallationDirectory) {
  if (!inFreshProcess()) return;
  const fs::path log = dir_ / "editor.log";
  useEditor("printf '%s' \"$1\" > " + quoted(log));
  unsetenv("TMP");

  editAndWait(icons_[0]);

  const std::vector<BYTE> saw = readFile(log);
  EXPECT_EQ(std::string(saw.begin(), saw.end()), (desk().instDir / "VNT1.ICO").string());
  EXPECT_TRUE(temporaryIconFiles(desk().instDir).empty());
}

TEST_F(QrxUiEditorTest, NoFreeTemporaryNameLeavesTheOpenToTheShell) {
  const fs::path log = dir_ / "editor.log";
  useEditor("printf started > " + quoted(log));
  for (char c = '1'; c <= '~'; ++c) writeFile(tmp_ / (std::string("VNT") + c + ".ICO"), {});
  const std::vector<BYTE> libraryBefore = readFile(library_);

  editAndWait(icons_[0]);

  EXPECT_FALSE(fs::exists(log)) << "no editor is started";
  EXPECT_EQ(temporaryIconFiles(tmp_).size(), static_cast<std::size_t>('~' - '1' + 1));
  EXPECT_EQ(readFile(library_), libraryBefore);
}

TEST_F(QrxUiEditorTest, EditorThatCannotStartLeavesNothingBehind) {
  tessaly::pm::setProgram("iconedit.exe", {});  // no program answers to the name
  const std::vector<BYTE> libraryBefore = readFile(library_);

  const HWND opened = _wpOpen(icons_[0], NULLHANDLE, QRX_MENUID_ICONEDITOR, 0);

  EXPECT_EQ(opened, NULLHANDLE);
  EXPECT_TRUE(temporaryIconFiles(tmp_).empty()) << "removed at once, not at an end notice";
  EXPECT_TRUE(tessaly::pm::waitForStartedPrograms(kEditorLimit));
  EXPECT_EQ(readFile(library_), libraryBefore);
}

TEST_F(QrxUiEditorTest, ObjectThatGoesWhileItsEditorRunsIsNeverTouched) {
  enum class Goes { Deleted, FolderClosed, Freed };
  struct Case {
    const char* what;
    Goes goes;
  };
  // Freed: as a shell frees an object without deleting it (when it closes down, or replaces it).
  for (const Case& c :
       {Case{"object deleted", Goes::Deleted}, Case{"folder closed", Goes::FolderClosed},
        Case{"object freed", Goes::Freed}}) {
    SCOPED_TRACE(c.what);
    folder_ = openIconFolder(library_, std::string("Icons ") + c.what);
    icons_ = iconObjects(folder_);
    ASSERT_FALSE(icons_.empty());
    const std::size_t recordsBefore = libraryRecords(library_).size();
    // The editor saves a changed icon, but only after the object is gone.
    const fs::path go = dir_ / "go";
    fs::remove(go);
    useEditor("while [ ! -e " + quoted(go) + " ]; do sleep 0.05; done; cp " + quoted(edited_) +
              " \"$1\"");
    tessaly::shell::selectMenuItem(icons_[0], QRX_MENUID_ICONEDITOR);
    ASSERT_EQ(temporaryIconFiles(tmp_).size(), 1u);

    switch (c.goes) {
      case Goes::Deleted: ASSERT_EQ(_wpDelete(icons_[0], 0), OK_DELETE); break;
      case Goes::FolderClosed:
        tessaly::shell::closeObject(folder_);
        EXPECT_TRUE(iconObjects(folder_).empty());
        break;
      case Goes::Freed: ASSERT_TRUE(_wpFree(icons_[0])); break;
    }
    writeFile(go, {});
    ASSERT_TRUE(tessaly::pm::waitForStartedPrograms(kEditorLimit));

    const std::vector<tessaly::tests::StoredRecord> records = libraryRecords(library_);
    EXPECT_EQ(records.size(), recordsBefore) << "nothing is appended for a dead object";
    EXPECT_TRUE(temporaryIconFiles(tmp_).empty());
  }
}

// ---- Extraction ----------------------------------------------------------------------------

TEST_F(QrxUiEditorTest, ExtractionWritesTheIconWhereTheUserSaysAndNothingOnCancel) {
  if (!inFreshProcess()) return;
  WPObject* icon = icons_[0];
  const std::string title = _wpQueryTitle(icon);
  tessaly::pm::ScriptedUser& user = *desk().user;
  const std::size_t asked = user.fileDialogs().size();

  user.answerFileDialog((dir_ / "chosen.ico").string());
  tessaly::shell::selectMenuItem(icon, QRX_MENUID_EXTRACT);
  user.answerFileDialog(std::nullopt);
  tessaly::shell::selectMenuItem(icon, QRX_MENUID_EXTRACT);

  EXPECT_EQ(readFile(dir_ / "chosen.ico"), drawnIcon(101));
  const auto dialogs = user.fileDialogs();
  ASSERT_EQ(dialogs.size(), asked + 2);
  for (std::size_t i = asked; i < dialogs.size(); ++i) {
    EXPECT_EQ(dialogs[i].title, "Save icon file as");
    EXPECT_TRUE(dialogs[i].saveAs);
    EXPECT_EQ(dialogs[i].proposedName, (desk().instDir / (title + ".ico")).string());
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 3u) << "the library, tmp/ and the one extracted file";
}

// While one extraction's dialog is open, an extraction on another thread does nothing.
class ExtractionInTheMiddle : public tessaly::pm::ScriptedUser {
 public:
  ExtractionInTheMiddle(WPObject* icon, fs::path second)
      : icon_(icon), second_(std::move(second)) {}

  std::optional<std::string> chooseFile(const tessaly::pm::FileDialogRequest& request) override {
    ScriptedUser::chooseFile(request);
    if (++calls_ == 1) {
      std::thread other([this] {
        WinCreateMsgQueue(WinInitialize(0), 0);
        answerFileDialog(second_.string());
        tessaly::shell::selectMenuItem(icon_, QRX_MENUID_EXTRACT);
      });
      other.join();
    }
    return second_.parent_path() / ("answer" + std::to_string(calls_) + ".ico");
  }
  int calls() const { return calls_; }

 private:
  WPObject* icon_;
  fs::path second_;
  int calls_ = 0;
};

TEST_F(QrxUiEditorTest, ExtractionWhileAnotherIsOpenDoesNothing) {
  ExtractionInTheMiddle user(icons_[1], dir_ / "second.ico");
  tessaly::pm::setUser(&user);

  tessaly::shell::selectMenuItem(icons_[1], QRX_MENUID_EXTRACT);
  EXPECT_EQ(user.calls(), 1) << "the second extraction asked no file";
  EXPECT_FALSE(fs::exists(dir_ / "second.ico"));
  EXPECT_EQ(readFile(dir_ / "answer1.ico"), drawnIcon(107));

  // Released again: the next extraction runs.
  tessaly::shell::selectMenuItem(icons_[1], QRX_MENUID_EXTRACT);
  tessaly::pm::setUser(desk().user);
  EXPECT_EQ(user.calls(), 2);
  EXPECT_EQ(readFile(dir_ / "answer2.ico"), drawnIcon(107));
}

}  // namespace
}  // namespace qrxui
