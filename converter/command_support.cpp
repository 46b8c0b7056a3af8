#include "converter/command_support.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "library/terminal_text.h"

namespace tessaly::converter {

Result<Options, std::string> parseOptions(const std::string& command,
                                          std::span<const std::string> arguments,
                                          std::span<const OptionSpec> taken) {
  const auto find = [taken](const std::string& name) -> const OptionSpec* {
    for (const OptionSpec& spec : taken) {
      if (name == spec.name) return &spec;
    }
    return nullptr;
  };
  Options options;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (onlyOperands || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionSpec* spec = find(name);
    if (spec != nullptr && spec->value == nullptr && !value) {
      options.flags.insert(name);
    } else if (spec != nullptr && spec->value != nullptr) {
      if (!value) {
        if (i + 1 >= arguments.size()) return name + " needs a value";
        value = arguments[++i];
      }
      options.values[name] = *value;
    } else {
      return "unknown option " + printable(arg) + " for " + command;
    }
  }
  return options;
}

std::optional<int> numberIn(const std::string& text, int min, int max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "." ? name : (directory == "/" ? "/" : directory + "/") + name;
}

int CommandRun::usage(const std::string& problem) {
  err_ << "os2icon: " << problem << "\n" << usage_;
  return kExitUsage;
}

void CommandRun::problem(const std::string& file, const std::string& what) {
  err_ << "os2icon: " << printable(file) << ": " << what << "\n";
  failed_ = true;
}

void CommandRun::noteInputs(const std::vector<std::string>& paths) {
  inputs_.clear();
  for (const std::string& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) inputs_.emplace(std::pair{st.st_dev, st.st_ino}, path);
  }
}

bool CommandRun::refuseOverInput(const std::string& output) {
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0) return false;
  const auto found = inputs_.find(std::pair{st.st_dev, st.st_ino});
  if (found == inputs_.end()) return false;
  problem(output, "is the input " + printable(found->second) + "; give another output");
  return true;
}

bool CommandRun::makeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error && std::filesystem::is_directory(path)) return true;
  problem(path, "cannot be made a directory" + (error ? ": " + error.message() : std::string()));
  return false;
}

bool CommandRun::writeFile(const std::string& path, const ContentProducer& contents) {
  if (refuseOverInput(path)) return false;
  errno = 0;
  if (replaceFile(path, contents, FileOutput::system())) return true;
  problem(path, std::string("cannot be written") +
                    (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  return false;
}

bool CommandRun::writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return writeFile(path, [&bytes](ContentSink& sink) { return sink.put(bytes); });
}

}  // namespace tessaly::converter
