#include "desktop/gui/help_window.h"

#include "desktop/gui/pictures.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tessaly::desktop::gui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont bigger = title_->font();
  bigger.setBold(true);
  bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
  title_->setFont(bigger);
  text_ = new QTextBrowser(this);
  // The panels are written as plain text laid out in lines of their own.
  text_->setLineWrapMode(QTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  layout->addWidget(title_);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  resize(620, 460);
}

void HelpWindow::showPanel(const notices::HelpPanel& panel) {
  if (panel.found) {
    setWindowTitle(tr("Help - %1").arg(textOf(panel.title)));
    title_->setText(textOf(panel.title));
    text_->setPlainText(textOf(panel.text));
  } else {
    setWindowTitle(tr("Help"));
    title_->setText(tr("No help"));
    text_->setPlainText(tr("Help panel %1 is not in the help library %2.")
                            .arg(panel.panel)
                            .arg(textOf(panel.library)));
  }
  show();
  raise();
  activateWindow();
}

QString HelpWindow::panelText() const { return text_->toPlainText(); }

}  // namespace tessaly::desktop::gui
