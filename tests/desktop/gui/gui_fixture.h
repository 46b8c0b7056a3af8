#pragma once
// The graphical desktop in the test process: a scratch directory with a library of two sample
// icons (mylib.qrx: disk, folder), a desk on a desktop of its own with its desktop window open,
// and what the tests need to find its windows and to answer its modal dialogs.

#include "desktop/gui/desk.h"
#include "desktop/gui/folder_window.h"
#include "desktop/gui/notebook_window.h"
#include "tests/support/host_runner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tessaly::desktop::gui::testing {

using tessaly::desktop::testing::Scratch;

// Processes events until `done` holds or the time is up; answers `done()`.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000);

// Runs `act` on the first visible top-level widget of type T as soon as one is shown, from the
// event loop: for modal dialogs, whose exec() blocks the call that showed them.
template <typename T>
void whenShown(std::function<void(T*)> act) {
  auto* poll = new QTimer;
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* found = qobject_cast<T*>(widget);
      if (found == nullptr || !found->isVisible()) continue;
      poll->stop();
      poll->deleteLater();
      act(found);
      return;
    }
    if (++*waited > 500) {
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(20);
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Desk& desk() { return *desk_; }
  template <typename Body>
  auto model(Body&& body) {
    return desk_->gateway().call(std::forward<Body>(body));
  }

  std::uint32_t handleOf(const std::string& titlePath);
  // Every window of the desk whose title begins with `title` and then " - ".
  FolderWindow* folderWindow(const std::string& title) const;
  NotebookWindow* notebookWindow(const std::string& title) const;
  // An Icon Folder on the desktop bound to a library of the scratch directory, and its window.
  FolderWindow* openIconFolder(const std::string& title, const std::string& library);
  // Waits until the window shows every icon of its folder.
  void waitForIcons(FolderWindow* window);
  // The picture the shell shows for an object, as the model answers it.
  QImage modelPicture(std::uint32_t handle, IconKind kind = IconKind::Normal);
  // The viewport of a folder window as it is painted, and where an object's icon stands in it.
  QImage painted(FolderWindow* window);
  QRect iconRect(FolderWindow* window, std::uint32_t handle);
  // Chooses the menu item whose text (without '&') is `text`, in the object's menu or one of its
  // cascades, as a click on it would.
  void chooseMenuItem(std::uint32_t object, const QString& text);
  QStringList menuTexts(std::uint32_t object);
  // The library's record names, as glyphbox lists them.
  std::vector<std::string> libraryNames(const std::string& library);

  Scratch scratch_;
  std::unique_ptr<Desk> desk_;
};

}  // namespace tessaly::desktop::gui::testing
