#include "desktop/gui/desk.h"

#include "desktop/gui/folder_chooser.h"
#include "desktop/gui/folder_window.h"
#include "desktop/gui/help_window.h"
#include "desktop/gui/modal_dialog.h"
#include "desktop/gui/notebook_window.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/window_placement.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace tessaly::desktop::gui {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

bool isFolderView(std::uint32_t view) {
  return view == kViewContents || view == kViewTree || view == kViewDetails;
}

template <typename... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

// Where the model's waker posts its event: it may be called on any thread, also while the desk
// goes away, so the target is cleared under a lock first.
struct Desk::WakeTarget {
  std::mutex mutex;
  QObject* target = nullptr;
};

Desk::Desk() : wakeTarget_(std::make_shared<WakeTarget>()) { wakeTarget_->target = this; }

Desk::~Desk() {
  {
    std::lock_guard<std::mutex> held(wakeTarget_->mutex);
    wakeTarget_->target = nullptr;
  }
  quitting_ = true;
  // The windows hold the desk: they go first, without telling the shell (it keeps no views).
  for (auto& [window, widget] : views_) delete widget.data();
  views_.clear();
  for (auto& [window, dialog] : modals_) delete dialog.data();
  delete help_.data();
  if (model_) model_->setMessageWaker(nullptr);
  model_.reset();
}

std::optional<std::string> Desk::start(const DesktopOptions& options) {
  auto started = DesktopModel::start(options, this);
  if (!started.ok()) return started.error();
  model_ = std::move(started.value());
  std::shared_ptr<WakeTarget> target = wakeTarget_;
  model_->setMessageWaker([target] {
    std::lock_guard<std::mutex> held(target->mutex);
    if (target->target != nullptr)
      QCoreApplication::postEvent(target->target, new QEvent(kWakeEvent));
  });
  return std::nullopt;
}

bool Desk::event(QEvent* event) {
  if (event->type() != kWakeEvent) return QObject::event(event);
  // A call on the model that waits for the person pumps the messages once it has returned.
  wakePending_ = true;
  if (!busy()) settle();
  return true;
}

bool Desk::openDesktopWindow() {
  const ObjectName desktop = ObjectName::objectId("<WP_DESKTOP>");
  auto item = call([&](DesktopModel& model) { return model.item(desktop); });
  if (!item.ok()) return false;
  desktopFolder_ = item.value().handle;
  auto opened = call([&](DesktopModel& model) { return model.open(desktop, kViewContents); });
  return opened.ok() && desktopWindow() != nullptr;
}

FolderWindow* Desk::desktopWindow() const {
  for (const auto& [window, widget] : views_) {
    auto* folder = qobject_cast<FolderWindow*>(widget.data());
    if (folder != nullptr && folder->folder() == desktopFolder_) return folder;
  }
  return nullptr;
}

void Desk::settle() {
  if (settling_ || !model_) return;
  settling_ = true;
  // Each round may change more (a window that opens lists its folder); a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    if (wakePending_) {
      wakePending_ = false;
      ++depth_;
      const Status pumped = model_->pumpMessages();
      --depth_;
      if (!pumped.ok()) showStatus(textOf(pumped.error()));
    }
    syncViews();
    const std::set<std::uint32_t> folders = std::exchange(changedFolders_, {});
    const std::set<std::uint32_t> icons = std::exchange(changedIcons_, {});
    for (QWidget* widget : viewWindows()) {
      if (auto* folder = qobject_cast<FolderWindow*>(widget)) {
        if (folders.contains(folder->folder())) folder->contentsChanged();
        if (!icons.empty()) folder->iconsChanged(icons);
        folder->fetchWanted();
      }
      if (folders.empty()) continue;
      // A renamed object's windows take its new title.
      const std::uint32_t object = qobject_cast<FolderWindow*>(widget) != nullptr
                                       ? qobject_cast<FolderWindow*>(widget)->folder()
                                       : qobject_cast<NotebookWindow*>(widget)->object();
      auto item =
          call([&](DesktopModel& model) { return model.item(ObjectName::ofHandle(object)); });
      if (!item.ok()) continue;
      if (auto* folder = qobject_cast<FolderWindow*>(widget)) folder->retitle(item.value().title);
      if (auto* notebook = qobject_cast<NotebookWindow*>(widget))
        notebook->retitle(item.value().title);
    }
    if (changedFolders_.empty() && changedIcons_.empty() && !wakePending_) break;
  }
  settling_ = false;
}

