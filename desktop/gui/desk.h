#pragma once
// The graphical desktop's one connection to the desktop model. Every call on the model goes
// through Desk::call, so that
//   - once the outermost call has returned, the windows are brought up to date: folders whose
//     contents changed are listed again, changed icons fetched again, and a window opens for
//     every view the shell opened (and closes for every view it closed);
//   - no second call starts while one waits for the person: a modal dialog, a file dialog or a
//     confirmation runs a nested event loop, and what the windows would ask meanwhile waits;
//   - the shell's messages (the end of an icon editor) are pumped from Qt's event loop when the
//     model's waker says they have come, never in the middle of another call.
// Desk is also the model's Person: it shows what the shell shows (dialogs, help, tones in a
// status line) and asks the person at the screen what only they can answer.

#include "desktop/desktop_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMenu;
class QPoint;
class QWidget;

namespace tessaly::desktop::gui {

class FolderWindow;
class HelpWindow;
class ModalDialog;
class NotebookWindow;

class Desk : public QObject, public Person {
  Q_OBJECT

 public:
  Desk();
  ~Desk() override;
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Takes the desktop directory; the reason in words when it cannot.
  std::optional<std::string> start(const DesktopOptions& options);
  // Opens the desktop folder's contents view: the desktop window.
  bool openDesktopWindow();
  FolderWindow* desktopWindow() const;
  // The model itself, for a caller that runs commands of its own inside call().
  DesktopModel& model() { return *model_; }

  // One call on the model (see above). Answers what `body` answers.
  template <typename Body>
  auto call(Body&& body) {
    ++depth_;
    auto result = body(*model_);
    --depth_;
    if (depth_ == 0) settle();
    return result;
  }
  bool busy() const { return depth_ > 0; }

  // A model call made for the person: a failure is shown in the status line. Answers whether
  // it succeeded.
  template <typename Body>
  bool act(Body&& body) {
    const auto result = call(std::forward<Body>(body));
    if (!result.ok()) showStatus(QString::fromStdString(result.error()));
    return result.ok();
  }

  // The window the person acts in, whose status line shows what the shell answers.
  void setActingWindow(QWidget* window);
  void showStatus(const QString& text);

  // Whether the object has a folder view open now (its icon is then its open icon).
  bool isOpen(std::uint32_t object) const { return openObjects_.contains(object); }
  std::uint32_t desktopFolder() const { return desktopFolder_; }

  // An object's popup menu as the shell and its class build it, without the items the stand-in
  // shows but carries out nowhere; choosing an item carries it out. Nothing when the object is
  // gone.
  std::unique_ptr<QMenu> buildMenu(std::uint32_t object, QWidget* parent);
  // The same menu, popped up at a place on the screen.
  void popUpMenu(std::uint32_t object, const QPoint& globalPos, QWidget* window);

  // Brings the window of an open view to the front.
  void raiseView(std::uintptr_t viewWindow);
  // The windows of the open views now shown.
  std::vector<QWidget*> viewWindows() const;
  HelpWindow* helpWindow() const;
  ModalDialog* modalDialog() const;
  // The program is ending: what is left of a script is not run.
  bool quitting() const { return quitting_; }
  void quit();

  // Person
  void notice(const Notice& notice) override;
  std::optional<std::string> chooseFile(const FileRequest& request) override;
  std::optional<DialogStep> nextDialogStep(const Dialog& dialog) override;
  bool confirmDelete(const std::string& title, std::uint32_t object) override;
  std::optional<std::uint32_t> chooseFolder(const FolderRequest& request) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void settle();
  void syncViews();
  QWidget* dialogParent() const;
  void showHelp(const notices::HelpPanel& help);

  std::unique_ptr<DesktopModel> model_;
  int depth_ = 0;
  bool settling_ = false;
  bool wakePending_ = false;
  struct WakeTarget;
  std::shared_ptr<WakeTarget> wakeTarget_;

  std::uint32_t desktopFolder_ = 0;
  std::set<std::uint32_t> changedFolders_;
  std::set<std::uint32_t> changedIcons_;
  std::set<std::uint32_t> openObjects_;
  // A window for each open view the graphical desktop shows, by the view's window handle.
  std::map<std::uintptr_t, QPointer<QWidget>> views_;
  QPointer<QWidget> actingWindow_;
  std::map<std::uintptr_t, QPointer<ModalDialog>> modals_;  // by the dialog's window
  QPointer<HelpWindow> help_;
  int placed_ = 0;  // windows placed so far, for the next one's position
  bool quitting_ = false;
};

}  // namespace tessaly::desktop::gui
