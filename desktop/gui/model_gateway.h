#pragma once
// The graphical desktop's one way to the desktop model. Every call on the model goes through
// ModelGateway::call, so that
//   - once the outermost call has returned, the windows are brought up to date (the work given
//     to setUpToDate);
//   - no second call starts while one waits for the person: a modal dialog, a file dialog or a
//     confirmation runs a nested event loop, and what the windows would ask meanwhile waits;
//   - the shell's messages (the end of an icon editor) are pumped from Qt's event loop when the
//     model's waker says they have come, never in the middle of another call.

#include "desktop/desktop_model.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tessaly::desktop::gui {

class ModelGateway : public QObject {
  Q_OBJECT

 public:
  ModelGateway();
  ~ModelGateway() override;
  ModelGateway(const ModelGateway&) = delete;
  ModelGateway& operator=(const ModelGateway&) = delete;

  // Takes the desktop directory; `person` hears and answers for the model and must outlive it.
  Status start(const DesktopOptions& options, Person* person);
  // The model goes: nothing is pumped or brought up to date any more.
  void shutDown();

  // What brings the windows up to date after the outermost call, and where failures of calls
  // made for the person are shown.
  void setUpToDate(std::function<void()> bringUpToDate);
  void setFailureShown(std::function<void(const QString&)> show);

  // One call on the model (see above). Answers what `body` answers.
  template <typename Body>
  auto call(Body&& body) {
    ++depth_;
    auto result = body(*model_);
    --depth_;
    if (depth_ == 0) afterCalls();
    return result;
  }
  bool busy() const { return depth_ > 0; }

  // A model call made for the person: a failure is shown. Answers whether it succeeded.
  template <typename Body>
  bool act(Body&& body) {
    const auto result = call(std::forward<Body>(body));
    if (!result.ok()) showFailure(QString::fromStdString(result.error()));
    return result.ok();
  }

  // Pumps the shell's messages when the waker said they came; failures are shown.
  void pumpIfWoken();
  bool woken() const { return wakePending_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void afterCalls();
  void showFailure(const QString& text);

  std::unique_ptr<DesktopModel> model_;
  int depth_ = 0;
  bool updating_ = false;
  bool wakePending_ = false;
  struct WakeTarget;
  std::shared_ptr<WakeTarget> wakeTarget_;
  std::function<void()> bringUpToDate_;
  std::function<void(const QString&)> showFailure_;
};

}  // namespace tessaly::desktop::gui
