#include "desktop/command_parser.h"

#include "desktop/command_lexer.h"

#include <gtest/gtest.h>

namespace tessaly::desktop {
namespace {

TEST(CommandLexer, WordsQuotesAndComments) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"   # only a comment", {}},
      {"list <QRX_ICONS>   # trailing comment", {"list", "<QRX_ICONS>"}},
      {"rename \"My Icons/Disk\" \"New # not a comment\"",
       {"rename", "My Icons/Disk", "New # not a comment"}},
      {"\tdelete\t\"a\"", {"delete", "a"}},
      {"type x \"say \\\"hi\\\" \\\\ C:\\ICONS\"", {"type", "x", "say \"hi\" \\ C:\\ICONS"}},
      {"drop file:\"/tmp/a b.ico\" on x", {"drop", "file:/tmp/a b.ico", "on", "x"}},
      {"set tmp \"\"", {"set", "tmp", ""}},
      {"a#b", {"a#b"}},
  };
  for (const Case& c : cases) {
    const LexResult result = lexLine(c.line);
    ASSERT_FALSE(result.error) << c.line;
    std::vector<std::string> words;
    for (const Word& word : result.words) words.push_back(word.text);
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(CommandLexer, RemembersWhereQuotedTextBegins) {
  const LexResult result = lexLine("\"Title\" file:\"x y\" <ID>");
  ASSERT_EQ(result.words.size(), 3u);
  EXPECT_TRUE(result.words[0].whollyQuoted());
  EXPECT_EQ(result.words[1].quotedFrom, 5u);
  EXPECT_FALSE(result.words[2].quoted());
}

TEST(CommandLexer, UnterminatedQuoteIsAnError) {
  const LexResult result = lexLine("rename <X> \"half");
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find("column 12"), std::string::npos) << *result.error;
}

Command parsed(const std::string& line) {
  ParseResult result = parseLine(line);
  EXPECT_FALSE(result.error) << line << ": " << result.error.value_or("");
  EXPECT_TRUE(result.command) << line;
  return result.command.value_or(Command{});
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
    const Command command = parsed(std::string("delete ") + c.word);
    ASSERT_EQ(command.objects.size(), 1u) << c.word;
    EXPECT_EQ(command.objects[0].kind, c.kind) << c.word;
    EXPECT_EQ(command.objects[0].text, c.text) << c.word;
  }
}

TEST(CommandParser, CreateWithAndWithoutSetup) {
  Command command =
      parsed("create QRXFolder \"My Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=/tmp/a.qrx\"");
  EXPECT_EQ(command.verb, Verb::Create);
  EXPECT_EQ(command.name, "QRXFolder");
  EXPECT_EQ(command.text, "My Icons");
  EXPECT_EQ(command.target->text, "<WP_DESKTOP>");
  EXPECT_TRUE(command.hasExtra);
  EXPECT_EQ(command.extra, "GLYPHBOXRARY=/tmp/a.qrx");

  command = parsed("create WPProgram \"Editor\" in \"My Icons\"");
  EXPECT_FALSE(command.hasExtra);
  EXPECT_EQ(command.target->kind, ObjectName::Kind::TitlePath);

  command = parsed("create from <QRX_TMPL> \"Icons 2\" in <WP_DESKTOP>");
  EXPECT_EQ(command.verb, Verb::CreateFromTemplate);
  EXPECT_EQ(command.objects[0].text, "<QRX_TMPL>");
  EXPECT_EQ(command.text, "Icons 2");
  command = parsed("create from <QRX_TMPL> in <WP_DESKTOP>");
  EXPECT_FALSE(command.hasExtra);
}

TEST(CommandParser, OpenViews) {
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"open <X>", kViewDefault},           {"open <X> contents", kViewContents},
      {"open <X> settings", kViewSettings}, {"open <X> tree", kViewTree},
      {"open <X> details", kViewDetails},   {"open <X> 25857", 25857},
      {"open <X> 0x6501", 0x6501},
  };
  for (const auto& [line, view] : cases) EXPECT_EQ(parsed(line).number, view) << line;
}

