#include "platform/UiThreadDispatcher.h"

#include <QMetaObject>
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The notifications posted to one object, and one call of RunOne queued for each. The
// notification itself passes through this object's lock, not through Qt's event queue: Qt's
// locks are out of ThreadSanitizer's sight, so a notification carried by Qt (a queued functor)
// reads there as a race on everything the worker wrote before posting. A call by name is built
// and queued by Qt alone and carries nothing of ours; it is queued under the lock, so that the
// UI thread, which takes the lock when the call arrives, also sees Qt's event made before it
// deletes the event.
class PostedNotifications : public QObject {
  Q_OBJECT

 public:
  explicit PostedNotifications(QObject* context) : QObject(context) {}

  // Any thread. Holds the lock only as long as Qt takes to queue an event.
  void Post(std::function<void()> notification) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(notification));
    QMetaObject::invokeMethod(this, "RunOne", Qt::QueuedConnection);
  }

  // The context's thread.
  Q_INVOKABLE void RunOne() {
    std::function<void()> notification;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      notification = std::move(queue_.front());
      queue_.pop_front();
    }
    notification();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

engine::Dispatcher UiThreadDispatcher(QObject* context) {
  auto* posted = context->findChild<PostedNotifications*>(QString(), Qt::FindDirectChildrenOnly);
  if (!posted) posted = new PostedNotifications(context);
  return [posted](std::function<void()> notification) { posted->Post(std::move(notification)); };
}

}  // namespace platform

#include "UiThreadDispatcher.moc"
