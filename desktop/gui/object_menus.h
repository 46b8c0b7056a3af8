#pragma once
// The popup menus of the graphical desktop: an object's menu as the shell and its class build it,
// without the items the stand-in shows but carries out nowhere; choosing an item carries it out.

#include <cstdint>
#include <memory>

class QMenu;
class QPoint;
class QWidget;

namespace tessaly::desktop::gui {

class ModelGateway;
class StatusLine;

class ObjectMenus {
 public:
  ObjectMenus(ModelGateway& gateway, StatusLine& status) : gateway_(gateway), status_(status) {}

  // The object's menu; nothing when the object is gone (the status line says why).
  std::unique_ptr<QMenu> build(std::uint32_t object, QWidget* parent);
  // The same menu, popped up at a place on the screen.
  void popUp(std::uint32_t object, const QPoint& globalPos, QWidget* window);

 private:
  ModelGateway& gateway_;
  StatusLine& status_;
};

}  // namespace tessaly::desktop::gui
