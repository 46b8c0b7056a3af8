#include "desktop/gui/model_gateway.h"

#include "desktop/gui/pictures.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>

namespace tessaly::desktop::gui {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// Where the model's waker posts its event: it may be called on any thread, also while the gateway
// goes away, so the target is cleared under a lock first.
struct ModelGateway::WakeTarget {
  std::mutex mutex;
  QObject* target = nullptr;
};

ModelGateway::ModelGateway() : wakeTarget_(std::make_shared<WakeTarget>()) {
  wakeTarget_->target = this;
}

ModelGateway::~ModelGateway() { shutDown(); }

Status ModelGateway::start(const DesktopOptions& options, Person* person) {
  auto started = DesktopModel::start(options, person);
  if (!started.ok()) return failure(started.error());
  model_ = std::move(started.value());
  std::shared_ptr<WakeTarget> target = wakeTarget_;
  model_->setMessageWaker([target] {
    std::lock_guard<std::mutex> held(target->mutex);
    if (target->target != nullptr)
      QCoreApplication::postEvent(target->target, new QEvent(kWakeEvent));
  });
  return Done{};
}

void ModelGateway::shutDown() {
  {
    std::lock_guard<std::mutex> held(wakeTarget_->mutex);
    wakeTarget_->target = nullptr;
  }
  bringUpToDate_ = nullptr;
  if (model_) model_->setMessageWaker(nullptr);
  model_.reset();
}

void ModelGateway::setUpToDate(std::function<void()> bringUpToDate) {
  bringUpToDate_ = std::move(bringUpToDate);
}

void ModelGateway::setFailureShown(std::function<void(const QString&)> show) {
  showFailure_ = std::move(show);
}

bool ModelGateway::event(QEvent* event) {
  if (event->type() != kWakeEvent) return QObject::event(event);
  // A call on the model that waits for the person pumps the messages once it has returned.
  wakePending_ = true;
  if (!busy()) afterCalls();
  return true;
}

void ModelGateway::afterCalls() {
  // Bringing the windows up to date calls the model itself; those calls end here.
  if (updating_ || !model_) return;
  updating_ = true;
  if (bringUpToDate_) {
    bringUpToDate_();
  } else {
    pumpIfWoken();
  }
  updating_ = false;
}

void ModelGateway::pumpIfWoken() {
  if (!wakePending_ || !model_) return;
  wakePending_ = false;
  const Status pumped = call([](DesktopModel& model) { return model.pumpMessages(); });
  if (!pumped.ok()) showFailure(textOf(pumped.error()));
}

void ModelGateway::showFailure(const QString& text) {
  if (showFailure_) showFailure_(text);
}

}  // namespace tessaly::desktop::gui
