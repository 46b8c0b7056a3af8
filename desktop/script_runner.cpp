#include "desktop/script_runner.h"

#include "desktop/quoted_words.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace tessaly::desktop {
namespace {

// What `page` calls a control.
std::string kindName(const ShownControl& control) {
  switch (control.kind) {
    case ControlKind::Text: return "text";
    case ControlKind::Entry: return "entry";
    case ControlKind::Button: return "button";
    case ControlKind::Group: return "group";
    case ControlKind::Icon: return "icon";
    case ControlKind::Static: return "static";
    case ControlKind::Other: break;
  }
  return control.windowClass;
}

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Carries out one command of each kind and prints what it shows.
class Carrier {
 public:
  Carrier(DesktopModel& model, std::ostream& out, const ScriptOptions& options)
      : model_(model), out_(out), options_(options) {}

  using Outcome = Result<ScriptFlow>;

  Outcome operator()(const commands::Create& c) {
    return check(model_.create(c.className, c.title, c.folder, c.setup));
  }
  Outcome operator()(const commands::CreateFromTemplate& c) {
    return check(model_.createFromTemplate(c.templateObject, c.title, c.folder));
  }
  Outcome operator()(const commands::Open& c) {
    const auto opened = model_.open(c.object, c.view);
    if (opened) out_ << c.object.spelling() << ": " << opened.value().description << "\n";
    return check(opened);
  }
  Outcome operator()(const commands::Close& c) { return check(model_.close(c.object)); }
  Outcome operator()(const commands::List& c) {
    const auto listed = model_.list(c.folder);
    if (!listed) return listed.error();
    const auto digests = model_.digests(namesOf(listed.value()));
    if (!digests) return digests.error();
    for (std::size_t i = 0; i < listed.value().size(); ++i) {
      const FolderItem& item = listed.value()[i];
      out_ << item.title << '\t' << item.className << '\t' << digests.value()[i] << "\n";
    }
    return ScriptFlow::Next;
  }
  Outcome operator()(const commands::Show& c) {
    if (c.all) {
      const auto listed = model_.list(c.object);
      if (!listed) return listed.error();
      const auto icons = model_.icons(namesOf(listed.value()), IconKind::Normal);
      if (!icons) return icons.error();
      std::vector<GridItem> items;
      for (std::size_t i = 0; i < listed.value().size(); ++i)
        items.push_back({listed.value()[i].title, icons.value()[i].picture});
      out_ << paintGrid(items, options_.colours, options_.columns);
      return ScriptFlow::Next;
    }
    const auto icons = model_.icons({c.object}, IconKind::Normal);
    if (!icons) return icons.error();
    if (const std::optional<Picture>& picture = icons.value().front().picture) {
      for (const std::string& line : paintPicture(*picture, options_.colours)) out_ << line << "\n";
    } else {
      out_ << "(no icon)\n";
    }
    return ScriptFlow::Next;
  }
  Outcome operator()(const commands::Drag& c) {
    const auto reply = model_.drag(c.objects, c.target, c.operation);
    if (reply) out_ << hex32(reply.value().value) << "\n";
    return check(reply);
  }
  Outcome operator()(const commands::Drop& c) {
    return check(model_.drop(c.objects, c.target, c.operation));
  }
  Outcome operator()(const commands::Delete& c) { return check(model_.remove({c.object})); }
  Outcome operator()(const commands::Rename& c) { return check(model_.rename(c.object, c.title)); }
  Outcome operator()(const commands::Setup& c) {
    return check(model_.setup(c.object, c.setupString));
  }
  Outcome operator()(const commands::Menu& c) {
    const auto entries = model_.menu(c.object);
    if (entries) {
      for (const PopupItem& entry : entries.value()) {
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
  Outcome operator()(const commands::Select& c) {
    return check(model_.select(c.object, PopupChoice::byText(c.item)));
  }
  Outcome operator()(const commands::Pages& c) {
    const auto tabs = model_.pages(c.object);
    if (tabs) {
      for (const SettingsTab& tab : tabs.value()) out_ << tab.tab << "\n";
    }
    return check(tabs);
  }
  Outcome operator()(const commands::Page& c) {
    const auto page = model_.page(c.object, c.tab);
    if (page) {
      for (const ShownControl& control : page.value().controls) {
        out_ << (control.id == 0xFFFF ? std::string("-") : std::to_string(control.id)) << '\t'
             << kindName(control) << '\t' << quoted(control.text)
             << (control.focused ? "\tfocus" : "") << "\n";
      }
    }
    return check(page);
  }
  Outcome operator()(const commands::Type& c) {
    return check(model_.type(c.object, c.tab, c.control, c.text));
  }
  Outcome operator()(const commands::Leave& c) {
    return check(model_.leave(c.object, c.tab, c.control));
  }
  Outcome operator()(const commands::Press& c) {
    return check(model_.press(c.object, c.tab, c.control));
  }
  Outcome operator()(const commands::AnswerFile& c) {
    return check(c.path ? model_.answerFile(*c.path) : model_.answerFileCancel());
  }
  Outcome operator()(const commands::AnswerDialogEscape&) {
    return check(model_.answerDialogEscape());
  }
  Outcome operator()(const commands::AnswerDialogPress& c) {
    return check(model_.answerDialogPress(c.button));
  }
  Outcome operator()(const commands::Wait&) { return check(model_.waitForPrograms()); }
  Outcome operator()(const commands::SetVersion& c) {
    return check(model_.setVersion(c.major, c.minor));
  }
  Outcome operator()(const commands::SetTmp& c) { return check(model_.setTmp(c.directory)); }
  Outcome operator()(const commands::SetProfile& c) {
    return check(model_.setProfile(c.application, c.key, c.value));
  }
  Outcome operator()(const commands::SetProgram& c) {
    return check(model_.setProgram(c.name, c.command));
  }
  Outcome operator()(const commands::Restart&) { return check(model_.restart()); }
  Outcome operator()(const commands::Help&) {
    out_ << commandSummary();
    return ScriptFlow::Next;
  }
  Outcome operator()(const commands::Quit&) { return ScriptFlow::Quit; }

 private:
  template <typename R>
  static Outcome check(const R& result) {
    if (result.ok()) return ScriptFlow::Next;
    return result.error();
  }

  static std::vector<ObjectName> namesOf(const std::vector<FolderItem>& items) {
    std::vector<ObjectName> names;
    names.reserve(items.size());
    for (const FolderItem& item : items) names.push_back(ObjectName::ofHandle(item.handle));
    return names;
  }

  DesktopModel& model_;
  std::ostream& out_;
  const ScriptOptions& options_;
};

}  // namespace

ScriptRunner::ScriptRunner(ModelCall call, std::ostream& out, std::ostream& err,
                           ScriptOptions options)
    : call_(std::move(call)), out_(out), err_(err), options_(std::move(options)) {}

ScriptRunner::ScriptRunner(DesktopModel& model, std::ostream& out, std::ostream& err,
                           ScriptOptions options)
    : ScriptRunner([&model](const std::function<void(DesktopModel&)>& work) { work(model); }, out,
                   err, std::move(options)) {}

Result<ScriptFlow> ScriptRunner::run(const Command& command) {
  // A command the front end does not run (it is ending) is no failure of the script's.
  Result<ScriptFlow> outcome = ScriptFlow::Next;
  call_(
      [&](DesktopModel& model) { outcome = std::visit(Carrier(model, out_, options_), command); });
  return outcome;
}

int ScriptRunner::runLines(std::istream& in) {
  int status = 0;
  std::string line;
  for (unsigned long number = 1;; ++number) {
    if (options_.interactive) out_ << "qrxdesk> " << std::flush;
    if (!std::getline(in, line)) {
      // End of input at the prompt: end the prompt's line, as a shell does.
      if (options_.interactive) out_ << "\n";
      break;
    }
    const ParseResult parsed = parseLine(line);
    Result<ScriptFlow> outcome = ScriptFlow::Next;
    if (!parsed) {
      outcome = parsed.error();
    } else if (parsed.value()) {
      outcome = run(*parsed.value());
    }
    out_ << std::flush;
    if (outcome && outcome.value() == ScriptFlow::Quit) {
      quitRead_ = true;
      break;
    }
    if (!outcome) {
      status = 1;
      if (options_.interactive) {
        err_ << "error: " << outcome.error() << std::endl;
      } else {
        err_ << options_.sourceName << ":" << number << ": " << outcome.error() << std::endl;
        if (!options_.keepGoing) break;
      }
    }
  }
  // Interactive mistakes were answered on the spot; they do not make the session a failure.
  return options_.interactive ? 0 : status;
}

}  // namespace tessaly::desktop
