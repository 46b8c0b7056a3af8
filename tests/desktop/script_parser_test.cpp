#include "desktop/script_parser.h"

#include <gtest/gtest.h>

namespace tessaly::desktop {
namespace {

// The line parsed as a command of type T (a failure is recorded when it parses as anything else).
template <typename T>
T parsed(const std::string& line) {
  ParseResult result = parseLine(line);
  EXPECT_TRUE(result.ok()) << line << ": "
                           << (result.ok() ? std::string() : std::string(result.error()));
  EXPECT_TRUE(result.ok() && result.value()) << line;
  const T* command = result.ok() && result.value() ? std::get_if<T>(&*result.value()) : nullptr;
  EXPECT_NE(command, nullptr) << line << " is another command";
  return command != nullptr ? *command : T{};
}

TEST(CommandParser, ObjectNames) {
  struct Case {
    const char* word;
    ObjectName::Kind kind;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"\"My Icons/Disk\"", ObjectName::Kind::TitlePath, "My Icons/Disk"},
      {"<QRX_ICONS>", ObjectName::Kind::ObjectId, "<QRX_ICONS>"},
      {"file:/tmp/disk.ico", ObjectName::Kind::File, "/tmp/disk.ico"},
      {"file:\"/tmp/my disk.ico\"", ObjectName::Kind::File, "/tmp/my disk.ico"},
      // A quoted title that merely looks like the other forms is still a title.
      {"\"<QRX_ICONS>\"", ObjectName::Kind::TitlePath, "<QRX_ICONS>"},
      {"\"file:x\"", ObjectName::Kind::TitlePath, "file:x"},
  };
  for (const Case& c : cases) {
    const auto command = parsed<commands::Delete>(std::string("delete ") + c.word);
    EXPECT_EQ(command.object.kind, c.kind) << c.word;
    EXPECT_EQ(command.object.text, c.text) << c.word;
  }
}

TEST(CommandParser, CreateWithAndWithoutSetup) {
  auto create = parsed<commands::Create>(
      "create QRXFolder \"My Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=/tmp/a.qrx\"");
  EXPECT_EQ(create.className, "QRXFolder");
  EXPECT_EQ(create.title, "My Icons");
  EXPECT_EQ(create.folder.text, "<WP_DESKTOP>");
  EXPECT_EQ(create.setup, "GLYPHBOXRARY=/tmp/a.qrx");

  create = parsed<commands::Create>("create WPProgram \"Editor\" in \"My Icons\"");
  EXPECT_FALSE(create.setup);
  EXPECT_EQ(create.folder.kind, ObjectName::Kind::TitlePath);

  auto fromTemplate =
      parsed<commands::CreateFromTemplate>("create from <QRX_TMPL> \"Icons 2\" in <WP_DESKTOP>");
  EXPECT_EQ(fromTemplate.templateObject.text, "<QRX_TMPL>");
  EXPECT_EQ(fromTemplate.title, "Icons 2");
  fromTemplate = parsed<commands::CreateFromTemplate>("create from <QRX_TMPL> in <WP_DESKTOP>");
  EXPECT_FALSE(fromTemplate.title);
}

TEST(CommandParser, OpenViews) {
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"open <X>", kViewDefault},           {"open <X> contents", kViewContents},
      {"open <X> settings", kViewSettings}, {"open <X> tree", kViewTree},
      {"open <X> details", kViewDetails},   {"open <X> 25857", 25857},
      {"open <X> 0x6501", 0x6501},
  };
  for (const auto& [line, view] : cases) EXPECT_EQ(parsed<commands::Open>(line).view, view) << line;
}

TEST(CommandParser, DragAndDropTakeSeveralObjects) {
  const auto drag = parsed<commands::Drag>("drag \"A\" \"B\" file:/x.ico over \"Icons/Disk\" copy");
  ASSERT_EQ(drag.objects.size(), 3u);
  EXPECT_EQ(drag.objects[2].kind, ObjectName::Kind::File);
  EXPECT_EQ(drag.target.text, "Icons/Disk");
  EXPECT_EQ(drag.operation, DragOperation::Copy);

  auto drop = parsed<commands::Drop>("drop <A> on <B>");
  EXPECT_EQ(drop.operation, DragOperation::Default);
  EXPECT_EQ(parsed<commands::Drop>("drop <A> on <B> move").operation, DragOperation::Move);
  EXPECT_EQ(parsed<commands::Drop>("drop <A> on <B> link").operation, DragOperation::Link);
  // A title that reads "on" is an object, not the keyword.
  drop = parsed<commands::Drop>("drop \"on\" on <B>");
  ASSERT_EQ(drop.objects.size(), 1u);
  EXPECT_EQ(drop.objects[0].text, "on");
}

