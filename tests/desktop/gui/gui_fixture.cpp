#include "gui_fixture.h"

#include "desktop/gui/folder_model.h"
#include "desktop/gui/icon_delegate.h"
#include "desktop/gui/pictures.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTest>

#include <sstream>

namespace tessaly::desktop::gui::testing {

using tessaly::desktop::testing::runGlyphbox;

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
  return QTest::qWaitFor(done, milliseconds);
}

void GuiTest::SetUp() {
  scratch_.sampleIcon("disk", "disk.ico");
  scratch_.sampleIcon("folder", "folder.ico");
  ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "disk.ico", "folder.ico"}).status, 0);
  desk_ = std::make_unique<Desk>();
  DesktopOptions options;
  options.directory = (scratch_ / "desk").string();
  options.modulePath = {QRX_MODULE_DIR};
  const Status started = desk_->start(options);
  ASSERT_TRUE(started) << started.error();
}

void GuiTest::TearDown() { desk_.reset(); }

std::uint32_t GuiTest::handleOf(const std::string& titlePath) {
  auto item = model([&](DesktopModel& m) { return m.item(ObjectName::titlePath(titlePath)); });
  return item.ok() ? item.value().handle : 0;
}

FolderWindow* GuiTest::folderWindow(const std::string& title) const {
  for (QWidget* widget : desk_->windows().viewWindows()) {
    auto* window = qobject_cast<FolderWindow*>(widget);
    if (window != nullptr &&
        window->windowTitle().startsWith(QString::fromStdString(title) + " - "))
      return window;
  }
  return nullptr;
}

NotebookWindow* GuiTest::notebookWindow(const std::string& title) const {
  for (QWidget* widget : desk_->windows().viewWindows()) {
    auto* window = qobject_cast<NotebookWindow*>(widget);
    if (window != nullptr && window->windowTitle() == QString::fromStdString(title) + " - Settings")
      return window;
  }
  return nullptr;
}

FolderWindow* GuiTest::openIconFolder(const std::string& title, const std::string& library) {
  const auto made = model([&](DesktopModel& m) {
    return m.create("QRXFolder", title, ObjectName::objectId("<WP_DESKTOP>"),
                    "GLYPHBOXRARY=" + (scratch_ / library).string());
  });
  EXPECT_TRUE(made.ok()) << made.error();
  const auto opened =
      model([&](DesktopModel& m) { return m.open(ObjectName::titlePath(title), kViewContents); });
  EXPECT_TRUE(opened.ok()) << opened.error();
  FolderWindow* window = folderWindow(title);
  if (window != nullptr) waitForIcons(window);
  return window;
}

void GuiTest::waitForIcons(FolderWindow* window) {
  window->show();
  EXPECT_TRUE(waitUntil([window] {
    FolderModel& folder = window->itemModel();
    for (int row = 0; row < folder.rowCount(); ++row) {
      const QModelIndex index = folder.index(row, 0);
      // Laid out by the view (which it does on a timer of its own), and painted with its icon.
      if (window->itemView()->visualRect(index).isEmpty() ||
          index.data(FolderModel::IconRole).value<QPixmap>().isNull()) {
        window->itemView()->viewport()->repaint();
        return false;
      }
    }
    return true;
  }));
}

QImage GuiTest::modelPicture(std::uint32_t handle, IconKind kind) {
  auto icons =
      model([&](DesktopModel& m) { return m.icons({ObjectName::ofHandle(handle)}, kind); });
  if (!icons.ok() || icons.value().empty() || !icons.value().front().picture) return {};
  return imageOf(*icons.value().front().picture);
}

QImage GuiTest::painted(FolderWindow* window) {
  return window->itemView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
}

QRect GuiTest::iconRect(FolderWindow* window, std::uint32_t handle) {
  const int row = window->itemModel().rowOf(handle);
  const QModelIndex index = window->itemModel().index(row, 0);
  const QPixmap pixmap = index.data(FolderModel::IconRole).value<QPixmap>();
  return IconDelegate::iconRect(window->itemView()->visualRect(index),
                                pixmap.deviceIndependentSize().toSize(),
                                IconDelegate::Layout::Icons);
}

namespace {

QList<QAction*> allActions(QMenu* menu) {
  QList<QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) {
      actions << action;
      actions << allActions(action->menu());
    } else if (!action->isSeparator()) {
      actions << action;
    }
  }
  return actions;
}

}  // namespace

void GuiTest::chooseMenuItem(std::uint32_t object, const QString& text) {
  std::unique_ptr<QMenu> menu = desk_->menus().build(object, nullptr);
  ASSERT_TRUE(menu);
  for (QAction* action : allActions(menu.get())) {
    if (action->menu() == nullptr && action->text().remove('&') == text) {
      action->trigger();
      return;
    }
  }
  ADD_FAILURE() << "the menu has no item " << text.toStdString();
}

QStringList GuiTest::menuTexts(std::uint32_t object) {
  std::unique_ptr<QMenu> menu = desk_->menus().build(object, nullptr);
  QStringList texts;
  if (!menu) return texts;
  for (QAction* action : allActions(menu.get())) texts << action->text().remove('&');
  return texts;
}

std::vector<std::string> GuiTest::libraryNames(const std::string& library) {
  const auto listed = runGlyphbox(scratch_, {library, "-v"});
  std::vector<std::string> names;
  bool inTable = false;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("-----")) {
      inTable = true;
      continue;
    }
    if (!inTable || line.empty()) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

}  // namespace tessaly::desktop::gui::testing
