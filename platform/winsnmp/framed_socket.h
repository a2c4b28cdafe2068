// One end of a hub connection: a non-blocking Unix stream socket served by socket notifiers on
// Qt's event loop, cut into hub frames (hub_protocol.h). What cannot be written at once waits
// in an output buffer; a peer that lets it grow past kMaxBacklog is dropped rather than let
// the process's memory run away.
#pragma once

#include "platform/winsnmp/hub_protocol.h"

#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::winsnmp {

class FramedSocket {
public:
    using FrameHandler = std::function<void(const hub::Frame &)>;
    using CloseHandler = std::function<void()>;

    static constexpr std::size_t kMaxBacklog = 16 * 1024 * 1024;
    // An output buffer drained whole keeps no more than this.
    static constexpr std::size_t kKeptOutputCapacity = 256 * 1024;

    // Why the connection ended, for the hub's report: the peer ended it, sent what is no frame,
    // fell too far behind, spoke another protocol version, or left a frame unfinished too long.
    enum class CloseReason { Open, Ended, Malformed, Backlog, Refused, Unfinished };

    // Takes the connected descriptor. The frame handler must not destroy this object; the
    // close handler runs from the event loop after the connection has ended (it may).
    FramedSocket(int fd, FrameHandler onFrame, CloseHandler onClose);
    ~FramedSocket();
    FramedSocket(const FramedSocket &) = delete;
    FramedSocket &operator=(const FramedSocket &) = delete;

    // Queues one frame and writes what the socket takes; false when the connection is closed.
    // A frame's weight (how many traps it stands for, say) is summed by frame type for the
    // frames the peer has not been given whole (unsentWeight).
    bool send(hub::FrameType type, const std::uint8_t *body, std::size_t size, std::uint32_t weight = 0);
    bool send(hub::FrameType type, const std::vector<std::uint8_t> &body, std::uint32_t weight = 0)
    {
        return send(type, body.data(), body.size(), weight);
    }
    // The weights of the frames of the type not written whole to the peer, also after the
    // connection has ended (what it took with it).
    std::uint64_t unsentWeight(hub::FrameType type) const;

    // Blocks (flushing the output first) until a frame of the type arrives, handing every other
    // frame to the frame handler meanwhile; nullopt on time-out or when the connection ends.
    std::optional<hub::Frame> waitFor(hub::FrameType type, std::chrono::milliseconds timeout);

    // Stops handing frames over (and reading what the peer sends, which then waits with the
    // peer) until called with false; frames already read are handed over first then.
    void pauseReading(bool paused);

    bool isOpen() const { return fd_ >= 0; }
    // Bytes queued for the peer and not yet taken.
    std::size_t backlog() const { return output_.size() - outputStart_; }
    // Ends the connection for its backlog (as passing kMaxBacklog does); the close handler runs.
    void cutOff() { closeConnection(CloseReason::Backlog); }
    // Ends the connection for that reason; the close handler runs. Safe from the frame handler.
    void close(CloseReason reason) { closeConnection(reason); }
    CloseReason closeReason() const { return closeReason_; }
    // The backlog the connection had when it was cut off.
    std::size_t backlogAtClose() const { return backlogAtClose_; }
    // How long bytes have waited for the peer without it taking any; zero with nothing waiting.
    std::chrono::steady_clock::duration stalledFor() const;
    // Since when the peer has left a frame begun and not finished; nullopt when it has not.
    std::optional<std::chrono::steady_clock::time_point> partialFrameSince() const { return reader_.partialSince(); }
    // Called from the event loop each time the peer has taken queued bytes.
    void setDrainHandler(std::function<void()> onDrain) { onDrain_ = std::move(onDrain); }

private:
    struct DeleteLater {
        // Deferred, as the object may be the one whose signal is being served; cut off first
        // so that nothing it still emits reaches a connection that is gone.
        void operator()(QObject *object) const
        {
            if (auto *notifier = qobject_cast<QSocketNotifier *>(object))
                notifier->setEnabled(false);
            QObject::disconnect(object, nullptr, nullptr, nullptr);
            object->deleteLater();
        }
    };

    void onReadable();
    void onWritable();
    bool readAvailable();  // false when the connection ended
    bool flush();          // false when the peer takes no more
    void stopWriting();
    void dispatchFrames();
    void closeConnection(CloseReason reason = CloseReason::Ended);

    int fd_;
    FrameHandler onFrame_;
    CloseHandler onClose_;
    std::function<void()> onDrain_;
    std::chrono::steady_clock::time_point lastProgress_{}; // the peer last took bytes, or they began to wait
    hub::FrameReader reader_;
    std::vector<std::uint8_t> output_;
    std::size_t outputStart_ = 0;
    // Weighed frames not yet written whole, by where they end in the stream of all bytes
    // queued; `written_` counts the bytes of that stream written so far.
    struct Weighed {
        std::uint64_t end;
        hub::FrameType type;
        std::uint32_t weight;
    };
    std::deque<Weighed> weighed_;
    std::uint64_t queued_ = 0;
    std::uint64_t written_ = 0;
    bool readingPaused_ = false;
    bool writeFailed_ = false; // the peer takes nothing more; its end is still to be read
    CloseReason closeReason_ = CloseReason::Open;
    std::size_t backlogAtClose_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<QSocketNotifier, DeleteLater> readNotifier_;
    std::unique_ptr<QSocketNotifier, DeleteLater> writeNotifier_;
};

} // namespace kv::winsnmp
