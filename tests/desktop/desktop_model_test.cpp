// The desktop model as a front end of its own would drive it, with nothing but the model's header:
// objects by their handles, the person asked and told through a Person, the shell's messages
// pumped from the front end's own loop. (The script reader's use of it is the end-to-end tests'.)

#include "desktop/desktop_model.h"
#include "tests/support/host_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tessaly::desktop::testing {
namespace {

namespace fs = std::filesystem;

// Answers as a person at a screen would, and keeps every notice.
class ScreenPerson : public Person {
 public:
  void notice(const Notice& notice) override { notices.push_back(notice); }
  std::optional<std::string> chooseFile(const FileRequest& request) override {
    fileRequests.push_back(request);
    return fileAnswer;
  }
  std::optional<DialogStep> nextDialogStep(const ShownDialog& dialog) override {
    dialogsAsked.push_back(dialog);
    if (dialogSteps.empty()) return std::nullopt;
    DialogStep step = dialogSteps.front();
    dialogSteps.erase(dialogSteps.begin());
    return step;
  }
  bool confirmDelete(const DeleteRequest& request) override {
    confirmations.push_back(request.titles);
    return deleteConfirmed;
  }

  // T has to be one of the alternatives of Notice. The matches are copied in the order they
  // arrived, so a result stays usable after notices grows or is cleared.
  template <typename T>
  std::vector<T> noticesOf() const {
    std::vector<T> found;
    for (const Notice& notice : notices) {
      if (const T* one = std::get_if<T>(&notice)) found.push_back(*one);
    }
    return found;
  }

  std::vector<Notice> notices;
  std::optional<std::string> fileAnswer;
  std::vector<FileRequest> fileRequests;
  std::vector<DialogStep> dialogSteps;
  std::vector<ShownDialog> dialogsAsked;
  bool deleteConfirmed = true;
  std::vector<std::vector<std::string>> confirmations;
};

class DesktopModelTest : public ::testing::Test {
 protected:
  // The order matters: the icon files must exist before the library is built from them, and the
  // library before a folder is created on it. A failed ASSERT in here keeps the test body from
  // running, so the tests can use model_ without checking it.
  void SetUp() override {
    scratch_.sampleIcon("disk", "disk.ico");
    scratch_.sampleIcon("folder", "folder.ico");
    star_ = scratch_.sampleIcon("star", "star-source.ico");
    ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "disk.ico", "folder.ico"}).status, 0);
    DesktopOptions options;
    options.directory = (scratch_ / "desk").string();
    options.modulePath = {QRX_MODULE_DIR};
    auto started = DesktopModel::start(options, &person_);
    ASSERT_TRUE(started) << started.error();
    model_ = std::move(started.value());
    ASSERT_TRUE(model_->create("QRXFolder", "Icons", desktop_,
                               "GLYPHBOXRARY=" + (scratch_ / "mylib.qrx").string()));
    ASSERT_TRUE(model_->open(ObjectName::titlePath("Icons"), kViewContents));
  }

  std::uint32_t handleOf(const ObjectName& folder, const std::string& title) {
    const auto listed = model_->list(folder);
    if (!listed) return 0;
    for (const FolderItem& object : listed.value()) {
      if (object.title == title) return object.handle;
    }
    return 0;
  }

  Scratch scratch_;
  fs::path star_;
  // Declared before model_, which is given its address at the start: members are destroyed in
  // reverse order, so the person outlives the model.
  ScreenPerson person_;
  std::unique_ptr<DesktopModel> model_;
  const ObjectName desktop_ = ObjectName::objectId("<WP_DESKTOP>");
};

