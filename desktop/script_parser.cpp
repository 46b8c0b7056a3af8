#include "desktop/script_parser.h"

#include "desktop/quoted_words.h"

#include <map>

namespace tessaly::desktop {
namespace {

constexpr std::string_view kSummary =
    "create CLASS \"TITLE\" in OBJECT [setup \"SETUP STRING\"]\n"
    "create from TEMPLATE [\"TITLE\"] in OBJECT\n"
    "open OBJECT [contents|settings|tree|details|NUMBER]\n"
    "close OBJECT\n"
    "list OBJECT\n"
    "show OBJECT [all]\n"
    "drag OBJECT... over OBJECT [copy|move|link]\n"
    "drop OBJECT... on OBJECT [copy|move|link]\n"
    "delete OBJECT\n"
    "rename OBJECT \"TITLE\"\n"
    "setup OBJECT \"SETUP STRING\"\n"
    "menu OBJECT\n"
    "select OBJECT \"ITEM TEXT\"\n"
    "pages OBJECT\n"
    "page OBJECT \"PAGE TAB\"\n"
    "type OBJECT \"PAGE TAB\" ID \"TEXT\"\n"
    "leave OBJECT \"PAGE TAB\" ID\n"
    "press OBJECT \"PAGE TAB\" ID\n"
    "answer file \"PATH\" | answer file cancel | answer dialog escape | answer dialog press ID\n"
    "wait\n"
    "set version MAJOR.MINOR\n"
    "set tmp \"DIR\" | set tmp none\n"
    "set profile APP KEY \"VALUE\"\n"
    "set program NAME \"COMMAND\"\n"
    "restart\n"
    "help\n"
    "quit\n";

// The usage line of each verb word, quoted in error messages.
std::string usageOf(std::string_view verb) {
  std::string found;
  std::string_view rest = kSummary;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.substr(0, verb.size()) == verb &&
        (line.size() == verb.size() || line[verb.size()] == ' ')) {
      if (!found.empty()) found += " | ";
      found += line;
    }
  }
  return found;
}

class Cursor {
 public:
  Cursor(std::vector<Word> words, std::string verb)
      : words_(std::move(words)), verb_(std::move(verb)) {}

  bool atEnd() const { return at_ >= words_.size(); }
  bool peekKeyword(std::string_view keyword) const {
    return !atEnd() && !words_[at_].quoted() && words_[at_].text == keyword;
  }

  // Keeps the first fault of the line. Reading goes on after it with empty words and default
  // values, so that no reader needs a way out of its own; what it makes of them is dropped.
  void fail(const std::string& what) {
    if (!error_) error_ = what + " (usage: " + usageOf(verb_) + ")";
  }
  const std::optional<std::string>& error() const { return error_; }
  bool failed() const { return error_.has_value(); }

  const Word& take(std::string_view what) {
    static const Word nothing;
    if (failed()) return nothing;
    if (atEnd()) {
      fail("missing " + std::string(what));
      return nothing;
    }
    return words_[at_++];
  }

  void keyword(std::string_view keyword) {
    if (failed()) return;
    if (!peekKeyword(keyword)) {
      fail("expected '" + std::string(keyword) + "'");
      return;
    }
    ++at_;
  }

  std::string text(std::string_view what) { return take(what).text; }

  ObjectName object() {
    const Word& word = take("object");
    if (failed()) return {};
    if (word.whollyQuoted()) {
      if (word.text.empty()) fail("an empty title names no object");
      return ObjectName::titlePath(word.text);
    }
    if (word.text.starts_with("file:") &&
        (word.quotedFrom == std::string::npos || word.quotedFrom >= 5)) {
      if (word.text.size() == 5) fail("file: needs a path");
      return ObjectName::file(word.text.substr(5));
    }
    if (!word.quoted() && word.text.size() > 2 && word.text.front() == '<' &&
        word.text.back() == '>') {
      return ObjectName::objectId(word.text);
    }
    fail("'" + word.text +
         "' is not an object: write a title path in quotes, an identifier such as "
         "<QRX_ICONS>, or file:PATH");
    return {};
  }

  std::uint32_t number(std::string_view what) {
    const Word& word = take(what);
    if (failed()) return 0;
    const std::optional<std::uint32_t> value = wordNumber(word.text);
    if (!value) {
      fail("'" + word.text + "' is not a number");
      return 0;
    }
    return *value;
  }

