#pragma once
// An object's settings notebook in a window: one tab for every page the object added that has a
// dialog (the stand-in's own General, View, Include and Sort pages have none and are left out),
// each built from its dialog template. What the person does on a page goes to the shell as it
// happens: typing into an entry field, pressing a button, and moving the focus, so that a field
// the person leaves (for another control, another page or another window) tells the page's
// dialog procedure that it lost the focus.

#include "desktop/desktop_model.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QTabWidget;

namespace tessaly::desktop::gui {

class Desk;
class DialogForm;

class NotebookWindow : public QWidget {
  Q_OBJECT

 public:
  NotebookWindow(Desk& desk, const OpenViewOf& view, const FolderItem& object);
  ~NotebookWindow() override;

  std::uint32_t object() const { return view_.object; }
  std::uintptr_t viewWindow() const { return view_.window; }
  QTabWidget* tabs() const { return tabs_; }
  DialogForm* page(const std::string& tab) const;

  void retitle(const std::string& title);
  // What the shell or the model has to say about the person's last step on a page (a path the
  // page did not take, and why), under the pages.
  void showStatus(const QString& text);
  QString statusText() const;
  // The shell closed the view: the window goes without telling the shell again.
  void closeFromShell();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Page {
    std::string tab;
    DialogForm* form = nullptr;
    std::optional<std::uint32_t> shellFocus;  // the control the shell was last told has it
  };
  void refresh(Page& page);
  void focusMoved(Page& page, std::optional<std::uint32_t> to);

  Desk& desk_;
  OpenViewOf view_;
  QTabWidget* tabs_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<Page> pages_;
  bool closingFromShell_ = false;
};

}  // namespace tessaly::desktop::gui
