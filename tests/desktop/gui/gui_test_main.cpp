// The graphical desktop's tests run in one QApplication on Qt's offscreen platform, unless the
// environment names another.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Without a runtime directory Qt makes one in the temporary directory and leaves it there; the
  // tests, and every qrxdesk they start, get one of their own that goes with them.
  std::filesystem::path runtime;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "gui-tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      runtime = pattern;
      setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    status = RUN_ALL_TESTS();
  }
  if (!runtime.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
  }
  return status;
}
