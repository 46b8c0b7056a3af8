#include "desktop/notice_printer.h"

#include "desktop/quoted_words.h"

#include <ostream>

namespace tessaly::desktop {
namespace {

std::string describe(const DialogStep& step) {
  switch (step.kind) {
    case DialogStep::Kind::Escape: return "Escape";
    case DialogStep::Kind::Enter: return "Enter";
    case DialogStep::Kind::Close: return "Close";
    case DialogStep::Kind::Press: return "press " + std::to_string(step.control);
    case DialogStep::Kind::Type:
      return "type " + quoted(step.text) + " into " + std::to_string(step.control);
    case DialogStep::Kind::Focus: return "focus on " + std::to_string(step.control);
    case DialogStep::Kind::Tab: return "Tab";
  }
  return "?";
}

struct Describer {
  std::optional<std::string> operator()(const notices::DialogShown& n) const {
    std::string line = "dialog " + std::to_string(n.dialog.id) + " shown";
    if (!n.dialog.title.empty()) line += ": " + quoted(n.dialog.title);
    return line;
  }
  std::optional<std::string> operator()(const notices::DialogStepTaken& n) const {
    return "dialog " + std::to_string(n.dialogId) + ": " + describe(n.step);
  }
  std::optional<std::string> operator()(const notices::DialogDismissed& n) const {
    return "dialog " + std::to_string(n.dialogId) + " dismissed with " + std::to_string(n.result);
  }
  std::optional<std::string> operator()(const notices::FileChosen& n) const {
    return "file dialog " + quoted(n.request.title) + " proposes " +
           quoted(n.request.proposedName) + ": " +
           (n.answer ? "answered " + quoted(*n.answer) : std::string("cancelled"));
  }
  std::optional<std::string> operator()(const notices::FolderChosen& n) const {
    return "folder chooser " + quoted(n.action) + " for " + quoted(n.objectTitle) + ": " +
           (n.answer ? "answered " + quoted(*n.answer) : std::string("cancelled"));
  }
  std::optional<std::string> operator()(const notices::Tone& n) const {
    return "beep: " + std::to_string(n.frequency) + " Hz for " + std::to_string(n.duration) + " ms";
  }
  std::optional<std::string> operator()(const notices::HelpPanel& n) const {
    return "help: panel " + std::to_string(n.panel) + (n.found ? " " : " not found in ") +
           quoted(n.found ? n.title : n.library);
  }
  std::optional<std::string> operator()(const notices::Repaint& n) const {
    return std::string("repaint: ") + (n.whole ? "whole window" : "part of a window");
  }
  // A script is told what `open` opened, whether it was open before or not.
  std::optional<std::string> operator()(const notices::ViewSurfaced&) const { return std::nullopt; }
  // ... and a new object with `list`.
  std::optional<std::string> operator()(const notices::ObjectMade&) const { return std::nullopt; }
  // A script sees a changed icon with `list` or `show`.
  std::optional<std::string> operator()(const notices::IconChanged&) const { return std::nullopt; }
  // ... and a changed folder with `list`.
  std::optional<std::string> operator()(const notices::FolderChanged&) const {
    return std::nullopt;
  }
  std::optional<std::string> operator()(const notices::Message& n) const { return n.text; }
};

}  // namespace

std::optional<std::string> noticeLine(const Notice& notice) {
  return std::visit(Describer{}, notice);
}

void NoticePrinter::notice(const Notice& notice) {
  // Flushed at once, so that the line stands where it happened among the command's output.
  if (const auto line = noticeLine(notice)) out_ << *line << std::endl;
}

}  // namespace tessaly::desktop
