#include "tools/ruroviz-exporter/ListeningSocket.h"

#include <sys/socket.h>

namespace ruroviz::exporter {

void SetListeningOptions(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void WidenBacklog(int socket, int backlog) { ::listen(socket, backlog); }

}  // namespace ruroviz::exporter
