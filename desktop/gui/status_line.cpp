#include "desktop/gui/status_line.h"

#include "desktop/gui/folder_window.h"
#include "desktop/gui/notebook_window.h"

#include <QApplication>

namespace tessaly::desktop::gui {

StatusLine::StatusLine(std::function<FolderWindow*()> fallback) : fallback_(std::move(fallback)) {}

void StatusLine::setActingWindow(QWidget* window) { acting_ = window; }

void StatusLine::show(const QString& text) {
  if (auto* notebook = qobject_cast<NotebookWindow*>(acting_.data())) {
    notebook->showStatus(text);
    return;
  }
  auto* window = qobject_cast<FolderWindow*>(acting_.data());
  if (window == nullptr) window = fallback_();
  if (window != nullptr) window->showStatus(text);
}

void StatusLine::tone(const notices::Tone& tone) {
  QApplication::beep();
  show(QApplication::translate("StatusLine", "Alarm tone (%1 Hz, %2 ms)")
           .arg(tone.frequency)
           .arg(tone.duration));
}

}  // namespace tessaly::desktop::gui
