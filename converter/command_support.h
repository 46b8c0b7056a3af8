#pragma once
// What every os2icon command shares: its options as the command line gave them, its messages and
// exit status, and the writing of what it makes.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "files/file_replace.h"
#include "library/result.h"

namespace tessaly::converter {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One option a command takes: "--size", with a value named "N" (none for a flag), and what it
// does, for the command's --help.
struct OptionSpec {
  const char* name;
  const char* value;
  const char* help;
};

struct Options {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool has(const std::string& name) const {
    return values.count(name) != 0 || flags.count(name) != 0;
  }
};

// Splits the arguments after the command into operands and the options the command takes
// ("--name value", "--name=value", "-o value"); the text of the first mistake otherwise.
Result<Options, std::string> parseOptions(const std::string& command,
                                          std::span<const std::string> arguments,
                                          std::span<const OptionSpec> taken);

// A whole number from min to max; nothing for any other text, whose message the caller words.
std::optional<int> numberIn(const std::string& text, int min, int max);

// A name in a directory (the directory of a path is files/file_paths.h's directoryOf).
std::string joined(const std::string& directory, const std::string& name);

// The state of one run: where messages go, and whether anything failed.
class CommandRun {
 public:
  CommandRun(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  // A message about the command line; the usage follows it (set by the dispatcher).
  int usage(const std::string& problem);
  void setUsage(std::string usage) { usage_ = std::move(usage); }
  // A message about one file; the command goes on, and ends with status 1.
  void problem(const std::string& file, const std::string& what);
  int status() const { return failed_ ? kExitFailed : kExitDone; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // The files the command reads, so that no output of it lands on one of them (through a link
  // or under another name too). The dispatcher notes every operand; a command whose operands
  // name an output too (thumbnail) notes its inputs again, which replaces them.
  void noteInputs(const std::vector<std::string>& paths);
  // True, with the message, when writing `output` would overwrite an input.
  bool refuseOverInput(const std::string& output);

  // Makes the directory (and those above it) when it is missing; reports a failure.
  bool makeDirectory(const std::string& path);

  // Replaces the file at `path` (a new file renamed over the old, so a failed write leaves the
  // old one); reports a failure.
  bool writeFile(const std::string& path, const ContentProducer& contents);
  bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::string usage_;
  bool failed_ = false;
  // (device, inode) of each input, and the name it was given by.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> inputs_;
};

}  // namespace tessaly::converter
