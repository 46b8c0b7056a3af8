#include "desktop/command_parser.h"

#include "desktop/command_lexer.h"

#include <charconv>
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

struct BadCommand {
  std::string message;
};

class Cursor {
 public:
  Cursor(std::vector<Word> words, std::string verb)
      : words_(std::move(words)), verb_(std::move(verb)) {}

  bool atEnd() const { return at_ >= words_.size(); }
  const Word& peek() const { return words_[at_]; }
  bool peekKeyword(std::string_view keyword) const {
    return !atEnd() && !words_[at_].quoted() && words_[at_].text == keyword;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw BadCommand{what + " (usage: " + usageOf(verb_) + ")"};
  }

  const Word& take(std::string_view what) {
    if (atEnd()) fail("missing " + std::string(what));
    return words_[at_++];
  }

  void keyword(std::string_view keyword) {
    if (!peekKeyword(keyword)) fail("expected '" + std::string(keyword) + "'");
    ++at_;
  }

  std::string text(std::string_view what) { return take(what).text; }

  ObjectName object() {
    const Word& word = take("object");
    return objectFrom(word);
  }

  ObjectName objectFrom(const Word& word) const {
    if (word.whollyQuoted()) {
      if (word.text.empty()) fail("an empty title names no object");
      return {ObjectName::Kind::TitlePath, word.text};
    }
    if (word.text.starts_with("file:") &&
        (word.quotedFrom == std::string::npos || word.quotedFrom >= 5)) {
      if (word.text.size() == 5) fail("file: needs a path");
      return {ObjectName::Kind::File, word.text.substr(5)};
    }
    if (!word.quoted() && word.text.size() > 2 && word.text.front() == '<' &&
        word.text.back() == '>') {
      return {ObjectName::Kind::ObjectId, word.text};
    }
    fail("'" + word.text +
         "' is not an object: write a title path in quotes, an identifier such as "
         "<QRX_ICONS>, or file:PATH");
  }

  std::uint32_t number(std::string_view what) {
    const Word& word = take(what);
    std::uint32_t value = 0;
    if (!parseNumber(word.text, value)) fail("'" + word.text + "' is not a number");
    return value;
  }

  static bool parseNumber(std::string_view text, std::uint32_t& value) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
      text.remove_prefix(2);
      base = 16;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
  }

  void end() const {
    if (!atEnd()) fail("unexpected '" + words_[at_].text + "'");
  }

 private:
  std::vector<Word> words_;
  std::string verb_;
  std::size_t at_ = 1;
};

DragOperation optionalOperation(Cursor& in) {
  static const std::map<std::string, DragOperation, std::less<>> kOperations = {
      {"copy", DragOperation::Copy}, {"move", DragOperation::Move}, {"link", DragOperation::Link}};
  if (in.atEnd()) return DragOperation::Default;
  const Word& word = in.take("operation");
  const auto found = kOperations.find(word.text);
  if (word.quoted() || found == kOperations.end())
    in.fail("'" + word.text + "' is not copy, move or link");
  return found->second;
}

// drag A B C over T [op]: every object up to the keyword is dragged.
void draggedObjects(Cursor& in, Command& command, std::string_view keyword) {
  while (!in.peekKeyword(keyword)) {
    if (in.atEnd()) in.fail("expected '" + std::string(keyword) + "'");
    command.objects.push_back(in.object());
  }
  if (command.objects.empty())
    in.fail("nothing to " + std::string(keyword == "over" ? "drag" : "drop"));
  in.keyword(keyword);
  command.target = in.object();
  command.operation = optionalOperation(in);
}

void parseOpen(Cursor& in, Command& command) {
  command.objects.push_back(in.object());
  command.number = kViewDefault;
  if (in.atEnd()) return;
  static const std::map<std::string, std::uint32_t, std::less<>> kViews = {
      {"contents", kViewContents},
      {"settings", kViewSettings},
      {"tree", kViewTree},
      {"details", kViewDetails}};
  const Word& word = in.take("view");
  if (const auto found = kViews.find(word.text); found != kViews.end() && !word.quoted()) {
    command.number = found->second;
  } else if (!Cursor::parseNumber(word.text, command.number)) {
    in.fail("'" + word.text + "' is not a view");
  }
}

void parseCreate(Cursor& in, Command& command) {
  if (in.peekKeyword("from")) {
    in.keyword("from");
    command.verb = Verb::CreateFromTemplate;
    command.objects.push_back(in.object());
    if (!in.peekKeyword("in")) {
      command.text = in.text("title");
      command.hasExtra = true;
    }
    in.keyword("in");
    command.target = in.object();
    return;
  }
  command.name = in.text("class");
  const Word& title = in.take("title");
  if (!title.quoted()) in.fail("the title goes in double quotes");
  command.text = title.text;
  in.keyword("in");
  command.target = in.object();
  if (in.peekKeyword("setup")) {
    in.keyword("setup");
    command.extra = in.text("setup string");
    command.hasExtra = true;
  }
}

