#include "platform/winsnmp/hub_protocol.h"

#include <cstring>

namespace kv::winsnmp::hub {

std::vector<std::uint8_t> datagramBody(const std::string &address, std::optional<std::uint16_t> port,
                                       const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> body;
    body.reserve(2 + kAddressField + size);
    if (port) {
        body.push_back(static_cast<std::uint8_t>(*port & 0xFF));
        body.push_back(static_cast<std::uint8_t>(*port >> 8));
    }
    char field[kAddressField] = {};
    std::strncpy(field, address.c_str(), kAddressField - 1);
    body.insert(body.end(), field, field + kAddressField);
    body.insert(body.end(), data, data + size);
    return body;
}

std::optional<DatagramView> parseDatagramBody(const std::vector<std::uint8_t> &body, bool withPort)
{
    const std::size_t head = (withPort ? 2 : 0) + kAddressField;
    if (body.size() < head)
        return std::nullopt;
    DatagramView view;
    std::size_t offset = 0;
    if (withPort) {
        view.port = static_cast<std::uint16_t>(body[0] | (body[1] << 8));
        offset = 2;
    }
    const char *field = reinterpret_cast<const char *>(body.data() + offset);
    const std::size_t length = strnlen(field, kAddressField);
    if (length == kAddressField)
        return std::nullopt;
    view.address.assign(field, length);
    view.data = body.data() + head;
    view.size = body.size() - head;
    return view;
}

} // namespace kv::winsnmp::hub
