#pragma once
// The person as the script reader plays it: every notice becomes one line of text, printed when it
// happens, and questions are left to the answers the script gave beforehand (without one, a file
// dialog is cancelled and a dialog closed).

#include "desktop/desktop_person.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tessaly::desktop {

// The line a notice is printed as; nothing for notices a script does not show.
std::optional<std::string> noticeLine(const Notice& notice);

class NoticePrinter : public Person {
 public:
  explicit NoticePrinter(std::ostream& out) : out_(out) {}
  void notice(const Notice& notice) override;

 private:
  std::ostream& out_;
};

}  // namespace tessaly::desktop
