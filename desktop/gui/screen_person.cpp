#include "desktop/gui/screen_person.h"

#include "desktop/gui/dialog_host.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/status_line.h"
#include "desktop/gui/window_registry.h"

namespace tessaly::desktop::gui {
namespace {

template <typename... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

void ScreenPerson::notice(const Notice& notice) {
  std::visit(Overloaded{
                 [this](const notices::DialogDismissed& n) { dialogs_.dismissed(n); },
                 [this](const notices::Tone& n) { status_.tone(n); },
                 [this](const notices::HelpPanel& n) { dialogs_.showHelp(n); },
                 [this](const notices::ViewSurfaced& n) { windows_.raiseView(n.window); },
                 [this](const notices::ObjectMade& n) { windows_.revealWhenShown(n.object); },
                 [this](const notices::IconChanged& n) { windows_.iconChanged(n.object); },
                 [this](const notices::FolderChanged& n) { windows_.folderChanged(n.folder); },
                 [this](const notices::Message& n) { status_.show(textOf(n.text)); },
                 [](const auto&) {},
             },
             notice);
}

std::optional<std::string> ScreenPerson::chooseFile(const FileRequest& request) {
  return dialogs_.chooseFile(request);
}

std::optional<DialogStep> ScreenPerson::nextDialogStep(const ShownDialog& dialog) {
  return dialogs_.nextDialogStep(dialog);
}

bool ScreenPerson::confirmDelete(const DeleteRequest& request) {
  return dialogs_.confirmDelete(request);
}

std::optional<std::uint32_t> ScreenPerson::chooseFolder(const FolderRequest& request) {
  return dialogs_.chooseFolder(request);
}

}  // namespace tessaly::desktop::gui
