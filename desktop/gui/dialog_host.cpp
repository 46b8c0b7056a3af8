#include "desktop/gui/dialog_host.h"

#include "desktop/gui/folder_chooser.h"
#include "desktop/gui/help_window.h"
#include "desktop/gui/modal_dialog.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/status_line.h"
#include "desktop/gui/window_placement.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace tessaly::desktop::gui {

DialogHost::DialogHost(StatusLine& status, std::function<QWidget*()> fallbackParent)
    : status_(status), fallbackParent_(std::move(fallbackParent)) {}

DialogHost::~DialogHost() { closeAll(); }

void DialogHost::closeAll() {
  for (auto& [window, dialog] : modals_) delete dialog.data();
  modals_.clear();
  delete help_.data();
}

HelpWindow* DialogHost::helpWindow() const { return help_.data(); }

ModalDialog* DialogHost::modalDialog() const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (it->second) return it->second.data();
  return nullptr;
}

QWidget* DialogHost::parentForQuestion() const {
  if (ModalDialog* modal = modalDialog()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* acting = status_.actingWindow()) return acting->window();
  return fallbackParent_();
}

void DialogHost::showHelp(const notices::HelpPanel& help) {
  if (!help_) help_ = new HelpWindow;
  // Over a modal dialog the help window belongs to it, or the dialog would keep the person
  // from it.
  QWidget* over = modalDialog();
  if (help_->parentWidget() != over) help_->setParent(over, Qt::Window);
  help_->showPanel(help, over != nullptr ? over : parentForQuestion());
}

void DialogHost::dismissed(const notices::DialogDismissed& dismissal) {
  const auto found = modals_.find(dismissal.window);
  if (found == modals_.end()) return;
  QPointer<ModalDialog> dialog = found->second;
  modals_.erase(found);
  if (!dialog) return;
  // The help window may have been shown over the dialog; if it is still open, it stays.
  if (help_ && help_->parentWidget() == dialog) {
    const bool open = help_->isVisible();
    help_->setParent(nullptr, Qt::Window);
    if (open) help_->show();
  }
  dialog->hide();
  dialog->deleteLater();
}

std::optional<std::string> DialogHost::chooseFile(const FileRequest& request) {
  QFileDialog dialog(parentForQuestion(), textOf(request.title));
  frameAsDialog(&dialog);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.saveAs ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.saveAs ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(
      {QFileDialog::tr("OS/2 icons (*.ico *.ICO)"), QFileDialog::tr("All files (*)")});
  const QFileInfo proposed(textOf(request.proposedName));
  dialog.setDirectory(proposed.isAbsolute() ? proposed.absolutePath() : QDir::currentPath());
  dialog.selectFile(proposed.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<DialogStep> DialogHost::nextDialogStep(const ShownDialog& dialog) {
  if (ending_) return std::nullopt;
  QPointer<ModalDialog>& shown = modals_[dialog.window];
  if (!shown) {
    shown = new ModalDialog(dialog, parentForQuestion());
  } else {
    shown->refresh(dialog);
  }
  QPointer<ModalDialog> asking = shown;
  std::optional<DialogStep> step = asking->nextStep();
  return asking ? step : std::nullopt;
}

bool DialogHost::confirmDelete(const DeleteRequest& request) {
  if (ending_ || request.titles.empty()) return false;
  const QString question =
      request.titles.size() == 1
          ? QMessageBox::tr("Delete \"%1\"?").arg(textOf(request.titles.front()))
          : QMessageBox::tr("Delete these %1 objects?").arg(request.titles.size());
  QMessageBox box(QMessageBox::Question, QMessageBox::tr("Delete"), question, QMessageBox::NoButton,
                  parentForQuestion());
  frameAsDialog(&box);
  if (request.titles.size() > 1) {
    QStringList titles;
    for (const std::string& title : request.titles) titles << textOf(title);
    box.setDetailedText(titles.join('\n'));
    box.setInformativeText(titles.mid(0, 3).join(", ") + (titles.size() > 3 ? ", ..." : ""));
  }
  QPushButton* yes = box.addButton(QMessageBox::tr("&Delete"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  box.exec();
  return box.clickedButton() == yes;
}

bool DialogHost::confirmEndWhileEditing() {
  if (ending_) return true;
  QMessageBox box(QMessageBox::Warning, QMessageBox::tr("Close the desktop"),
                  QMessageBox::tr("The icon editor is still open."), QMessageBox::NoButton,
                  parentForQuestion());
  frameAsDialog(&box);
  box.setInformativeText(QMessageBox::tr(
      "What it saves reaches its library only while the desktop runs: close the editor first."));
  QPushButton* end = box.addButton(QMessageBox::tr("Close the &desktop"), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == end;
}

void DialogHost::tellCannotStart(const std::string& why) {
  QString sentence = textOf(why);
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  if (!sentence.endsWith('.')) sentence += '.';
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                  QMessageBox::tr("The desktop cannot be opened."), QMessageBox::Ok);
  frameAsDialog(&box);
  box.setInformativeText(sentence);
  box.exec();
}

std::optional<std::uint32_t> DialogHost::chooseFolder(const FolderRequest& request) {
  if (ending_) return std::nullopt;
  FolderChooser chooser(request, parentForQuestion());
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return chooser.chosen();
}

}  // namespace tessaly::desktop::gui
