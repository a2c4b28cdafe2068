// The descriptor the Trap Information dialog shows for a trap's identifier when the names files
// name it (a notification, or an SNMPv1 trap type at enterprise.0.specific). The files are read
// again only when one of them has changed, and never through libsmi, so a bad module cannot
// stop the receiver.
#pragma once

#include <optional>
#include <string>

// "linkDown" for 1.3.6.1.6.3.1.1.5.3; nullopt when no module names exactly this identifier.
std::optional<std::string> NotificationDescriptor(const std::string &trapOid);
