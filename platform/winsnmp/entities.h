// Turning entity and context strings into what they name, in the current translate mode.
//
// Translated mode (0): "MyApp" is the manager station itself; another text is a name looked up
// in section "Entities" of KV_WSNMP.INI (value in the database form of entity_address.h; an
// entry with an empty value names the address its name spells), else taken as an address when
// it is one. A context text is a name looked up in "Contexts", whose value is the community;
// an empty value, or a name not listed, makes the name itself the community.
// Untranslated modes (1 SNMPv1, 2 SNMPv2c): an entity text is an address (a.b.c.d[:port],
// v6, [v6][:port]) or a host name[:port], "MyApp" still naming the manager station; a context
// text is the community's octets.
//
// A host name is resolved when a request is sent to it, not when its entity is made: the
// first address the system gives is kept for the rest of the session, so that every request
// and retransmission of the session goes to the same agent.
#pragma once

#include "platform/winsnmp/library.h"

#include <optional>
#include <string>
#include <vector>

namespace kv::winsnmp {

inline constexpr const char *kDatabaseFile = "KV_WSNMP.INI";
inline constexpr const char *kLocalEntityName = "MyApp";

// The manager station: [Transport] HostAddress of the database unless it is missing or a
// wildcard (0.0.0.0, ::), else the first IPv4 address the host's name resolves to, else 127.0.0.1.
EntitySpec localEntitySpec();

// The entity a text names in the mode; nullopt when it names none (SNMPAPI_ENTITY_UNKNOWN).
std::optional<Entity> resolveEntity(const std::string &text, smiUINT32 translateMode);

// The address a request of the session to the entity goes to: its address, or for a host name
// the address it resolved to at the session's first send; nullopt when the name resolves to none.
std::optional<std::string> destinationAddress(HSNMP_SESSION session, const EntitySpec &spec);

// The context a text names in the mode; nullopt for an empty text (SNMPAPI_CONTEXT_INVALID).
std::optional<Context> resolveContext(const std::vector<std::uint8_t> &text, smiUINT32 translateMode);

} // namespace kv::winsnmp
