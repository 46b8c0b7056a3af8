#include "desktop/command_runner.h"

#include "desktop/quoted_words.h"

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

// Carries out one command of each kind and prints what it shows.
class Carrier {
 public:
  Carrier(DesktopModel& model, std::ostream& out, const RunSettings& settings, std::string& error)
      : model_(model), out_(out), settings_(settings), error_(error) {}

  CommandOutcome operator()(const commands::Create& c) {
    return check(model_.create(c.className, c.title, c.folder, c.setup));
  }
  CommandOutcome operator()(const commands::CreateFromTemplate& c) {
    return check(model_.createFromTemplate(c.templateObject, c.title, c.folder));
  }
  CommandOutcome operator()(const commands::Open& c) {
    const auto opened = model_.open(c.object, c.view);
    if (opened) out_ << c.object.spelling() << ": " << opened.value().description << "\n";
    return check(opened);
  }
  CommandOutcome operator()(const commands::Close& c) { return check(model_.close(c.object)); }
  CommandOutcome operator()(const commands::List& c) {
    const auto listed = model_.list(c.folder);
    if (listed) {
      for (const ListedObject& entry : listed.value())
        out_ << entry.title << '\t' << entry.className << '\t' << entry.digest << "\n";
    }
    return check(listed);
  }
  CommandOutcome operator()(const commands::Show& c) {
    if (c.all) {
      const auto pictures = model_.folderPictures(c.object);
      if (pictures) {
        std::vector<GridItem> items;
        for (const ObjectPicture& item : pictures.value())
          items.push_back({item.title, item.picture});
        out_ << paintGrid(items, settings_.colours, settings_.columns);
      }
      return check(pictures);
    }
    const auto picture = model_.picture(c.object);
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
  CommandOutcome operator()(const commands::Drag& c) {
    const auto reply = model_.drag(c.objects, c.target, c.operation);
    if (reply) out_ << hex32(reply.value().value) << "\n";
    return check(reply);
  }
  CommandOutcome operator()(const commands::Drop& c) {
    return check(model_.drop(c.objects, c.target, c.operation));
  }
  CommandOutcome operator()(const commands::Delete& c) { return check(model_.remove(c.object)); }
  CommandOutcome operator()(const commands::Rename& c) {
    return check(model_.rename(c.object, c.title));
  }
  CommandOutcome operator()(const commands::Setup& c) {
    return check(model_.setup(c.object, c.setupString));
  }
  CommandOutcome operator()(const commands::Menu& c) {
    const auto entries = model_.menu(c.object);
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
  CommandOutcome operator()(const commands::Select& c) {
    return check(model_.select(c.object, c.item));
  }
  CommandOutcome operator()(const commands::Pages& c) {
    const auto tabs = model_.pages(c.object);
    if (tabs) {
      for (const std::string& tab : tabs.value()) out_ << tab << "\n";
    }
    return check(tabs);
  }
  CommandOutcome operator()(const commands::Page& c) {
    const auto page = model_.page(c.object, c.tab);
    if (page) {
      for (const Control& control : page.value().controls) {
        out_ << (control.id == 0xFFFF ? std::string("-") : std::to_string(control.id)) << '\t'
             << control.kind << '\t' << quoted(control.text) << (control.focused ? "\tfocus" : "")
             << "\n";
      }
    }
    return check(page);
  }
  CommandOutcome operator()(const commands::Type& c) {
    return check(model_.type(c.object, c.tab, c.control, c.text));
  }
  CommandOutcome operator()(const commands::Leave& c) {
    return check(model_.leave(c.object, c.tab, c.control));
  }
  CommandOutcome operator()(const commands::Press& c) {
    return check(model_.press(c.object, c.tab, c.control));
  }
  CommandOutcome operator()(const commands::AnswerFile& c) {
    return check(c.path ? model_.answerFile(*c.path) : model_.answerFileCancel());
  }
  CommandOutcome operator()(const commands::AnswerDialogEscape&) {
    return check(model_.answerDialogEscape());
  }
  CommandOutcome operator()(const commands::AnswerDialogPress& c) {
    return check(model_.answerDialogPress(c.button));
  }
  CommandOutcome operator()(const commands::Wait&) { return check(model_.waitForPrograms()); }
  CommandOutcome operator()(const commands::SetVersion& c) {
    return check(model_.setVersion(c.major, c.minor));
  }
  CommandOutcome operator()(const commands::SetTmp& c) { return check(model_.setTmp(c.directory)); }
  CommandOutcome operator()(const commands::SetProfile& c) {
    return check(model_.setProfile(c.application, c.key, c.value));
  }
  CommandOutcome operator()(const commands::SetProgram& c) {
    return check(model_.setProgram(c.name, c.command));
  }
  CommandOutcome operator()(const commands::Restart&) { return check(model_.restart()); }
  CommandOutcome operator()(const commands::Help&) {
    out_ << commandSummary();
    return CommandOutcome::Done;
  }
  CommandOutcome operator()(const commands::Quit&) { return CommandOutcome::Quit; }

 private:
  template <typename R>
  CommandOutcome check(const R& result) {
    if (result.ok()) return CommandOutcome::Done;
    error_ = result.error();
    return CommandOutcome::Failed;
  }

  DesktopModel& model_;
  std::ostream& out_;
  const RunSettings& settings_;
  std::string& error_;
};

}  // namespace

CommandRunner::CommandRunner(DesktopModel& model, std::ostream& out, std::ostream& err,
                             RunSettings settings)
    : model_(model), out_(out), err_(err), settings_(std::move(settings)) {}

CommandOutcome CommandRunner::run(const Command& command, std::string& error) {
  return std::visit(Carrier(model_, out_, settings_, error), command);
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
    if (!parsed) {
      error = parsed.error();
      outcome = CommandOutcome::Failed;
    } else if (parsed.value()) {
      const auto command = [&] { outcome = run(*parsed.value(), error); };
      if (settings_.around) {
        settings_.around(command);
      } else {
        command();
      }
    }
    out_ << std::flush;
    if (outcome == CommandOutcome::Quit) {
      quitRead_ = true;
      break;
    }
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
