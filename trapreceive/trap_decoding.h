// The decoding of one received trap into the texts the receiver shows and reports (the
// TrapRecord). It takes what the library handed over for the trap and opens no window, so it
// can be tested, and fed arbitrary input, without a session.
#pragma once

#include "common/winsnmp.h"

#include <cstddef>

// At most this many bindings of a trap are read; the ones past it are ignored.
constexpr smiUINT32 kMaxTrapBindings = 10;
// Bindings 3 and on that the record has room for.
constexpr int kMaxAdditionalBindings = 7;

constexpr int kRequestIdSize = 32;
constexpr int kHandleNumberSize = 16;
constexpr int kEntityTextSize = 64;
constexpr int kCommunityTextSize = 64;
constexpr int kUpTimeTicksSize = 12;
constexpr int kUpTimeTextSize = 32;
constexpr int kTrapOidSize = 32;
constexpr int kTrapNameSize = 32;
constexpr int kEnterpriseNumberSize = 32;
constexpr int kEnterpriseNameSize = 80;
constexpr int kBindingNameSize = 80;
constexpr int kBindingValueSize = 255;

// The texts of the latest decoded trap, each a terminated text of its fixed size.
struct TrapRecord {
    char requestId[kRequestIdSize];
    char sourceNumber[kHandleNumberSize];
    char sourceAddress[kEntityTextSize];
    char destinationNumber[kHandleNumberSize];
    char destinationAddress[kEntityTextSize];
    char contextNumber[kHandleNumberSize];
    char community[kCommunityTextSize];
    char upTimeTicks[kUpTimeTicksSize];
    char upTimeText[kUpTimeTextSize];
    char trapOid[kTrapOidSize];
    char trapName[kTrapNameSize];
    char enterpriseNumber[kEnterpriseNumberSize];
    char enterpriseName[kEnterpriseNameSize];
    char additionalName[kMaxAdditionalBindings][kBindingNameSize];
    char additionalValue[kMaxAdditionalBindings][kBindingValueSize];
    // Bindings of the trap, capped at kMaxTrapBindings.
    smiUINT32 bindingCount;
    // Bindings 3 and on that are shown and reported (additionalName/Value 0 to count - 1).
    int additionalCount;
};

// One binding as SnmpGetVb gave it; the descriptors stay the caller's.
struct TrapBinding {
    smiOID name;
    smiVALUE value;
};

// What SnmpRecvMsg, SnmpEntityToStr, SnmpContextToStr, SnmpGetPduData and SnmpGetVb gave for
// one trap.
struct TrapPduData {
    HSNMP_ENTITY source;
    LPCSTR sourceAddress;      // null when there is no source entity
    HSNMP_ENTITY destination;
    LPCSTR destinationAddress; // null when there is no destination entity
    HSNMP_CONTEXT context;
    const smiOCTETS *community; // null when there is no context
    smiINT pduType;
    smiINT32 requestId;
    smiUINT32 bindingCount;     // as the list counts them, possibly more than were read
    const TrapBinding *bindings; // the first min(bindingCount, kMaxTrapBindings) of them
};

// Fills every field of the record from the trap. The enterprise name of an
// enterprise-specific trap is read from section "Enterprises" of the local database.
void DecodeTrap(const TrapPduData &trap, TrapRecord &record);