TEST_F(DesktopModelTest, ObjectsAreFoundByTheirHandles) {
  ASSERT_TRUE(model_->create("WPProgram", "Editor", desktop_, std::nullopt));
  const std::uint32_t editor = handleOf(desktop_, "Editor");
  const std::uint32_t disk = handleOf(ObjectName::titlePath("Icons"), "disk");
  ASSERT_NE(editor, 0u);
  ASSERT_NE(disk, 0u);

  const auto reply = model_->drag({ObjectName::ofHandle(editor)}, ObjectName::ofHandle(disk),
                                  DragOperation::Default);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply.value().dropAllowed());
  const auto refused = model_->drag({ObjectName::ofHandle(editor)}, ObjectName::ofHandle(editor),
                                    DragOperation::Default);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused.value().dropAllowed());

  ASSERT_TRUE(model_->drop({ObjectName::ofHandle(editor)}, ObjectName::ofHandle(disk),
                           DragOperation::Default));
  const auto pictures =
      model_->icons({ObjectName::ofHandle(editor), ObjectName::ofHandle(disk)}, IconKind::Normal);
  ASSERT_TRUE(pictures && pictures.value().size() == 2);
  ASSERT_TRUE(pictures.value()[0].picture && pictures.value()[1].picture);
  EXPECT_EQ(pictures.value()[0].picture->pixels, pictures.value()[1].picture->pixels);
  const auto changed = person_.noticesOf<notices::IconChanged>();
  EXPECT_TRUE(std::any_of(changed.begin(), changed.end(),
                          [&](const notices::IconChanged& n) { return n.object == editor; }));

  const auto listed = model_->list(ObjectName::titlePath("Icons"));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed.value().size(), 2u);
  EXPECT_EQ(listed.value()[0].handle, disk);
  EXPECT_EQ(pictures.value()[1].handle, disk);
  EXPECT_EQ(pictures.value()[1].picture->width, 32);

  // The handle of an object the desktop keeps is its own across a restart.
  ASSERT_TRUE(model_->rename(ObjectName::ofHandle(editor), "Renamed"));
  ASSERT_TRUE(model_->restart());
  EXPECT_EQ(handleOf(desktop_, "Renamed"), editor);
  const auto gone = model_->list(ObjectName::ofHandle(999999));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "no object has the handle 999999");
}

// A front end names objects by their handles; the person reads their titles, and why a rename was
// refused: an icon object's title is its entry's name, which its library must take first.
TEST_F(DesktopModelTest, RefusalsNameObjectsByTheirTitlesAndSayWhy) {
  const ObjectName disk = ObjectName::ofHandle(handleOf(ObjectName::titlePath("Icons"), "disk"));
  const auto tooLong = model_->rename(disk, std::string(130, 'x'));
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error(),
            "\"disk\" kept its title: a library keeps names of at most 129 characters");
  ASSERT_TRUE(model_->rename(disk, std::string(129, 'x')));

  const auto desktop = model_->item(desktop_);
  ASSERT_TRUE(desktop);
  const auto kept = model_->remove({ObjectName::ofHandle(desktop.value().handle)});
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "\"Desktop\" belongs to the shell and cannot be deleted");
}

// Questions the front end did not answer beforehand go to the person: the file dialog, the steps
// on a modal dialog (which comes with its controls where its template puts them), the delete
// confirmation; answers given beforehand still come first.
TEST_F(DesktopModelTest, ThePersonAnswersWhatWasNotAnsweredBeforehand) {
  const ObjectName disk = ObjectName::titlePath("Icons/disk");
  person_.fileAnswer = (scratch_ / "extracted.ico").string();
  ASSERT_TRUE(model_->select(disk, PopupChoice::byText("E~xtract...")));
  ASSERT_EQ(person_.fileRequests.size(), 1u);
  EXPECT_EQ(person_.fileRequests[0].title, "Save icon file as");
  EXPECT_EQ(person_.fileRequests[0].proposedName, "disk.ico");
  EXPECT_EQ(readFile(scratch_ / "extracted.ico"), readFile(scratch_ / "disk.ico"));

  ASSERT_TRUE(model_->answerFileCancel());
  ASSERT_TRUE(model_->select(disk, PopupChoice::byText("E~xtract...")));
  EXPECT_EQ(person_.fileRequests.size(), 1u) << "the answer given beforehand came first";
  const auto chosen = person_.noticesOf<notices::FileChosen>();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].answer, (scratch_ / "extracted.ico").string());
  EXPECT_FALSE(chosen[1].answer);

  person_.dialogSteps = {DialogStep::press(106)};
  ASSERT_TRUE(
      model_->select(ObjectName::titlePath("Icons"), PopupChoice::byText("Product information")));
  ASSERT_FALSE(person_.dialogsAsked.empty());
  const ShownDialog& asked = person_.dialogsAsked[0];
  EXPECT_EQ(asked.id, 107u);
  EXPECT_TRUE(asked.modal);
  EXPECT_GT(asked.cx, 0);
  EXPECT_TRUE(std::any_of(asked.controls.begin(), asked.controls.end(), [](const ShownControl& c) {
    return c.id == 106 && c.cx > 0 && c.cy > 0;
  }));
  const auto help = person_.noticesOf<notices::HelpPanel>();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].panel, 9003u);
  EXPECT_FALSE(help[0].text.empty());
  const auto dismissed = person_.noticesOf<notices::DialogDismissed>();
  ASSERT_EQ(dismissed.size(), 1u);
  EXPECT_EQ(dismissed[0].window, asked.window);

  // Objects deleted together are confirmed once, all of them.
  person_.deleteConfirmed = false;
  const ObjectName folder = ObjectName::titlePath("Icons/folder");
  const auto kept = model_->remove({disk, folder});
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "nothing was deleted");
  ASSERT_EQ(person_.confirmations.size(), 1u);
  EXPECT_EQ(person_.confirmations[0], (std::vector<std::string>{"disk", "folder"}));
  person_.deleteConfirmed = true;
  EXPECT_TRUE(model_->remove({disk, folder}));
  EXPECT_EQ(person_.confirmations.size(), 2u) << "asked once more, for both";
  const auto left = model_->list(ObjectName::titlePath("Icons"));
  ASSERT_TRUE(left);
  EXPECT_TRUE(left.value().empty());
}

