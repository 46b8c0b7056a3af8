#pragma once
// The image editor of `os2icon edit` as a process: which command it is, running it to its end
// with the pictures, and asking the user to say when an editor that handed them on is done.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly::converter {

inline constexpr const char* kEditorVariable = "OS2ICON_EDITOR";
// Seconds: an editor that ends sooner without saving is taken to have handed the pictures to a
// copy of itself that runs already (GIMP does, started again without --new-instance).
inline constexpr const char* kQuickEditorVariable = "OS2ICON_QUICK_EDITOR";
inline constexpr double kQuickEditorSeconds = 5;

// The editor's command: `option` (--editor), else OS2ICON_EDITOR, else GIMP when it is on the
// PATH. Split into words by library/command_words.h (as a shell splits them), but never run by
// one. When no editor is known: what to set, or what is wrong with the command.
Result<std::vector<std::string>, std::string> editorCommand(
    const std::optional<std::string>& option);

struct EditorRun {
  int status = 0;
  std::chrono::duration<double> took{};
};

// Runs the command with the files added as its last words, to its end. While it runs, Ctrl-C
// goes to the editor alone, and a TERM or HUP for os2icon is passed on to it. How it ended, or a
// message that says why it did not run or was ended by a signal.
Result<EditorRun, std::string> runEditor(std::vector<std::string> words,
                                         const std::vector<std::string>& files);

// How soon an editor that saves nothing counts as having ended at once: kQuickEditorVariable,
// else kQuickEditorSeconds.
std::chrono::duration<double> quickEditorTime();

// How a wait for the user ended: a line was typed, the input is at its end (no one can answer),
// or Ctrl-C, a TERM or a HUP stopped it.
enum class Answer : std::uint8_t { Entered, NoneCanCome, Stopped };

// Waits for a line on standard input.
Answer waitForEnter();

}  // namespace tessaly::converter