void Desk::syncViews() {
  auto listed = call([](DesktopModel& model) { return model.openViews(); });
  if (!listed.ok()) return;
  std::set<std::uintptr_t> live;
  std::set<std::uint32_t> open;
  std::vector<OpenViewOf> fresh;
  for (const OpenViewOf& view : listed.value()) {
    live.insert(view.window);
    if (isFolderView(view.view)) open.insert(view.object);
    if (!views_.contains(view.window)) fresh.push_back(view);
  }
  // Objects that opened or closed show their other icon now.
  for (std::uint32_t object : open)
    if (!openObjects_.contains(object)) changedIcons_.insert(object);
  for (std::uint32_t object : openObjects_)
    if (!open.contains(object)) changedIcons_.insert(object);
  openObjects_ = std::move(open);

  for (auto it = views_.begin(); it != views_.end();) {
    if (live.contains(it->first) && it->second) {
      ++it;
      continue;
    }
    QPointer<QWidget> gone = it->second;
    it = views_.erase(it);
    if (auto* folder = qobject_cast<FolderWindow*>(gone.data())) folder->closeFromShell();
    if (auto* notebook = qobject_cast<NotebookWindow*>(gone.data())) notebook->closeFromShell();
  }
  for (const OpenViewOf& view : fresh) {
    if (!isFolderView(view.view) && view.view != kViewSettings) continue;
    auto item =
        call([&](DesktopModel& model) { return model.item(ObjectName::ofHandle(view.object)); });
    if (!item.ok()) continue;
    QWidget* window = nullptr;
    if (view.view == kViewSettings) {
      window = new NotebookWindow(*this, view, item.value());
    } else if (item.value().folder) {
      window = new FolderWindow(*this, view, item.value());
    }
    if (window == nullptr) continue;
    views_[view.window] = window;
    if (view.object == desktopFolder_ && view.view == kViewContents) {
      // The desktop window is the program: closing it ends the session.
      window->resize(680, 460);
      window->move(24, 24);
      connect(window, &QObject::destroyed, this, [this] {
        if (!quitting_) quit();
      });
    } else {
      // Cascaded below the desktop window's first row of objects.
      const int step = 36 * (placed_++ % 8);
      window->move(140 + step, 150 + step);
    }
    window->show();
    window->raise();
  }
}

void Desk::raiseView(std::uintptr_t viewWindow) {
  const auto found = views_.find(viewWindow);
  if (found == views_.end() || !found->second) return;
  found->second->show();
  found->second->raise();
  found->second->activateWindow();
}

std::vector<QWidget*> Desk::viewWindows() const {
  std::vector<QWidget*> windows;
  for (const auto& [window, widget] : views_)
    if (widget) windows.push_back(widget.data());
  return windows;
}

HelpWindow* Desk::helpWindow() const { return help_.data(); }

ModalDialog* Desk::modalDialog() const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (it->second) return it->second.data();
  return nullptr;
}

void Desk::quit() {
  quitting_ = true;
  // Every event loop ends now, a modal dialog's too. (quit() would first ask every window to
  // close, and a dialog the shell still runs refuses: the program would not end.)
  QCoreApplication::exit(0);
}

void Desk::setActingWindow(QWidget* window) { actingWindow_ = window; }

void Desk::showStatus(const QString& text) {
  auto* window = qobject_cast<FolderWindow*>(actingWindow_.data());
  if (window == nullptr) window = desktopWindow();
  if (window != nullptr) window->showStatus(text);
}

