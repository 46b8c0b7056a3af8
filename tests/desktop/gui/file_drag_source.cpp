// A window that drags one file out as text/uri-list, as a file manager does: pressed and moved,
// it starts the drag and, when the drag ends, prints the action the target took.
//
//   file_drag_source FILE X Y
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <iostream>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(QString file) : file_(std::move(file)) {
    setText(QUrl::fromLocalFile(file_).fileName());
    setAlignment(Qt::AlignCenter);
    setWindowTitle("file drag source");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if ((event->buttons() & Qt::LeftButton) == 0 ||
        (event->position().toPoint() - pressed_).manhattanLength() <
            QApplication::startDragDistance()) {
      return;
    }
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file_)});
    drag->setMimeData(data);
    const Qt::DropAction taken =
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    std::cout << (taken == Qt::CopyAction   ? "copy"
                  : taken == Qt::MoveAction ? "move"
                  : taken == Qt::LinkAction ? "link"
                                            : "none")
              << std::endl;
  }

 private:
  QString file_;
  QPoint pressed_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::cerr << "usage: file_drag_source FILE X Y\n";
    return 2;
  }
  DragSource source(QString::fromLocal8Bit(argv[1]));
  source.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 180, 120);
  source.show();
  return QApplication::exec();
}
