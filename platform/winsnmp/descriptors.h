// The memory behind the octet-string and object-identifier descriptors the library hands out,
// and the conversion of values between the API's records and the codec's.
//
// Every block the library gives a caller is recorded, so that SnmpFreeDescriptor releases only
// what the library allocated, once: a descriptor freed twice, or one the caller built itself,
// is refused instead of corrupting memory.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <vector>

namespace kv::winsnmp {

// Fills a descriptor with a library-owned copy of the bytes / sub-identifiers (a null pointer
// for an empty one).
void makeOctets(const std::uint8_t *data, std::size_t size, smiOCTETS &out);
void makeOid(const std::vector<std::uint32_t> &ids, smiOID &out);

// Releases a library-owned block; false when the pointer is not one (or was released).
bool releaseBlock(void *block);
bool isLibraryBlock(const void *block);

std::vector<std::uint32_t> oidOf(const smiOID &oid);

// The codec's value of an API value; false for a syntax the API cannot carry or a descriptor
// whose pointer is null with a nonzero length.
bool toWireValue(const smiVALUE &value, snmp::Value &out);
// The API value of a codec value, descriptors newly allocated.
void toApiValue(const snmp::Value &value, smiVALUE &out);

bool isKnownSyntax(smiUINT32 syntax);

} // namespace kv::winsnmp