TEST(CommandParser, NotebookMenuAndDialogCommands) {
  const auto type = parsed<commands::Type>("type <F> \"~Library\" 103 \"/tmp/a.qrx\"");
  EXPECT_EQ(type.tab, "~Library");
  EXPECT_EQ(type.control, 103u);
  EXPECT_EQ(type.text, "/tmp/a.qrx");
  EXPECT_EQ(parsed<commands::Leave>("leave <F> \"~Library\" 103").control, 103u);
  EXPECT_EQ(parsed<commands::Page>("page <F> \"~Library\"").tab, "~Library");
  EXPECT_EQ(parsed<commands::Press>("press <F> \"~Library\" 0x69").control, 0x69u);
  EXPECT_EQ(parsed<commands::Select>("select <F> \"~Product information\"").item,
            "~Product information");

  EXPECT_EQ(parsed<commands::AnswerFile>("answer file \"/tmp/x.ico\"").path, "/tmp/x.ico");
  EXPECT_FALSE(parsed<commands::AnswerFile>("answer file cancel").path);
  // A file really named "cancel" is written in quotes.
  EXPECT_EQ(parsed<commands::AnswerFile>("answer file \"cancel\"").path, "cancel");
  parsed<commands::AnswerDialogEscape>("answer dialog escape");
  EXPECT_EQ(parsed<commands::AnswerDialogPress>("answer dialog press 106").button, 106u);
}

TEST(CommandParser, Settings) {
  const auto version = parsed<commands::SetVersion>("set version 20.30");
  EXPECT_EQ(version.major, 20);
  EXPECT_EQ(version.minor, 30);
  EXPECT_FALSE(parsed<commands::SetTmp>("set tmp none").directory);
  EXPECT_EQ(parsed<commands::SetTmp>("set tmp \"/var/tmp\"").directory, "/var/tmp");
  const auto profile = parsed<commands::SetProfile>("set profile Tessaly INSTDIR \"/opt/icons\"");
  EXPECT_EQ(profile.application, "Tessaly");
  EXPECT_EQ(profile.key, "INSTDIR");
  EXPECT_EQ(profile.value, "/opt/icons");
  const auto program = parsed<commands::SetProgram>("set program iconedit.exe \"sh /tmp/edit.sh\"");
  EXPECT_EQ(program.name, "iconedit.exe");
  EXPECT_EQ(program.command, "sh /tmp/edit.sh");
}

TEST(CommandParser, BlankAndCommentLinesAreNoCommand) {
  for (const char* line : {"", "   ", "# comment"}) {
    const ParseResult result = parseLine(line);
    EXPECT_FALSE(result.ok() && result.value()) << line;
    EXPECT_TRUE(result.ok()) << line;
  }
}

TEST(CommandParser, BadCommandsSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {"frobnicate <X>", "unknown command 'frobnicate'"},
      {"\"list\" <X>", "command word"},
      {"list", "missing object"},
      {"list Disk", "'Disk' is not an object"},
      {"list <>", "'<>' is not an object"},
      {"list \"\"", "empty title"},
      {"list file:", "file: needs a path"},
      {"list <X> <Y>", "unexpected '<Y>'"},
      {"create QRXFolder Unquoted in <WP_DESKTOP>", "double quotes"},
      {"create QRXFolder \"T\" into <WP_DESKTOP>", "expected 'in'"},
      {"open <X> sideways", "'sideways' is not a view"},
      {"drag over <X>", "nothing to drag"},
      {"drop <A> <B>", "expected 'on'"},
      {"drop <A> on <B> fling", "'fling' is not copy, move or link"},
      {"type <F> \"~Library\" abc \"x\"", "'abc' is not a number"},
      {"answer dialog shout", "not escape or press"},
      {"answer mail x", "not file or dialog"},
      {"set version 20", "not a version"},
      {"set version 20.x", "not a version"},
      {"set colour red", "cannot be set"},
      {"rename <X> \"unterminated", "unterminated"},
  };
  for (const Case& c : cases) {
    const ParseResult result = parseLine(c.line);
    EXPECT_FALSE(result.ok() && result.value()) << c.line;
    ASSERT_FALSE(result.ok()) << c.line;
    EXPECT_NE(result.error().find(c.mentions), std::string::npos)
        << c.line << " -> " << result.error();
  }
  // Errors of a known command quote its usage.
  EXPECT_NE(parseLine("rename <X>").error().find("usage: rename OBJECT \"TITLE\""),
            std::string::npos);
}

}  // namespace
}  // namespace tessaly::desktop
