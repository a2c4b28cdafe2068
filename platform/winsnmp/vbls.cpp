// Variable-binding lists: copies of names and values held by the library, read back into
// descriptors the caller releases.
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/oids.h"

using namespace kv::winsnmp;
namespace snmp = kv::snmp;

namespace {

// Refuses a null, empty or overlong name before oidOf reads it, and leaves out unchanged then. The
// callers report this as SNMPAPI_OID_INVALID.
bool readName(smiLPCOID name, std::vector<std::uint32_t> &out)
{
    if (!name || name->len == 0 || !name->ptr || name->len > kMaxOidLength)
        return false;
    out = oidOf(*name);
    return true;
}

// A missing value is NULL.
bool readValue(smiLPCVALUE value, snmp::Value &out)
{
    if (!value) {
        out = snmp::Value{};
        return true;
    }
    return toWireValue(*value, out);
}

} // namespace

// Checks go from the library to the session to the arguments. Until the session is known to be
// valid an error can only be recorded for the task; from then on it is recorded for the session.
// The other functions here follow the same order.
HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    Vbl vbl;
    vbl.session = session;
    // Without a name the list starts empty and value is ignored, even when given.
    if (name) {
        snmp::VarBind binding;
        if (!readName(name, binding.name))
            return lib.fail(session, SNMPAPI_OID_INVALID);
        if (!readValue(value, binding.value))
            return lib.fail(session, SNMPAPI_SYNTAX_INVALID);
        vbl.bindings.push_back(std::move(binding));
    }
    const HSNMP_VBL handle = lib.vbls.add(std::move(vbl));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

// The copy belongs to the session passed in, which need not be the one that owns the original.
// Both lists are independent afterwards: changing or freeing one leaves the other as it was.
HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    const Vbl *record = lib.vbls.find(vbl);
    if (!record)
        return lib.fail(session, SNMPAPI_VBL_INVALID);
    // The record is copied in full before the table gets its new entry, so the pointer from find
    // is not used after the table changes.
    Vbl copy = *record;
    copy.session = session;
    const HSNMP_VBL handle = lib.vbls.add(std::move(copy));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    // Removal also serves as the validity check: a second call with the same handle finds nothing
    // and fails with SNMPAPI_VBL_INVALID.
    if (!lib.vbls.remove(vbl))
        return lib.failTask(SNMPAPI_VBL_INVALID);
    return SNMPAPI_SUCCESS;
}

// The number of bindings; an empty list gives 0 with SNMPAPI_NOOP as the reason.
SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Vbl *record = lib.vbls.find(vbl);
    if (!record)
        return lib.failTask(SNMPAPI_VBL_INVALID);
    // The caller passes no session, so the reason is recorded for the one that owns the list.
    if (record->bindings.empty())
        return lib.fail(record->session, SNMPAPI_NOOP);
    return static_cast<SNMPAPI_STATUS>(record->bindings.size());
}

// Binding index (from 1) into a name and value the caller releases with SnmpFreeDescriptor.
SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Vbl *record = lib.vbls.find(vbl);
    if (!record)
        return lib.failTask(SNMPAPI_VBL_INVALID);
    // Zero must be refused here, since index - 1 below would wrap to a huge position.
    if (index == 0 || index > record->bindings.size())
        return lib.fail(record->session, SNMPAPI_INDEX_INVALID);
    // Both outputs are required, and they are checked before either is written, so a refused call
    // leaves the caller's descriptors untouched.
    if (!name || !value)
        return lib.fail(record->session, SNMPAPI_OPERATION_INVALID);
    const snmp::VarBind &binding = record->bindings[index - 1];
    makeOid(binding.name, *name);
    toApiValue(binding.value, *value);
    return SNMPAPI_SUCCESS;
}

// Index 1 to count replaces that binding (a null name or value keeps the old one); index 0 or
// count + 1 appends one (a null value is NULL). Gives the binding's index.
SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPCOID name, smiLPCVALUE value)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Vbl *record = lib.vbls.find(vbl);
    if (!record)
        return lib.failTask(SNMPAPI_VBL_INVALID);
    const std::size_t count = record->bindings.size();
    if (index > count + 1)
        return lib.fail(record->session, SNMPAPI_INDEX_INVALID);
    // With 3 bindings, 1 to 3 replace, 0 and 4 append, and 5 was refused above. On an empty list
    // both 0 and 1 append.
    const bool append = index == 0 || index == count + 1;
    // The change is made on a copy and stored only once name and value are both accepted. A bad
    // value after a good name therefore leaves the list as it was.
    snmp::VarBind binding = append ? snmp::VarBind{} : record->bindings[index - 1];
    // An append has no old name to keep, so a null name goes to readName and fails there; a
    // replacement skips this step.
    if (name || append) {
        if (!readName(name, binding.name))
            return lib.fail(record->session, SNMPAPI_OID_INVALID);
    }
    if (value || append) {
        if (!readValue(value, binding.value))
            return lib.fail(record->session, SNMPAPI_SYNTAX_INVALID);
    }
    if (append) {
        record->bindings.push_back(std::move(binding));
        // The new binding is last, so the size after the append is its index counted from 1. For a
        // caller that passed 0 this is how the position is learnt.
        return static_cast<SNMPAPI_STATUS>(record->bindings.size());
    }
    record->bindings[index - 1] = std::move(binding);
    return index;
}

// Later bindings move down by one: after deleting 2 of 3, the former third is found at index 2. To
// delete several by index, go from the highest down. Deleting the last one leaves an empty list
// whose handle stays valid until SnmpFreeVbl.
SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    Vbl *record = lib.vbls.find(vbl);
    if (!record)
        return lib.failTask(SNMPAPI_VBL_INVALID);
    if (index == 0 || index > record->bindings.size())
        return lib.fail(record->session, SNMPAPI_INDEX_INVALID);
    record->bindings.erase(record->bindings.begin() + (index - 1));
    return SNMPAPI_SUCCESS;
}
