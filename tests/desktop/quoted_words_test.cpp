#include "desktop/quoted_words.h"

#include <gtest/gtest.h>

namespace tessaly::desktop {
namespace {

TEST(QuotedWords, WordsQuotesAndComments) {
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
    const SplitWords result = splitWords(c.line);
    ASSERT_TRUE(result.ok()) << c.line;
    std::vector<std::string> words;
    for (const Word& word : result.value()) words.push_back(word.text);
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(QuotedWords, RemembersWhereQuotedTextBegins) {
  const SplitWords result = splitWords("\"Title\" file:\"x y\" <ID>");
  ASSERT_TRUE(result.ok());
  const std::vector<Word>& words = result.value();
  ASSERT_EQ(words.size(), 3u);
  EXPECT_TRUE(words[0].whollyQuoted());
  EXPECT_EQ(words[1].quotedFrom, 5u);
  EXPECT_FALSE(words[2].quoted());
}

TEST(QuotedWords, UnterminatedQuoteIsAnError) {
  const SplitWords result = splitWords("rename <X> \"half");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("column 12"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace tessaly::desktop