void parseAnswer(Cursor& in, Command& command) {
  const std::string kind = in.text("file or dialog");
  if (kind == "file") {
    const Word& answer = in.take("path or cancel");
    if (!answer.quoted() && answer.text == "cancel") {
      command.verb = Verb::AnswerFileCancel;
    } else {
      command.verb = Verb::AnswerFile;
      command.text = answer.text;
    }
  } else if (kind == "dialog") {
    const std::string how = in.text("escape or press");
    if (how == "escape") {
      command.verb = Verb::AnswerDialogEscape;
    } else if (how == "press") {
      command.verb = Verb::AnswerDialogPress;
      command.number = in.number("button id");
    } else {
      in.fail("'" + how + "' is not escape or press");
    }
  } else {
    in.fail("'" + kind + "' is not file or dialog");
  }
}

void parseSet(Cursor& in, Command& command) {
  const std::string what = in.text("version, tmp, profile or program");
  if (what == "version") {
    command.verb = Verb::SetVersion;
    const std::string text = in.text("MAJOR.MINOR");
    const std::size_t dot = text.find('.');
    std::uint32_t major = 0, minor = 0;
    if (dot == std::string::npos || !Cursor::parseNumber(text.substr(0, dot), major) ||
        !Cursor::parseNumber(text.substr(dot + 1), minor) || major > 255 || minor > 255) {
      in.fail("'" + text + "' is not a version such as 20.45");
    }
    command.major = static_cast<int>(major);
    command.minor = static_cast<int>(minor);
  } else if (what == "tmp") {
    command.verb = Verb::SetTmp;
    const Word& dir = in.take("directory or none");
    if (!dir.quoted() && dir.text == "none") {
      command.none = true;
    } else {
      command.text = dir.text;
    }
  } else if (what == "profile") {
    command.verb = Verb::SetProfile;
    command.name = in.text("application");
    command.extra = in.text("key");
    command.text = in.text("value");
  } else if (what == "program") {
    command.verb = Verb::SetProgram;
    command.name = in.text("program name");
    command.text = in.text("command");
  } else {
    in.fail("'" + what + "' cannot be set");
  }
}

// A settings-notebook control: OBJECT "PAGE TAB" ID
void parseControl(Cursor& in, Command& command) {
  command.objects.push_back(in.object());
  command.text = in.text("page tab");
  command.number = in.number("control id");
}

}  // namespace

std::string ObjectName::spelling() const {
  switch (kind) {
    case Kind::TitlePath: return "\"" + text + "\"";
    case Kind::ObjectId: return text;
    case Kind::File: return "file:" + text;
  }
  return text;
}

std::string_view commandSummary() { return kSummary; }

ParseResult parseLine(std::string_view line) {
  ParseResult result;
  LexResult lexed = lexLine(line);
  if (lexed.error) {
    result.error = *lexed.error;
    return result;
  }
  if (lexed.words.empty()) return result;
  if (lexed.words[0].quoted()) {
    result.error = "a command starts with a command word, not quoted text";
    return result;
  }
  const std::string verb = lexed.words[0].text;
  Cursor in(std::move(lexed.words), verb);
  Command command;
  try {
    static const std::map<std::string, Verb, std::less<>> kSimple = {
        {"close", Verb::Close},     {"list", Verb::List},   {"delete", Verb::Delete},
        {"menu", Verb::Menu},       {"pages", Verb::Pages}, {"wait", Verb::Wait},
        {"restart", Verb::Restart}, {"help", Verb::Help},   {"quit", Verb::Quit},
        {"exit", Verb::Quit},
    };
    if (const auto simple = kSimple.find(verb); simple != kSimple.end()) {
      command.verb = simple->second;
      const bool takesObject = command.verb != Verb::Wait && command.verb != Verb::Restart &&
                               command.verb != Verb::Help && command.verb != Verb::Quit;
      if (takesObject) command.objects.push_back(in.object());
    } else if (verb == "create") {
      command.verb = Verb::Create;
      parseCreate(in, command);
    } else if (verb == "open") {
      command.verb = Verb::Open;
      parseOpen(in, command);
    } else if (verb == "show") {
      command.verb = Verb::Show;
      command.objects.push_back(in.object());
      if (in.peekKeyword("all")) {
        in.keyword("all");
        command.all = true;
      }
    } else if (verb == "drag") {
      command.verb = Verb::Drag;
      draggedObjects(in, command, "over");
    } else if (verb == "drop") {
      command.verb = Verb::Drop;
      draggedObjects(in, command, "on");
    } else if (verb == "rename" || verb == "setup" || verb == "select") {
      command.verb = verb == "rename" ? Verb::Rename : verb == "setup" ? Verb::Setup : Verb::Select;
      command.objects.push_back(in.object());
      command.text = in.text(verb == "rename"  ? "title"
                             : verb == "setup" ? "setup string"
                                               : "item text");
    } else if (verb == "page") {
      command.verb = Verb::Page;
      command.objects.push_back(in.object());
      command.text = in.text("page tab");
    } else if (verb == "type") {
      command.verb = Verb::Type;
      parseControl(in, command);
      command.extra = in.text("text");
      command.hasExtra = true;
    } else if (verb == "leave" || verb == "press") {
      command.verb = verb == "leave" ? Verb::Leave : Verb::Press;
      parseControl(in, command);
    } else if (verb == "answer") {
      parseAnswer(in, command);
    } else if (verb == "set") {
      parseSet(in, command);
    } else {
      result.error = "unknown command '" + verb + "' (type help for the list)";
      return result;
    }
    in.end();
  } catch (const BadCommand& bad) {
    result.error = bad.message;
    return result;
  }
  result.command = std::move(command);
  return result;
}

}  // namespace tessaly::desktop
