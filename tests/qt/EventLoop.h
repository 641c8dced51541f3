#pragma once

// The event loop as the window's tests drive it: a task posted to the loop's thread, as a
// source posts what its reading thread found, and the loop turned until something holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <functional>
#include <utility>

namespace ruroviz::test {

inline void PostToQt(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// Turns the event loop until `done` holds (true) or `seconds` have passed (false).
template <typename Done>
bool TurnUntil(Done done, int seconds = 20) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace ruroviz::test
