// Linked into every Qt program of a ThreadSanitizer build.
//
// Qt's own image code hands work to the threads of Qt's global pool, and Qt orders that hand-over
// with locks TSan cannot see; such a race is Qt's on both sides and the report filter passes it
// over. When the earlier access's stack is lost, the filter can still place it by its thread, but
// only while the runtime lists that thread: a pool thread that expired between the two accesses is
// no longer listed, and the race would report for want of knowing whose it was. Idle pool threads
// therefore wait for work for the life of the program instead of expiring after Qt's 30 s.
#include <QCoreApplication>
#include <QThreadPool>

namespace {

void KeepPoolThreads() { QThreadPool::globalInstance()->setExpiryTimeout(-1); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(KeepPoolThreads)
