#include "desktop/gui/notebook_window.h"

#include "desktop/gui/desk.h"
#include "desktop/gui/dialog_form.h"
#include "desktop/gui/pictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaly::desktop::gui {

NotebookWindow::NotebookWindow(Desk& desk, const OpenViewOf& view, const FolderItem& object)
    : desk_(desk), view_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::Window);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  const ObjectName name = ObjectName::ofHandle(object.handle);
  ModelGateway& gateway = desk_.gateway();
  auto listed = gateway.call([&](DesktopModel& model) { return model.pages(name); });
  if (listed.ok()) {
    for (const SettingsTab& tab : listed.value()) {
      if (!tab.hasDialog) continue;
      auto dialog = gateway.call([&](DesktopModel& model) { return model.page(name, tab.tab); });
      if (!dialog.ok()) continue;
      auto* form = new DialogForm(dialog.value(), tabs_);
      std::optional<std::uint32_t> focused;
      for (const ShownControl& control : dialog.value().controls)
        if (control.focused) focused = control.id;
      pages_.push_back({tab.tab, form, focused});
      tabs_->addTab(form, mnemonicText(tab.tab));
      form->takeShellFocus(dialog.value());
    }
  }
  // Connected once every page is in place: the vector no longer moves.
  for (Page& page : pages_) {
    Page* at = &page;
    const std::string tab = page.tab;
    connect(page.form, &DialogForm::edited, this,
            [this, at, name](std::uint32_t id, const QString& text) {
              at->shellFocus = id;  // typing puts the shell's focus into the field
              desk_.status().setActingWindow(this);
              desk_.gateway().act([&](DesktopModel& model) {
                return model.type(name, at->tab, id, text.toStdString());
              });
              refresh(*at);
            });
    connect(page.form, &DialogForm::pressed, this, [this, at, name](std::uint32_t id) {
      at->shellFocus = id;
      desk_.status().setActingWindow(this);
      desk_.gateway().act([&](DesktopModel& model) { return model.press(name, at->tab, id); });
      refresh(*at);
    });
    connect(page.form, &DialogForm::focusEntered, this,
            [this, at](std::uint32_t id) { focusMoved(*at, id); });
    connect(page.form, &DialogForm::focusLeft, this,
            [this, at](std::uint32_t) { focusMoved(*at, std::nullopt); });
  }
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  if (pages_.empty()) {
    layout->removeWidget(tabs_);
    tabs_->hide();
    layout->addWidget(new QLabel(tr("This object has no settings pages to show."), this));
  }
  retitle(object.title);
}

NotebookWindow::~NotebookWindow() {
  // The window loses the focus as it goes, after its pages are gone: nothing is told any more.
  for (Page& page : pages_) page.form->disconnect(this);
}

DialogForm* NotebookWindow::page(const std::string& tab) const {
  for (const Page& page : pages_)
    if (page.tab == tab) return page.form;
  return nullptr;
}

void NotebookWindow::focusMoved(Page& page, std::optional<std::uint32_t> to) {
  if (to == page.shellFocus || closingFromShell_) return;
  const std::optional<std::uint32_t> from = page.shellFocus;
  page.shellFocus = to;
  const ObjectName name = ObjectName::ofHandle(object());
  desk_.status().setActingWindow(this);
  status_->clear();
  if (to) {
    desk_.gateway().act([&](DesktopModel& model) { return model.focus(name, page.tab, *to); });
  } else if (from && page.form->isEntry(*from)) {
    // The focus went elsewhere (another page, another window): the shell moves it on, and the
    // field loses it there too.
    desk_.gateway().act([&](DesktopModel& model) { return model.leave(name, page.tab, *from); });
  }
  refresh(page);
}

void NotebookWindow::refresh(Page& page) {
  auto dialog = desk_.gateway().call(
      [&](DesktopModel& model) { return model.page(ObjectName::ofHandle(object()), page.tab); });
  if (dialog.ok()) page.form->refresh(dialog.value());
}

void NotebookWindow::showStatus(const QString& text) { status_->setText(text); }

QString NotebookWindow::statusText() const { return status_->text(); }

void NotebookWindow::retitle(const std::string& title) {
  setWindowTitle(textOf(title) + tr(" - Settings"));
}

void NotebookWindow::closeFromShell() {
  closingFromShell_ = true;
  close();
}

void NotebookWindow::closeEvent(QCloseEvent* event) {
  if (!closingFromShell_) {
    // A field that has the focus loses it as the notebook goes, before the view is closed.
    for (Page& page : pages_) {
      if (page.form->isAncestorOf(focusWidget())) focusMoved(page, std::nullopt);
    }
    closingFromShell_ = true;
    const std::uint32_t handle = object();
    const std::uintptr_t window = viewWindow();
    desk_.gateway().act(
        [&](DesktopModel& model) { return model.closeView(ObjectName::ofHandle(handle), window); });
  }
  event->accept();
}

}  // namespace tessaly::desktop::gui
