#include "desktop/gui/help_window.h"

#include "desktop/gui/pictures.h"
#include "desktop/gui/window_placement.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <vector>

namespace tessaly::desktop::gui {
namespace {

// A paragraph of a panel: lines of the same indentation with no blank line between them, or an
// item ("- ") with the lines indented to its text.
struct Paragraph {
  int indent = 0;
  bool item = false;
  bool heading = false;  // one line standing over more deeply indented text
  int lines = 0;
  QString text;
  int textColumn() const { return indent + (item ? 2 : 0); }
};

std::vector<Paragraph> paragraphsOf(const QString& text) {
  std::vector<Paragraph> paragraphs;
  bool open = false;
  for (const QString& line : text.split('\n')) {
    if (line.trimmed().isEmpty()) {
      open = false;
      continue;
    }
    int indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const QString body = line.mid(indent).trimmed();
    const bool item = body.startsWith("- ");
    if (open && !item && indent == paragraphs.back().textColumn()) {
      paragraphs.back().text += ' ' + body;
      ++paragraphs.back().lines;
      continue;
    }
    paragraphs.push_back({indent, item, false, 1, item ? body.mid(2) : body});
    open = true;
  }
  for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i) {
    Paragraph& now = paragraphs[i];
    now.heading = !now.item && now.lines == 1 && paragraphs[i + 1].indent > now.indent;
  }
  return paragraphs;
}

QString htmlOf(const QString& text) {
  QString html;
  for (const Paragraph& paragraph : paragraphsOf(text)) {
    const QString shown = paragraph.text.toHtmlEscaped();
    const int margin = 8 * paragraph.indent;
    if (paragraph.heading) {
      html += QString("<p style=\"margin-left:%1px; margin-top:10px\"><b>%2</b></p>")
                  .arg(margin)
                  .arg(shown);
    } else if (paragraph.item) {
      html += QString("<p style=\"margin-left:%1px; text-indent:-12px\">&bull;&nbsp;%2</p>")
                  .arg(margin + 12)
                  .arg(shown);
    } else {
      html += QString("<p style=\"margin-left:%1px\">%2</p>").arg(margin).arg(shown);
    }
  }
  return html;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont bigger = title_->font();
  bigger.setBold(true);
  bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
  title_->setFont(bigger);
  text_ = new QTextBrowser(this);
  text_->setLineWrapMode(QTextEdit::WidgetWidth);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  layout->addWidget(title_);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  resize(560, 420);
}

void HelpWindow::showPanel(const notices::HelpPanel& panel, const QWidget* owner) {
  if (panel.found) {
    setWindowTitle(tr("Help - %1").arg(textOf(panel.title)));
    title_->setText(textOf(panel.title));
    text_->setHtml(htmlOf(textOf(panel.text)));
  } else {
    setWindowTitle(tr("Help"));
    title_->setText(tr("No help"));
    text_->setPlainText(tr("Help panel %1 is not in the help library %2.")
                            .arg(panel.panel)
                            .arg(textOf(panel.library)));
  }
  if (!isVisible()) placeOver(this, owner);
  show();
  raise();
  activateWindow();
}

QString HelpWindow::panelText() const { return text_->toPlainText(); }

void HelpWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Shown over a dialog, the help window gives the keys back to it.
  if (QWidget* dialog = parentWidget()) dialog->activateWindow();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tessaly::desktop::gui
