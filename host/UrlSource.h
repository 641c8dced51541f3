#pragma once

// A server's snapshot as the window's source (`ruroviz https://HOST:PORT/capture`): each
// reading fetches the URL anew through the front end's network library (host/qt) and reads
// the snapshot as the body streams in, on a thread of its own (BackgroundReading.h), under
// the bounds of every streamed snapshot (kStreamedSnapshotBytes, after any gzip is undone).
// A failure is a box naming the URL and the reason: the server's status, the network's
// or TLS's words, or what is wrong with the snapshot.

#include <functional>
#include <memory>
#include <string>

#include "host/BackgroundReading.h"
#include "host/ByteChannel.h"
#include "host/WindowSource.h"

namespace ruroviz {

// How much of a body waits between the network and the reader.
inline constexpr std::size_t kBodyChannelBytes = 1 << 20;

// One transfer of the body, on the window's thread: it appends to the channel as bytes
// come, no more than its Room(), takes more when Resume is called (room came again), and
// ends the channel with End, or with Fail and the reason ("Connection refused", "the server
// answered 404 Not Found"). Going, it stops the transfer and touches the channel no more.
class BodyFetch {
  public:
    virtual ~BodyFetch() = default;
    virtual void Resume() = 0;
};

// Starts a transfer of the source's URL into `body`; called on the window's thread.
using StartFetch = std::function<std::unique_ptr<BodyFetch>(ByteChannel& body)>;

// `url` names the source in messages (without a user or password); `host` is what the
// title names. A fetch under way is stopped where the source goes.
std::unique_ptr<WindowSource> MakeUrlSource(std::string url, std::string host, StartFetch start,
                                            PostToWindow post);

}  // namespace ruroviz
