#include "tools/ruroviz-exporter/StopSignal.h"

#include <signal.h>

namespace ruroviz::exporter {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int WaitForStopSignal() {
    const sigset_t signals = StopSignals();
    int number = 0;
    while (sigwait(&signals, &number) != 0) {
    }
    return number;
}

}  // namespace ruroviz::exporter