QWidget* Desk::dialogParent() const {
  if (ModalDialog* modal = modalDialog()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (actingWindow_) return actingWindow_->window();
  return desktopWindow();
}

std::unique_ptr<QMenu> Desk::buildMenu(std::uint32_t object, QWidget* parent) {
  const ObjectName name = ObjectName::ofHandle(object);
  auto entries = call([&](DesktopModel& model) { return model.menu(name); });
  if (!entries.ok()) {
    showStatus(textOf(entries.error()));
    return nullptr;
  }
  auto menu = std::make_unique<QMenu>(parent);
  std::vector<QMenu*> levels{menu.get()};
  for (const MenuEntry& entry : entries.value()) {
    if (entry.inert) continue;
    levels.resize(std::min(levels.size(), static_cast<std::size_t>(entry.depth) + 1));
    QMenu* into = levels.back();
    if (entry.separator) {
      into->addSeparator();  // the menu drops separators that end up first, last or doubled
    } else if (entry.cascade) {
      levels.push_back(into->addMenu(mnemonicText(entry.text)));
    } else {
      QAction* action = into->addAction(mnemonicText(entry.text));
      action->setEnabled(entry.enabled);
      if (entry.checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
      const std::uint32_t id = entry.id;
      connect(action, &QAction::triggered, this, [this, name, id] {
        act([&](DesktopModel& model) { return model.choose(name, id); });
      });
    }
  }
  return menu;
}

void Desk::popUpMenu(std::uint32_t object, const QPoint& globalPos, QWidget* window) {
  std::unique_ptr<QMenu> menu = buildMenu(object, window);
  if (menu) menu->exec(globalPos);
}

void Desk::notice(const Notice& notice) {
  std::visit(Overloaded{
                 [this](const notices::DialogDismissed& n) {
                   const auto found = modals_.find(n.window);
                   if (found == modals_.end()) return;
                   QPointer<ModalDialog> dialog = found->second;
                   modals_.erase(found);
                   if (!dialog) return;
                   // The help window may have been shown over the dialog; if it is still
                   // open, it stays.
                   if (help_ && help_->parentWidget() == dialog) {
                     const bool open = help_->isVisible();
                     help_->setParent(nullptr, Qt::Window);
                     if (open) help_->show();
                   }
                   dialog->hide();
                   dialog->deleteLater();
                 },
                 [this](const notices::Tone& n) {
                   QApplication::beep();
                   showStatus(tr("Alarm tone (%1 Hz, %2 ms)").arg(n.frequency).arg(n.duration));
                 },
                 [this](const notices::HelpPanel& n) { showHelp(n); },
                 [this](const notices::IconChanged& n) { changedIcons_.insert(n.object); },
                 [this](const notices::FolderChanged& n) { changedFolders_.insert(n.folder); },
                 [this](const notices::Message& n) { showStatus(textOf(n.text)); },
                 [](const auto&) {},
             },
             notice);
}

void Desk::showHelp(const notices::HelpPanel& help) {
  if (!help_) help_ = new HelpWindow;
  // Over a modal dialog the help window belongs to it, or the dialog would keep the person
  // from it.
  QWidget* over = modalDialog();
  if (help_->parentWidget() != over) help_->setParent(over, Qt::Window);
  help_->showPanel(help, over != nullptr ? over : dialogParent());
}

std::optional<std::string> Desk::chooseFile(const FileRequest& request) {
  QFileDialog dialog(dialogParent(), textOf(request.title));
  frameAsDialog(&dialog);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.saveAs ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.saveAs ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("OS/2 icons (*.ico *.ICO)"), tr("All files (*)")});
  const QFileInfo proposed(textOf(request.proposedName));
  dialog.setDirectory(proposed.isAbsolute() ? proposed.absolutePath() : QDir::currentPath());
  dialog.selectFile(proposed.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<DialogStep> Desk::nextDialogStep(const Dialog& dialog) {
  if (quitting_) return std::nullopt;
  QPointer<ModalDialog>& shown = modals_[dialog.window];
  if (!shown) {
    shown = new ModalDialog(dialog, dialogParent());
  } else {
    shown->refresh(dialog);
  }
  QPointer<ModalDialog> asking = shown;
  std::optional<DialogStep> step = asking->nextStep();
  return asking ? step : std::nullopt;
}

bool Desk::confirmDelete(const std::string& title, std::uint32_t) {
  if (quitting_) return false;
  QMessageBox box(QMessageBox::Question, tr("Delete"), tr("Delete \"%1\"?").arg(textOf(title)),
                  QMessageBox::NoButton, dialogParent());
  frameAsDialog(&box);
  QPushButton* yes = box.addButton(tr("&Delete"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  box.exec();
  return box.clickedButton() == yes;
}

std::optional<std::uint32_t> Desk::chooseFolder(const FolderRequest& request) {
  if (quitting_) return std::nullopt;
  FolderChooser chooser(request, dialogParent());
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return chooser.chosen();
}

}  // namespace tessaly::desktop::gui
