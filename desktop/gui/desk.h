#pragma once
// The graphical desktop's parts, each with one job, and what ties them together:
//   - the model gateway, the one way to the desktop model (model_gateway.h);
//   - the person at the screen, whom the model tells and asks (screen_person.h);
//   - the window registry: a window for every open view, and where it goes (window_registry.h);
//   - the objects' popup menus (object_menus.h);
//   - the status line of the window the person acts in (status_line.h);
//   - the help window and the modal dialogs (dialog_host.h).
// The windows are given the desk and take from it the parts they need.

#include "desktop/desktop_model.h"
#include "desktop/gui/dialog_host.h"
#include "desktop/gui/model_gateway.h"
#include "desktop/gui/object_menus.h"
#include "desktop/gui/screen_person.h"
#include "desktop/gui/status_line.h"
#include "desktop/gui/window_registry.h"

namespace tessaly::desktop::gui {

class Desk {
 public:
  Desk();
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Takes the desktop directory and opens the desktop folder's contents view, the desktop window.
  Status start(const DesktopOptions& options);

  ModelGateway& gateway() { return gateway_; }
  WindowRegistry& windows() { return windows_; }
  ObjectMenus& menus() { return menus_; }
  StatusLine& status() { return status_; }
  DialogHost& dialogs() { return dialogs_; }

  // The program is ending: every event loop ends now (a modal dialog's too), no question is asked
  // any more, and what is left of a script is not run.
  void quit();
  bool quitting() const { return quitting_; }

 private:
  ModelGateway gateway_;
  WindowRegistry windows_;
  StatusLine status_;
  DialogHost dialogs_;
  ObjectMenus menus_;
  ScreenPerson person_;
  bool quitting_ = false;
};

}  // namespace tessaly::desktop::gui