TEST(CommandParser, DragAndDropTakeSeveralObjects) {
  Command command = parsed("drag \"A\" \"B\" file:/x.ico over \"Icons/Disk\" copy");
  EXPECT_EQ(command.verb, Verb::Drag);
  ASSERT_EQ(command.objects.size(), 3u);
  EXPECT_EQ(command.objects[2].kind, ObjectName::Kind::File);
  EXPECT_EQ(command.target->text, "Icons/Disk");
  EXPECT_EQ(command.operation, DragOperation::Copy);

  command = parsed("drop <A> on <B>");
  EXPECT_EQ(command.verb, Verb::Drop);
  EXPECT_EQ(command.operation, DragOperation::Default);
  EXPECT_EQ(parsed("drop <A> on <B> move").operation, DragOperation::Move);
  EXPECT_EQ(parsed("drop <A> on <B> link").operation, DragOperation::Link);
  // A title that reads "on" is an object, not the keyword.
  command = parsed("drop \"on\" on <B>");
  ASSERT_EQ(command.objects.size(), 1u);
  EXPECT_EQ(command.objects[0].text, "on");
}

TEST(CommandParser, NotebookMenuAndDialogCommands) {
  Command command = parsed("type <F> \"~Library\" 103 \"/tmp/a.qrx\"");
  EXPECT_EQ(command.verb, Verb::Type);
  EXPECT_EQ(command.text, "~Library");
  EXPECT_EQ(command.number, 103u);
  EXPECT_EQ(command.extra, "/tmp/a.qrx");
  EXPECT_EQ(parsed("leave <F> \"~Library\" 103").verb, Verb::Leave);
  command = parsed("page <F> \"~Library\"");
  EXPECT_EQ(command.verb, Verb::Page);
  EXPECT_EQ(command.text, "~Library");
  EXPECT_EQ(parsed("press <F> \"~Library\" 0x69").number, 0x69u);
  EXPECT_EQ(parsed("select <F> \"~Product information\"").text, "~Product information");

  EXPECT_EQ(parsed("answer file \"/tmp/x.ico\"").verb, Verb::AnswerFile);
  EXPECT_EQ(parsed("answer file cancel").verb, Verb::AnswerFileCancel);
  // A file really named "cancel" is written in quotes.
  EXPECT_EQ(parsed("answer file \"cancel\"").verb, Verb::AnswerFile);
  EXPECT_EQ(parsed("answer dialog escape").verb, Verb::AnswerDialogEscape);
  command = parsed("answer dialog press 106");
  EXPECT_EQ(command.verb, Verb::AnswerDialogPress);
  EXPECT_EQ(command.number, 106u);
}

TEST(CommandParser, Settings) {
  Command command = parsed("set version 20.30");
  EXPECT_EQ(command.verb, Verb::SetVersion);
  EXPECT_EQ(command.major, 20);
  EXPECT_EQ(command.minor, 30);
  command = parsed("set tmp none");
  EXPECT_TRUE(command.none);
  command = parsed("set tmp \"/var/tmp\"");
  EXPECT_FALSE(command.none);
  EXPECT_EQ(command.text, "/var/tmp");
  command = parsed("set profile Tessaly INSTDIR \"/opt/icons\"");
  EXPECT_EQ(command.name, "Tessaly");
  EXPECT_EQ(command.extra, "INSTDIR");
  EXPECT_EQ(command.text, "/opt/icons");
  command = parsed("set program iconedit.exe \"sh /tmp/edit.sh\"");
  EXPECT_EQ(command.name, "iconedit.exe");
  EXPECT_EQ(command.text, "sh /tmp/edit.sh");
}

TEST(CommandParser, BlankAndCommentLinesAreNoCommand) {
  for (const char* line : {"", "   ", "# comment"}) {
    const ParseResult result = parseLine(line);
    EXPECT_FALSE(result.command) << line;
    EXPECT_FALSE(result.error) << line;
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
    EXPECT_FALSE(result.command) << c.line;
    ASSERT_TRUE(result.error) << c.line;
    EXPECT_NE(result.error->find(c.mentions), std::string::npos)
        << c.line << " -> " << *result.error;
  }
  // Errors of a known command quote its usage.
  EXPECT_NE(parseLine("rename <X>").error->find("usage: rename OBJECT \"TITLE\""),
            std::string::npos);
}

}  // namespace
}  // namespace tessaly::desktop
