#pragma once
// os2icon's commands, one row each: the name the user types, the usage line and what the
// command does (from which every --help is made), the options it takes, and the function that
// carries it out. The dispatcher reads the command line against a row before its function is
// called, so a command takes exactly the options its help shows.
//
// A new command is a file of its own with its function, and one row in command_table.cpp.

#include <span>
#include <vector>

#include "converter/command_support.h"

namespace tessaly::converter {

struct CommandEntry {
  const char* name;
  // After "os2icon ": the operands and options, every option in brackets unless the command
  // needs it, alternatives within one bracket ("[--size N | --all]"). Lines after the first
  // continue it.
  const char* usage;
  const char* summary;  // one sentence for the command's --help
  std::vector<OptionSpec> options;
  int (*run)(CommandRun& command, const Options& options);
};

std::span<const CommandEntry> commandTable();

// The commands' functions, each in the file named after its command.
int runInfo(CommandRun& command, const Options& options);
int runToPng(CommandRun& command, const Options& options);
int runFromPng(CommandRun& command, const Options& options);
int runSheet(CommandRun& command, const Options& options);
int runEdit(CommandRun& command, const Options& options);
int runToIco(CommandRun& command, const Options& options);
int runThumbnail(CommandRun& command, const Options& options);
int runExtract(CommandRun& command, const Options& options);

}  // namespace tessaly::converter
