#pragma once

// The listening socket's options, which cpp-httplib lets its user set in place of its own:
// the address reused at once after a restart, and a backlog for bursts of connections (the
// library listens with a backlog of 5, so that the sixth of a hundred scrapes at once would
// wait for the client's SYN to be sent again, a second later). The POSIX folder provides it.

namespace ruroviz::exporter {

// Before bind: SO_REUSEADDR, as the library's own options set it.
void SetListeningOptions(int socket);

// After listen: the backlog made `backlog` (listen(2) may be called again to change it).
void WidenBacklog(int socket, int backlog);

}  // namespace ruroviz::exporter
