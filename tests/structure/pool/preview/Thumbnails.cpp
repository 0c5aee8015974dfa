// A file that hands work to Qt's pools, for the test that shows the check names each such line.
#include <QThreadPool>
#include <QtConcurrent>

void MakeThumbnails() {
  QThreadPool::globalInstance()->start([] {});
  QtConcurrent::run([] {});
}