TEST_F(DesktopModelTest, ASettingsPageIsADialogWithItsTemplatePositions) {
  const auto page = model_->page(ObjectName::titlePath("Icons"), "~Library");
  ASSERT_TRUE(page) << page.error();
  const std::vector<ShownControl>& controls = page.value().controls;
  const auto field = std::find_if(controls.begin(), controls.end(),
                                  [](const ShownControl& c) { return c.id == 103; });
  ASSERT_NE(field, controls.end());
  EXPECT_EQ(field->kind, ControlKind::Entry);
  EXPECT_EQ(field->textLimit, 255u);
  EXPECT_EQ(field->text, (scratch_ / "mylib.qrx").string());
  EXPECT_EQ((std::vector<int>{field->x, field->y, field->cx, field->cy}),
            (std::vector<int>{11, 82, 101, 12}));
}

// What only reads the desktop never writes the saved desktop: a window asks at every right click,
// every paint and every key in a settings field. What changes it is saved at once.
TEST_F(DesktopModelTest, ReadsLeaveTheSavedDesktopAlone) {
  // A second name for the saved desktop: a save puts a new file in its place, and the second
  // name then holds the old one alone.
  const fs::path saved = scratch_ / "desk" / "shell" / "desktop.txt";
  fs::create_hard_link(saved, scratch_ / "watch");
  const auto rewritten = [&saved] { return fs::hard_link_count(saved) != 2; };
  const ObjectName icons = ObjectName::titlePath("Icons");
  const std::string library = (scratch_ / "mylib.qrx").string();
  EXPECT_TRUE(model_->list(desktop_));
  EXPECT_TRUE(model_->item(icons));
  EXPECT_TRUE(model_->tree(desktop_));
  EXPECT_TRUE(model_->icons({icons}, IconKind::Shown));
  EXPECT_TRUE(model_->digests({icons}));
  EXPECT_TRUE(model_->menu(icons));
  EXPECT_TRUE(model_->pages(icons));
  EXPECT_TRUE(model_->page(icons, "~Library"));
  EXPECT_TRUE(model_->openViews());
  EXPECT_TRUE(model_->drag({ObjectName::titlePath("Icons/disk")}, icons, DragOperation::Copy));
  EXPECT_TRUE(model_->open(icons, kViewContents)) << "already open: it comes to the front";
  // Typing the path the folder has, and leaving the field, changes nothing.
  EXPECT_TRUE(model_->type(icons, "~Library", 103, library));
  EXPECT_TRUE(model_->leave(icons, "~Library", 103));
  EXPECT_TRUE(model_->save());
  EXPECT_FALSE(rewritten()) << "the saved desktop was written again";

  ASSERT_TRUE(model_->rename(icons, "Sample icons"));
  EXPECT_TRUE(rewritten()) << "a change is saved at once";
}

// Templates dragged onto a folder with the default operation make new objects there, for every
// front end alike; the template stays where it was.
TEST_F(DesktopModelTest, ATemplateDroppedOnAFolderMakesANewObject) {
  ASSERT_TRUE(model_->create("QRXFolder", "Icon Folder", ObjectName::objectId("<QRX_ICONS>"),
                             "TEMPLATE=YES"));
  const std::vector<ObjectName> dragged = {ObjectName::titlePath("Tessaly/Icon Folder")};
  const auto reply = model_->drag(dragged, desktop_, DragOperation::Default);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply.value().dropAllowed());
  ASSERT_TRUE(model_->drop(dragged, desktop_, DragOperation::Default));
  EXPECT_NE(handleOf(desktop_, "Icon Folder"), 0u);
  EXPECT_NE(handleOf(ObjectName::titlePath("Tessaly"), "Icon Folder"), 0u) << "the template stays";
  const auto views = model_->openViews();
  ASSERT_TRUE(views);
  EXPECT_TRUE(std::any_of(views.value().begin(), views.value().end(), [&](const OpenViewOf& v) {
    return v.object == handleOf(desktop_, "Icon Folder") && v.view == kViewSettings;
  })) << "a new Icon Folder asks for its library";
}

