#pragma once
// The desktop host's command language: one command per line, parsed into the command of its verb,
// which holds exactly the arguments of the desktop model function it stands for. Parsing knows
// nothing of the desktop: whether an object exists is the model's question.

#include "desktop/desktop_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::desktop {

namespace commands {

struct Create {
  std::string className;
  std::string title;
  ObjectName folder;
  std::optional<std::string> setup;
};
struct CreateFromTemplate {
  ObjectName templateObject;
  std::optional<std::string> title;
  ObjectName folder;
};
struct Open {
  ObjectName object;
  std::uint32_t view = kViewDefault;
};
struct Close {
  ObjectName object;
};
struct List {
  ObjectName folder;
};
struct Show {
  ObjectName object;
  bool all = false;  // the whole folder as a grid
};
struct Drag {
  std::vector<ObjectName> objects;
  ObjectName target;
  DragOperation operation = DragOperation::Default;
};
struct Drop {
  std::vector<ObjectName> objects;
  ObjectName target;
  DragOperation operation = DragOperation::Default;
};
struct Delete {
  ObjectName object;
};
struct Rename {
  ObjectName object;
  std::string title;
};
struct Setup {
  ObjectName object;
  std::string setupString;
};
struct Menu {
  ObjectName object;
};
struct Select {
  ObjectName object;
  std::string item;
};
struct Pages {
  ObjectName object;
};
struct Page {
  ObjectName object;
  std::string tab;
};
struct Type {
  ObjectName object;
  std::string tab;
  std::uint32_t control = 0;
  std::string text;
};
struct Leave {
  ObjectName object;
  std::string tab;
  std::uint32_t control = 0;
};
struct Press {
  ObjectName object;
  std::string tab;
  std::uint32_t control = 0;
};
struct AnswerFile {
  std::optional<std::string> path;  // nothing: Cancel
};
struct AnswerDialogEscape {};
struct AnswerDialogPress {
  std::uint32_t button = 0;
};
struct Wait {};
struct SetVersion {
  int major = 0, minor = 0;
};
struct SetTmp {
  std::optional<std::string> directory;  // nothing: no TMP at all
};
struct SetProfile {
  std::string application, key, value;
};
struct SetProgram {
  std::string name, command;
};
struct Restart {};
struct Help {};
struct Quit {};

}  // namespace commands

using Command =
    std::variant<commands::Create, commands::CreateFromTemplate, commands::Open, commands::Close,
                 commands::List, commands::Show, commands::Drag, commands::Drop, commands::Delete,
                 commands::Rename, commands::Setup, commands::Menu, commands::Select,
                 commands::Pages, commands::Page, commands::Type, commands::Leave, commands::Press,
                 commands::AnswerFile, commands::AnswerDialogEscape, commands::AnswerDialogPress,
                 commands::Wait, commands::SetVersion, commands::SetTmp, commands::SetProfile,
                 commands::SetProgram, commands::Restart, commands::Help, commands::Quit>;

// The line's command (nothing for a blank or comment line), or what is wrong with it.
using ParseResult = Result<std::optional<Command>>;

ParseResult parseLine(std::string_view line);

// One line per command, for `help` and the README.
std::string_view commandSummary();

}  // namespace tessaly::desktop