  void end() {
    if (!failed() && !atEnd()) fail("unexpected '" + words_[at_].text + "'");
  }

 private:
  std::vector<Word> words_;
  std::string verb_;
  std::size_t at_ = 1;
  std::optional<std::string> error_;
};

DragOperation optionalOperation(Cursor& in) {
  static const std::map<std::string, DragOperation, std::less<>> kOperations = {
      {"copy", DragOperation::Copy}, {"move", DragOperation::Move}, {"link", DragOperation::Link}};
  if (in.atEnd()) return DragOperation::Default;
  const Word& word = in.take("operation");
  const auto found = kOperations.find(word.text);
  if (word.quoted() || found == kOperations.end()) {
    in.fail("'" + word.text + "' is not copy, move or link");
    return DragOperation::Default;
  }
  return found->second;
}

// drag A B C over T [op]: every object up to the keyword is dragged.
template <typename DragOrDrop>
DragOrDrop draggedObjects(Cursor& in, std::string_view keyword) {
  DragOrDrop command;
  while (!in.failed() && !in.peekKeyword(keyword)) {
    if (in.atEnd()) {
      in.fail("expected '" + std::string(keyword) + "'");
      return command;
    }
    command.objects.push_back(in.object());
  }
  if (command.objects.empty())
    in.fail("nothing to " + std::string(keyword == "over" ? "drag" : "drop"));
  in.keyword(keyword);
  command.target = in.object();
  command.operation = optionalOperation(in);
  return command;
}

commands::Open parseOpen(Cursor& in) {
  commands::Open command{in.object()};
  if (in.atEnd()) return command;
  static const std::map<std::string, std::uint32_t, std::less<>> kViews = {
      {"contents", kViewContents},
      {"settings", kViewSettings},
      {"tree", kViewTree},
      {"details", kViewDetails}};
  const Word& word = in.take("view");
  if (const auto found = kViews.find(word.text); found != kViews.end() && !word.quoted()) {
    command.view = found->second;
  } else if (const auto number = wordNumber(word.text)) {
    command.view = *number;
  } else {
    in.fail("'" + word.text + "' is not a view");
  }
  return command;
}

Command parseCreate(Cursor& in) {
  if (in.peekKeyword("from")) {
    in.keyword("from");
    commands::CreateFromTemplate command;
    command.templateObject = in.object();
    if (!in.peekKeyword("in")) command.title = in.text("title");
    in.keyword("in");
    command.folder = in.object();
    return command;
  }
  commands::Create command;
  command.className = in.text("class");
  const Word& title = in.take("title");
  if (!title.quoted()) in.fail("the title goes in double quotes");
  command.title = title.text;
  in.keyword("in");
  command.folder = in.object();
  if (in.peekKeyword("setup")) {
    in.keyword("setup");
    command.setup = in.text("setup string");
  }
  return command;
}

Command parseAnswer(Cursor& in) {
  const std::string kind = in.text("file or dialog");
  if (kind == "file") {
    const Word& answer = in.take("path or cancel");
    if (!answer.quoted() && answer.text == "cancel") return commands::AnswerFile{};
    return commands::AnswerFile{answer.text};
  }
  if (kind == "dialog") {
    const std::string how = in.text("escape or press");
    if (how == "escape") return commands::AnswerDialogEscape{};
    if (how == "press") return commands::AnswerDialogPress{in.number("button id")};
    in.fail("'" + how + "' is not escape or press");
    return commands::AnswerDialogEscape{};
  }
  in.fail("'" + kind + "' is not file or dialog");
  return commands::AnswerFile{};
}

Command parseSet(Cursor& in) {
  const std::string what = in.text("version, tmp, profile or program");
  if (what == "version") {
    const std::string text = in.text("MAJOR.MINOR");
    const std::optional<Version> version = versionNumber(text);
    if (!version) {
      in.fail("'" + text + "' is not a version such as 20.45");
      return commands::SetVersion{};
    }
    return commands::SetVersion{version->major, version->minor};
  }
  if (what == "tmp") {
    const Word& dir = in.take("directory or none");
    if (!dir.quoted() && dir.text == "none") return commands::SetTmp{};
    return commands::SetTmp{dir.text};
  }
  if (what == "profile") {
    commands::SetProfile command;
    command.application = in.text("application");
    command.key = in.text("key");
    command.value = in.text("value");
    return command;
  }
  if (what == "program") {
    commands::SetProgram command;
    command.name = in.text("program name");
    command.command = in.text("command");
    return command;
  }
  in.fail("'" + what + "' cannot be set");
  return commands::SetTmp{};
}

