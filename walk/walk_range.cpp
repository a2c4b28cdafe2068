// The walk's range: its two identifiers from the local database, and their order.
#include "walk/walk_range.h"

#include "common/request_handles.h"

void ReleaseOid(smiOID &oid)
{
    if (oid.ptr)
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    oid = smiOID{};
}

void ReadWalkBound(LPCSTR name, LPCSTR defaultEntry, smiOID &oid)
{
    ReleaseOid(oid);
    if (SnmpStrToOid(VariableOidText(name, defaultEntry).c_str(), &oid) == SNMPAPI_FAILURE)
        oid = smiOID{};
}

bool StartBelowEnd(const smiOID &start, const smiOID &end)
{
    smiINT order = 0;
    SnmpOidCompare(&start, &end, 0, &order);
    return order < 0;
}
