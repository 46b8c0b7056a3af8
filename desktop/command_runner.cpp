#include "desktop/command_runner.h"

#include "desktop/host_settings.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace tessaly::desktop {
namespace {

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::optional<std::string> optionalText(const Command& command) {
  if (!command.hasExtra) return std::nullopt;
  return command.verb == Verb::CreateFromTemplate ? command.text : command.extra;
}

}  // namespace

CommandRunner::CommandRunner(DesktopModel& model, std::ostream& out, std::ostream& err,
                             RunSettings settings)
    : model_(model), out_(out), err_(err), settings_(std::move(settings)) {}

CommandOutcome CommandRunner::run(const Command& command, std::string& error) {
  auto check = [&](const auto& result) {
    if (result.ok()) return CommandOutcome::Done;
    error = result.error();
    return CommandOutcome::Failed;
  };
  const std::vector<ObjectName>& objects = command.objects;
  switch (command.verb) {
    case Verb::Create:
      return check(
          model_.create(command.name, command.text, *command.target, optionalText(command)));
    case Verb::CreateFromTemplate:
      return check(model_.createFromTemplate(objects[0], optionalText(command), *command.target));
    case Verb::Open: {
      const auto opened = model_.open(objects[0], command.number);
      if (opened) out_ << objects[0].spelling() << ": " << opened.value().description << "\n";
      return check(opened);
    }
    case Verb::Close: return check(model_.close(objects[0]));
    case Verb::List: {
      const auto listed = model_.list(objects[0]);
      if (listed) {
        for (const ListedObject& entry : listed.value()) {
          out_ << entry.title << '\t' << entry.className << '\t' << entry.digest << "\n";
        }
      }
      return check(listed);
    }
    case Verb::Show: {
      if (command.all) {
        const auto pictures = model_.folderPictures(objects[0]);
        if (pictures) out_ << paintGrid(pictures.value(), settings_.colours, settings_.columns);
        return check(pictures);
      }
      const auto picture = model_.picture(objects[0]);
      if (picture) {
        if (picture.value()) {
          for (const std::string& line : paintPicture(*picture.value(), settings_.colours))
            out_ << line << "\n";
        } else {
          out_ << "(no icon)\n";
        }
      }
      return check(picture);
    }
    case Verb::Drag: {
      const auto reply = model_.drag(objects, *command.target, command.operation);
      if (reply) out_ << hex32(reply.value()) << "\n";
      return check(reply);
    }
    case Verb::Drop: return check(model_.drop(objects, *command.target, command.operation));
    case Verb::Delete: return check(model_.remove(objects[0]));
    case Verb::Rename: return check(model_.rename(objects[0], command.text));
    case Verb::Setup: return check(model_.setup(objects[0], command.text));
    case Verb::Menu: {
      const auto entries = model_.menu(objects[0]);
      if (entries) {
        for (const MenuEntry& entry : entries.value()) {
          out_ << std::string(static_cast<std::size_t>(entry.depth) * 2, ' ');
          if (entry.separator) {
            out_ << "--------\n";
          } else {
            out_ << entry.text << (entry.cascade ? " >" : "") << "\n";
          }
        }
      }
      return check(entries);
    }
    case Verb::Select: return check(model_.select(objects[0], command.text));
    case Verb::Pages: {
      const auto tabs = model_.pages(objects[0]);
      if (tabs) {
        for (const std::string& tab : tabs.value()) out_ << tab << "\n";
      }
      return check(tabs);
    }
    case Verb::Page: {
      const auto controls = model_.page(objects[0], command.text);
      if (controls) {
        for (const PageControl& control : controls.value()) {
          out_ << (control.id == 0xFFFF ? std::string("-") : std::to_string(control.id)) << '\t'
               << control.kind << '\t' << quoted(control.text) << (control.focused ? "\tfocus" : "")
               << "\n";
        }
      }
      return check(controls);
    }
    case Verb::Type:
      return check(model_.type(objects[0], command.text, command.number, command.extra));
    case Verb::Leave: return check(model_.leave(objects[0], command.text, command.number));
    case Verb::Press: return check(model_.press(objects[0], command.text, command.number));
    case Verb::AnswerFile: return check(model_.answerFile(command.text));
    case Verb::AnswerFileCancel: return check(model_.answerFileCancel());
    case Verb::AnswerDialogEscape: return check(model_.answerDialogEscape());
    case Verb::AnswerDialogPress: return check(model_.answerDialogPress(command.number));
    case Verb::Wait: return check(model_.waitForPrograms());
    case Verb::SetVersion: return check(model_.setVersion(command.major, command.minor));
    case Verb::SetTmp:
      return check(
          model_.setTmp(command.none ? std::nullopt : std::optional<std::string>(command.text)));
    case Verb::SetProfile:
      return check(model_.setProfile(command.name, command.extra, command.text));
    case Verb::SetProgram: return check(model_.setProgram(command.name, command.text));
    case Verb::Restart: return check(model_.restart());
    case Verb::Help: out_ << commandSummary(); return CommandOutcome::Done;
    case Verb::Quit: return CommandOutcome::Quit;
  }
  error = "command not carried out";
  return CommandOutcome::Failed;
}

int CommandRunner::runLines(std::istream& in) {
  int status = 0;
  std::string line;
  for (unsigned long number = 1;; ++number) {
    if (settings_.interactive) out_ << "qrxdesk> " << std::flush;
    if (!std::getline(in, line)) {
      // End of input at the prompt: end the prompt's line, as a shell does.
      if (settings_.interactive) out_ << "\n";
      break;
    }
    const ParseResult parsed = parseLine(line);
    std::string error;
    CommandOutcome outcome = CommandOutcome::Done;
    if (parsed.error) {
      error = *parsed.error;
      outcome = CommandOutcome::Failed;
    } else if (parsed.command) {
      outcome = run(*parsed.command, error);
    }
    out_ << std::flush;
    if (outcome == CommandOutcome::Quit) break;
    if (outcome == CommandOutcome::Failed) {
      status = 1;
      if (settings_.interactive) {
        err_ << "error: " << error << std::endl;
      } else {
        err_ << settings_.sourceName << ":" << number << ": " << error << std::endl;
        if (!settings_.keepGoing) break;
      }
    }
  }
  // Interactive mistakes were answered on the spot; they do not make the session a failure.
  return settings_.interactive ? 0 : status;
}

}  // namespace tessaly::desktop
