#pragma once
// The desktop host's command language: one command per line, parsed into a `Command` that names
// the desktop model function to call and its arguments. Parsing knows nothing of the desktop:
// whether an object exists is the model's question.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::desktop {

// How a command names an object.
struct ObjectName {
  enum class Kind {
    TitlePath,  // "My Icons/Disk": titles from the desktop down, separated by '/'
    ObjectId,   // <QRX_ICONS>
    File,       // file:PATH, an icon file on disk, standing in as an icon file object
  };
  Kind kind = Kind::TitlePath;
  std::string text;  // the path, the identifier with its brackets, or the file path

  // As the user would write it, for messages.
  std::string spelling() const;
};

enum class DragOperation { Default, Copy, Move, Link };

enum class Verb {
  Create,
  CreateFromTemplate,
  Open,
  Close,
  List,
  Show,
  Drag,
  Drop,
  Delete,
  Rename,
  Setup,
  Menu,
  Select,
  Pages,
  Page,
  Type,
  Leave,
  Press,
  AnswerFile,
  AnswerFileCancel,
  AnswerDialogEscape,
  AnswerDialogPress,
  Wait,
  SetVersion,
  SetTmp,
  SetProfile,
  SetProgram,
  Restart,
  Help,
  Quit,
};

// The shell's view numbers; a bare number in `open` is passed as it is.
inline constexpr std::uint32_t kViewDefault = 0;
inline constexpr std::uint32_t kViewContents = 1;
inline constexpr std::uint32_t kViewSettings = 2;
inline constexpr std::uint32_t kViewTree = 101;
inline constexpr std::uint32_t kViewDetails = 102;

struct Command {
  Verb verb = Verb::Help;
  // The object acted on; for drag and drop every dragged object, in order.
  std::vector<ObjectName> objects;
  // The folder of `create`, the target of `drag`/`drop`.
  std::optional<ObjectName> target;
  // Class of `create`; application of `set profile`; program name of `set program`.
  std::string name;
  // Title, setup string, item text, page tab, path, value or command, by verb.
  std::string text;
  // Setup string of `create`, text typed by `type`, key of `set profile`.
  std::string extra;
  bool hasExtra = false;
  // View of `open`, control of `type`/`leave`/`press`, button of `answer dialog press`.
  std::uint32_t number = 0;
  bool all = false;  // `show OBJECT all`
  DragOperation operation = DragOperation::Default;
  int major = 0, minor = 0;  // `set version`
  bool none = false;         // `set tmp none`
};

struct ParseResult {
  std::optional<Command> command;  // empty for a blank or comment line and on error
  std::optional<std::string> error;
};

ParseResult parseLine(std::string_view line);

// One line per command, for `help` and the README.
std::string_view commandSummary();

}  // namespace tessaly::desktop
