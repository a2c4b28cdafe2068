// The hub's frames as bytes: cut out of a stream however it arrives, and their datagram bodies.
#include "platform/winsnmp/hub_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kv::winsnmp::hub;

namespace {

// The length counts the type byte as well as the body, and is copied in the machine's own byte
// order. A body of {1} gives a length of 2, so the frame is 4 + 1 + 1 = 6 bytes.
std::vector<std::uint8_t> frameBytes(FrameType type, const std::vector<std::uint8_t> &body)
{
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 1);
    std::vector<std::uint8_t> bytes(sizeof length);
    std::memcpy(bytes.data(), &length, sizeof length);
    bytes.push_back(static_cast<std::uint8_t>(type));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

} // namespace

TEST(FrameReader, FramesComeWholeHoweverTheStreamIsCut)
{
    const std::vector<std::uint8_t> datagram = {0x30, 0x03, 0x02, 0x01, 0x00};
    std::vector<std::uint8_t> stream = frameBytes(FrameType::Response, datagramBody("127.0.0.1", 161, datagram.data(), datagram.size()));
    const auto second = frameBytes(FrameType::TrapInterest, {1});
    stream.insert(stream.end(), second.begin(), second.end());
    // Piece sizes run from one byte, which cuts even the length field apart, to the whole stream,
    // which hands over both frames in one append.
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        FrameReader reader;
        std::vector<Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.append(stream.data() + at, std::min(piece, stream.size() - at));
            // One append may complete no frame or several, so the reader is drained before it gets
            // more.
            while (auto frame = reader.next())
                frames.push_back(std::move(*frame));
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_FALSE(reader.malformed());
        EXPECT_EQ(frames[0].type, FrameType::Response);
        const auto view = parseDatagramBody(frames[0].body);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->address, "127.0.0.1");
        EXPECT_EQ(view->port, 161);
        EXPECT_EQ(std::vector<std::uint8_t>(view->data, view->data + view->size), datagram);
        EXPECT_EQ(frames[1].type, FrameType::TrapInterest);
        EXPECT_EQ(frames[1].body, (std::vector<std::uint8_t>{1}));
    }
}

TEST(FrameReader, AnImpossibleLengthEndsTheStream)
{
    // Zero leaves no room for the type byte. The largest good length is kMaxFrameBody + 1, so + 2
    // is the first one too long.
    for (const std::uint32_t length : {0u, static_cast<std::uint32_t>(kMaxFrameBody + 2), 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        FrameReader reader;
        std::uint8_t bytes[8] = {};
        std::memcpy(bytes, &length, sizeof length);
        reader.append(bytes, sizeof bytes);
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.malformed());
        // The fault must stick: even a well-formed frame appended later may not be read.
        const auto good = frameBytes(FrameType::Usage, {});
        reader.append(good.data(), good.size());
        EXPECT_FALSE(reader.next()) << "nothing after the fault";
    }
}

// A peer address of either family goes through a frame and back as the same text; a body
// too short for its head, of an unknown family, or an IPv4 address with more than its four
// bytes, is refused.
TEST(DatagramBody, PeerAddressesOfBothFamilies)
{
    const std::uint8_t datagram[] = {0x30, 0x00};
    for (const char *address : {"127.0.0.1", "2001:db8::7", "::ffff:10.1.2.3", "fe80::1%lo"}) {
        SCOPED_TRACE(address);
        const auto body = datagramBody(address, 16200, datagram, sizeof datagram);
        const auto view = parseDatagramBody(body);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->address, address);
        EXPECT_EQ(view->port, 16200);
        EXPECT_EQ(view->size, sizeof datagram);
    }
    constexpr std::size_t head = 2 + 1 + kAddressField + 4;
    auto body = datagramBody("10.1.2.3", 161, datagram, 0);
    ASSERT_EQ(body.size(), head);
    EXPECT_TRUE(parseDatagramBody(body)) << "an empty datagram";
    body.pop_back();
    EXPECT_FALSE(parseDatagramBody(body)) << "too short";
    const struct {
        std::size_t offset;
        std::uint8_t value;
        const char *why;
    } faults[] = {{2, 0, "family 0"}, {2, 5, "family 5"}, {3 + 4, 1, "IPv4 with a fifth byte"}, {3 + 16, 1, "IPv4 with a zone"}};
    for (const auto &fault : faults) {
        auto bad = datagramBody("10.1.2.3", 161, datagram, sizeof datagram);
        bad[fault.offset] = fault.value;
        EXPECT_FALSE(parseDatagramBody(bad)) << fault.why;
    }
    EXPECT_FALSE(parseDatagramBody(datagramBody("lab-router", 161, datagram, sizeof datagram))) << "no address";
}

// The partial frame is timed from its first byte to its last: the frames before it and after
// it do not restart or stop its clock.
TEST(FrameReader, KnowsSinceWhenTheFrameItWaitsForWasBegun)
{
    using Clock = FrameReader::Clock;
    const Clock::time_point start{std::chrono::hours(1)};
    FrameReader reader;
    const auto whole = frameBytes(FrameType::Usage, {1, 2});
    const auto big = frameBytes(FrameType::Send, std::vector<std::uint8_t>(40000, 7));
    reader.append(whole.data(), whole.size());
    reader.append(big.data(), 10);
    EXPECT_TRUE(reader.next(start)) << "the whole frame first";
    EXPECT_FALSE(reader.partialSince()) << "not waited for yet";
    EXPECT_FALSE(reader.next(start));
    EXPECT_EQ(reader.partialSince(), start);
    reader.append(big.data() + 10, 20000);
    EXPECT_FALSE(reader.next(start + std::chrono::seconds(5)));
    EXPECT_EQ(reader.partialSince(), start) << "more bytes of the same frame keep its start";
    reader.append(big.data() + 20010, big.size() - 20010);
    const auto frame = reader.next(start + std::chrono::seconds(6));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.size(), 40000u);
    EXPECT_FALSE(reader.partialSince());
    EXPECT_FALSE(reader.next(start + std::chrono::seconds(7)));
    EXPECT_FALSE(reader.partialSince()) << "nothing begun";
}

TEST(Greeting, CarriesVersionTokenAndIdsAndRefusesABodyCutShort)
{
    const Greeting welcome{.version = kProtocolVersion, .token = 0x0123456789ABCDEFull, .ids = {5, -7, 0x7FFFFFFF}};
    const auto body = greetingBody(welcome);
    const auto parsed = parseGreetingBody(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, kProtocolVersion);
    EXPECT_EQ(parsed->token, welcome.token);
    EXPECT_EQ(parsed->ids, welcome.ids);
    for (const std::size_t size : {std::size_t{0}, std::size_t{11}, body.size() - 1}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(parseGreetingBody(std::vector<std::uint8_t>(body.begin(), body.begin() + static_cast<long>(size))));
    }
}
