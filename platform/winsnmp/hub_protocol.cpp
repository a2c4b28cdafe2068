#include "platform/winsnmp/hub_protocol.h"

#include <cstring>

namespace kv::winsnmp::hub {

namespace {

constexpr std::size_t kPortField = 2;

} // namespace

std::vector<std::uint8_t> datagramBody(const std::string &address, std::uint16_t port, const std::uint8_t *data,
                                       std::size_t size)
{
    std::vector<std::uint8_t> body;
    body.reserve(kPortField + kAddressField + size);
    body.push_back(static_cast<std::uint8_t>(port & 0xFF));
    body.push_back(static_cast<std::uint8_t>(port >> 8));
    char field[kAddressField] = {};
    std::strncpy(field, address.c_str(), kAddressField - 1);
    body.insert(body.end(), field, field + kAddressField);
    body.insert(body.end(), data, data + size);
    return body;
}

std::optional<DatagramView> parseDatagramBody(const std::vector<std::uint8_t> &body)
{
    constexpr std::size_t head = kPortField + kAddressField;
    if (body.size() < head)
        return std::nullopt;
    DatagramView view;
    view.port = static_cast<std::uint16_t>(body[0] | (body[1] << 8));
    const char *field = reinterpret_cast<const char *>(body.data() + kPortField);
    const std::size_t length = strnlen(field, kAddressField);
    if (length == kAddressField)
        return std::nullopt;
    view.address.assign(field, length);
    view.data = body.data() + head;
    view.size = body.size() - head;
    return view;
}

} // namespace kv::winsnmp::hub