// An Icon Folder shows its library as it is on disk: "Refresh now" reads it again, and so does
// a change a front end saw happen to the file, unless the desktop made that change itself.
TEST_F(DesktopModelTest, AnIconFolderReadsItsLibraryAgainAfterAChangeFromOutside) {
  const ObjectName icons = ObjectName::titlePath("Icons");
  const auto titles = [&] {
    std::vector<std::string> shown;
    const auto listed = model_->list(icons);
    for (const FolderItem& item : listed.value()) shown.push_back(item.title);
    return shown;
  };
  const auto shown = model_->shownFile(icons);
  ASSERT_TRUE(shown && shown.value());
  EXPECT_EQ(*shown.value(), (scratch_ / "mylib.qrx").string());
  EXPECT_FALSE(model_->shownFile(desktop_).value()) << "a plain folder shows no file";

  // The desktop's own change: nothing is read again, the objects stay the same ones.
  fs::copy_file(star_, scratch_ / "star.ico");
  ASSERT_TRUE(model_->drop({ObjectName::file((scratch_ / "star.ico").string())}, icons,
                           DragOperation::Default));
  const std::uint32_t disk = handleOf(icons, "disk");
  ASSERT_TRUE(model_->fileChanged(icons));
  EXPECT_EQ(handleOf(icons, "disk"), disk);
  EXPECT_EQ(titles(), (std::vector<std::string>{"disk", "folder", "star"}));

  ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "-dfolder"}).status, 0);
  ASSERT_TRUE(model_->fileChanged(icons));
  EXPECT_EQ(titles(), (std::vector<std::string>{"disk", "star"}));

  ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "folder.ico"}).status, 0);
  ASSERT_TRUE(model_->select(icons, PopupChoice::byText("Refresh now")));
  EXPECT_EQ(titles(), (std::vector<std::string>{"disk", "star", "folder"}));

  // Another program's change stays news until the folder that shows it is told, whatever the
  // desktop does meanwhile: here the watch of a second Icon Folder in the same directory comes
  // first, and something else is done before the first folder's own watch arrives.
  ASSERT_EQ(runGlyphbox(scratch_, {"other", "disk.ico"}).status, 0);
  const ObjectName other = ObjectName::titlePath("Other");
  ASSERT_TRUE(model_->create("QRXFolder", "Other", desktop_,
                             "GLYPHBOXRARY=" + (scratch_ / "other.qrx").string()));
  ASSERT_TRUE(model_->open(other, kViewContents));
  ASSERT_TRUE(model_->shownFile(other));
  ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "-dstar"}).status, 0);
  ASSERT_TRUE(model_->fileChanged(other));
  ASSERT_TRUE(model_->create("WPFolder", "Projects", desktop_, std::nullopt));
  ASSERT_TRUE(model_->fileChanged(icons));
  EXPECT_EQ(titles(), (std::vector<std::string>{"disk", "folder"}));
}

// The icon editor ends while the front end runs its own loop: pumping the shell's messages from
// it brings the new icon, told as a changed icon of the object (an open without a container
// window gets no repaint to go by).
TEST_F(DesktopModelTest, TheEditorsEndArrivesThroughThePump) {
  fs::create_directory(scratch_ / "tmp");
  scratch_.write("my editor.sh", "cp '" + star_.string() + "' \"$1\"\n");
  ASSERT_TRUE(model_->setTmp((scratch_ / "tmp").string()));
  // The command is split as a shell splits it: the quoted path with a blank is one word.
  ASSERT_TRUE(
      model_->setProgram("iconedit.exe", "/bin/sh '" + (scratch_ / "my editor.sh").string() + "'"));
  const ObjectName icons = ObjectName::titlePath("Icons");
  const std::uint32_t disk = handleOf(icons, "disk");
  person_.notices.clear();
  ASSERT_TRUE(model_->open(ObjectName::ofHandle(disk), kViewDefault));

  const auto changedIcon = [&] {
    const auto changed = person_.noticesOf<notices::IconChanged>();
    return std::any_of(changed.begin(), changed.end(),
                       [&](const notices::IconChanged& n) { return n.object == disk; });
  };
  for (int turn = 0; turn < 1000 && !changedIcon(); ++turn) {
    ASSERT_TRUE(model_->pumpMessages());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(changedIcon());
  const auto digests = model_->digests({ObjectName::ofHandle(disk)});
  ASSERT_TRUE(digests);
  EXPECT_EQ(digests.value()[0], digestOf(star_));
}

}  // namespace
}  // namespace tessaly::desktop::testing
