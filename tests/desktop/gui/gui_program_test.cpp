// qrxdesk --gui as a program, where it cannot open its windows: it says why and ends, before it
// takes the desktop directory.
#include "tests/support/host_runner.h"

#include <gtest/gtest.h>

namespace tessaly::desktop::gui::testing {
namespace {

using tessaly::desktop::testing::runProgram;
using tessaly::desktop::testing::Scratch;

TEST(GuiProgram, SaysWhatIsMissingInsteadOfOpeningWindows) {
  Scratch scratch;
  const std::string desk = (scratch / "desk").string();
  const struct {
    std::vector<std::string> argv;
    const char* said;
  } cases[] = {
      {{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
        QRXDESK_PROGRAM, "--gui", "--desktop", desk},
       "qrxdesk: --gui needs a display: DISPLAY is not set\n"},
      {{"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", QRXDESK_PROGRAM, "--gui", "--desktop", desk,
        (scratch / "missing.qd").string()},
       "qrxdesk: cannot read"},
  };
  for (const auto& c : cases) {
    const auto run = runProgram({c.argv, scratch.path()});
    EXPECT_EQ(run.status, 1) << c.said;
    EXPECT_TRUE(run.err.starts_with(c.said)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "desk" / "qrxdesk.lock")) << c.said;
  }
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
