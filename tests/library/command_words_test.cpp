#include "library/command_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaly {
namespace {

TEST(CommandWords, AreSplitAsAShellSplitsThem) {
  struct Case {
    const char* command;
    std::optional<std::vector<std::string>> words;  // nothing: an unclosed quote
  };
  const Case cases[] = {
      {"gimp", std::vector<std::string>{"gimp"}},
      {"  krita \t --nosplash\n", std::vector<std::string>{"krita", "--nosplash"}},
      {"\"/opt/my editor/run\" -w", std::vector<std::string>{"/opt/my editor/run", "-w"}},
      {"/bin/sh '/my scripts/edit.sh'", std::vector<std::string>{"/bin/sh", "/my scripts/edit.sh"}},
      {"sh -c 'cp \"$A\" x' two", std::vector<std::string>{"sh", "-c", "cp \"$A\" x", "two"}},
      {"a\\ b \"\" c", std::vector<std::string>{"a b", "", "c"}},
      {"'it''s' \"say \\\"hi\\\"\"", std::vector<std::string>{"its", "say \"hi\""}},
      {"'a\\b' C:\\\\ICONS", std::vector<std::string>{"a\\b", "C:\\ICONS"}},
      {"edit #1", std::vector<std::string>{"edit", "#1"}},  // no comments
      {"", std::vector<std::string>{}},
      {"'open", std::nullopt},
      {"run \"half", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto words = commandWords(c.command);
    if (!c.words) {
      ASSERT_FALSE(words.ok()) << c.command;
      EXPECT_EQ(words.error(), CommandWordsError::UnclosedQuote);
      continue;
    }
    ASSERT_TRUE(words.ok()) << c.command;
    EXPECT_EQ(words.value(), *c.words) << c.command;
  }
}

}  // namespace
}  // namespace tessaly