// A settings-notebook control: OBJECT "PAGE TAB" ID
template <typename OnControl>
OnControl parseControl(Cursor& in) {
  OnControl command;
  command.object = in.object();
  command.tab = in.text("page tab");
  command.control = in.number("control id");
  return command;
}

// The verbs, each with how the rest of its line is read.
using Reader = Command (*)(Cursor&);
const std::map<std::string, Reader, std::less<>>& readers() {
  static const std::map<std::string, Reader, std::less<>> kReaders = {
      {"create", parseCreate},
      {"open", [](Cursor& in) -> Command { return parseOpen(in); }},
      {"close", [](Cursor& in) -> Command { return commands::Close{in.object()}; }},
      {"list", [](Cursor& in) -> Command { return commands::List{in.object()}; }},
      {"show",
       [](Cursor& in) -> Command {
         commands::Show command{in.object()};
         if (in.peekKeyword("all")) {
           in.keyword("all");
           command.all = true;
         }
         return command;
       }},
      {"drag", [](Cursor& in) -> Command { return draggedObjects<commands::Drag>(in, "over"); }},
      {"drop", [](Cursor& in) -> Command { return draggedObjects<commands::Drop>(in, "on"); }},
      {"delete", [](Cursor& in) -> Command { return commands::Delete{in.object()}; }},
      {"rename",
       [](Cursor& in) -> Command {
         ObjectName object = in.object();
         return commands::Rename{std::move(object), in.text("title")};
       }},
      {"setup",
       [](Cursor& in) -> Command {
         ObjectName object = in.object();
         return commands::Setup{std::move(object), in.text("setup string")};
       }},
      {"menu", [](Cursor& in) -> Command { return commands::Menu{in.object()}; }},
      {"select",
       [](Cursor& in) -> Command {
         ObjectName object = in.object();
         return commands::Select{std::move(object), in.text("item text")};
       }},
      {"pages", [](Cursor& in) -> Command { return commands::Pages{in.object()}; }},
      {"page",
       [](Cursor& in) -> Command {
         ObjectName object = in.object();
         return commands::Page{std::move(object), in.text("page tab")};
       }},
      {"type",
       [](Cursor& in) -> Command {
         commands::Type command = parseControl<commands::Type>(in);
         command.text = in.text("text");
         return command;
       }},
      {"leave", [](Cursor& in) -> Command { return parseControl<commands::Leave>(in); }},
      {"press", [](Cursor& in) -> Command { return parseControl<commands::Press>(in); }},
      {"answer", parseAnswer},
      {"wait", [](Cursor&) -> Command { return commands::Wait{}; }},
      {"set", parseSet},
      {"restart", [](Cursor&) -> Command { return commands::Restart{}; }},
      {"help", [](Cursor&) -> Command { return commands::Help{}; }},
      {"quit", [](Cursor&) -> Command { return commands::Quit{}; }},
      {"exit", [](Cursor&) -> Command { return commands::Quit{}; }},
  };
  return kReaders;
}

}  // namespace

std::string_view commandSummary() { return kSummary; }

ParseResult parseLine(std::string_view line) {
  SplitWords split = splitWords(line);
  if (!split) return split.error();
  std::vector<Word>& words = split.value();
  if (words.empty()) return std::optional<Command>();
  if (words[0].quoted()) {
    return failure("a command starts with a command word, not quoted text");
  }
  const std::string verb = words[0].text;
  const auto reader = readers().find(verb);
  if (reader == readers().end()) {
    return failure("unknown command '" + verb + "' (type help for the list)");
  }
  Cursor in(std::move(words), verb);
  Command command = reader->second(in);
  in.end();
  if (in.failed()) return failure(*in.error());
  return std::optional<Command>(std::move(command));
}

}  // namespace tessaly::desktop
