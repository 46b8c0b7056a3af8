#pragma once
// Where the graphical desktop says what the shell answers: the status line of the folder window
// or settings notebook the person acts in (the desktop window's when there is none), for
// messages, failures and the shell's alarm tone.

#include "desktop/desktop_person.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace tessaly::desktop::gui {

class FolderWindow;

class StatusLine {
 public:
  // `fallback` answers the window that shows what no acting window shows (the desktop window).
  explicit StatusLine(std::function<FolderWindow*()> fallback);

  // The window the person acts in; any other than a folder window or a notebook leaves the
  // fallback to show.
  void setActingWindow(QWidget* window);
  QWidget* actingWindow() const { return acting_.data(); }

  void show(const QString& text);
  // The alarm tone: sounded, and said in words.
  void tone(const notices::Tone& tone);

 private:
  std::function<FolderWindow*()> fallback_;
  QPointer<QWidget> acting_;
};

}  // namespace tessaly::desktop::gui
