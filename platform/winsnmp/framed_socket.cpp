#include "platform/winsnmp/framed_socket.h"

#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::winsnmp {

FramedSocket::FramedSocket(int fd, FrameHandler onFrame, CloseHandler onClose)
    : fd_(fd), onFrame_(std::move(onFrame)), onClose_(std::move(onClose))
{
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    readNotifier_.reset(new QSocketNotifier(fd_, QSocketNotifier::Read));
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, readNotifier_.get(), [this] { onReadable(); });
    writeNotifier_.reset(new QSocketNotifier(fd_, QSocketNotifier::Write));
    // A socket with room is writable all the time, so the notifier would fire without pause; flush
    // enables it when bytes are left over.
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(), [this] { onWritable(); });
}

// Clearing the shared flag first turns timers already queued into no-ops, so they do not touch the
// destroyed object. The close handler is not called from here.
FramedSocket::~FramedSocket()
{
    *alive_ = false;
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

bool FramedSocket::send(hub::FrameType type, const std::uint8_t *body, std::size_t size, std::uint32_t weight)
{
    if (fd_ < 0 || writeFailed_)
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(size + 1);
    // What the peer took is dropped once it is half the buffer, so a peer that keeps up but
    // never quite catches up does not grow it; a buffer a burst made large is given back.
    if (outputStart_ == output_.size() && output_.capacity() > kKeptOutputCapacity) {
        output_ = {};
        outputStart_ = 0;
    } else if (outputStart_ > 0 && outputStart_ >= output_.size() / 2) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(outputStart_));
        outputStart_ = 0;
    }
    if (backlog() == 0)
        lastProgress_ = std::chrono::steady_clock::now();
    const auto *lengthBytes = reinterpret_cast<const std::uint8_t *>(&length);
    output_.insert(output_.end(), lengthBytes, lengthBytes + sizeof length);
    output_.push_back(static_cast<std::uint8_t>(type));
    output_.insert(output_.end(), body, body + size);
    queued_ += sizeof length + length;
    if (weight > 0)
        weighed_.push_back({.end = queued_, .type = type, .weight = weight});
    if (!flush()) {
        stopWriting();
        return false;
    }
    if (backlog() > kMaxBacklog) {
        closeConnection(CloseReason::Backlog);
        return false;
    }
    return true;
}

bool FramedSocket::flush()
{
    while (outputStart_ < output_.size()) {
        const ssize_t written = ::send(fd_, output_.data() + outputStart_, output_.size() - outputStart_, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return false;
        }
        outputStart_ += static_cast<std::size_t>(written);
        written_ += static_cast<std::uint64_t>(written);
        lastProgress_ = std::chrono::steady_clock::now();
    }
    while (!weighed_.empty() && weighed_.front().end <= written_)
        weighed_.pop_front();
    const bool pending = outputStart_ < output_.size();
    if (writeNotifier_)
        writeNotifier_->setEnabled(pending);
    return true;
}

void FramedSocket::onWritable()
{
    if (fd_ < 0)
        return;
    if (!flush()) {
        stopWriting();
        return;
    }
    if (onDrain_)
        onDrain_();
}

void FramedSocket::stopWriting()
{
    // The peer has gone, but what it sent before is still to be read: the connection ends when
    // reading reaches its end, not now, or frames already on their way here would be lost.
    writeFailed_ = true;
    output_ = {};
    outputStart_ = 0;
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

std::uint64_t FramedSocket::unsentWeight(hub::FrameType type) const
{
    std::uint64_t sum = 0;
    for (const Weighed &frame : weighed_)
        if (frame.type == type)
            sum += frame.weight;
    return sum;
}

std::chrono::steady_clock::duration FramedSocket::stalledFor() const
{
    if (fd_ < 0 || backlog() == 0)
        return {};
    return std::chrono::steady_clock::now() - lastProgress_;
}

// One chunk at a time: what is read is bounded, and a socket with more to give is readable
// again at the event loop's next turn.
bool FramedSocket::readAvailable()
{
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
        if (count > 0) {
            reader_.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
        // Zero bytes mean that the peer ended the stream, whereas EAGAIN below means there is
        // nothing to read yet and the connection stays open.
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void FramedSocket::dispatchFrames()
{
    // Both conditions are tested again after each frame, because the handler may have paused
    // reading or closed the connection.
    while (!readingPaused_ && fd_ >= 0) {
        auto frame = reader_.next();
        if (!frame)
            break;
        onFrame_(*frame);
    }
    if (reader_.malformed())
        closeConnection(CloseReason::Malformed);
}

void FramedSocket::onReadable()
{
    if (fd_ < 0)
        return;
    const bool open = readAvailable();
    // Dispatched before closing, as closeConnection clears the reader and would lose frames that
    // arrived just ahead of the end.
    dispatchFrames();
    if (!open)
        closeConnection();
}

void FramedSocket::pauseReading(bool paused)
{
    if (paused == readingPaused_ || fd_ < 0)
        return;
    readingPaused_ = paused;
    if (readNotifier_)
        readNotifier_->setEnabled(!paused);
    if (paused)
        return;
    // Frames read before the pause are handed over from the event loop, not from the caller
    // that ended it; the socket may have nothing more to make it readable.
    QTimer::singleShot(0, [this, alive = alive_] {
        // By the time the timer fires the object may be destroyed, closed or paused again. The
        // flag is tested first, since the other two are members.
        if (*alive && fd_ >= 0 && !readingPaused_)
            dispatchFrames();
    });
}

std::optional<hub::Frame> FramedSocket::waitFor(hub::FrameType type, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<hub::Frame> others;
    std::optional<hub::Frame> wanted;
    while (fd_ >= 0 && !wanted) {
        while (auto frame = reader_.next()) {
            if (frame->type == type && !wanted)
                wanted = std::move(frame);
            else
                others.push_back(std::move(*frame));
        }
        if (reader_.malformed()) {
            closeConnection(CloseReason::Malformed);
            break;
        }
        if (wanted)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{fd_, static_cast<short>(POLLIN | (!writeFailed_ && outputStart_ < output_.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if ((entry.revents & POLLOUT) && !flush())
            stopWriting();
        if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) && !readAvailable()) {
            // Frames that came before the end still count.
            while (auto frame = reader_.next()) {
                if (frame->type == type && !wanted)
                    wanted = std::move(frame);
                else
                    others.push_back(std::move(*frame));
            }
            closeConnection();
        }
    }
    for (const auto &frame : others)
        onFrame_(frame);
    return wanted;
}

void FramedSocket::closeConnection(CloseReason reason)
{
    if (fd_ < 0)
        return;
    closeReason_ = reason;
    backlogAtClose_ = backlog();
    readNotifier_.reset();
    writeNotifier_.reset();
    ::close(fd_);
    fd_ = -1;
    reader_.clear();
    output_ = {};
    outputStart_ = 0;
    QTimer::singleShot(0, [handler = onClose_, alive = alive_] {
        if (*alive && handler)
            handler();
    });
}

} // namespace kv::winsnmp
