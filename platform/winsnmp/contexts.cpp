// Contexts: the community a request goes with, made from a name or the community's octets
// (entities.h says which, by translate mode).
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/entities.h"

using namespace kv::winsnmp;

// Turns community text into context handles kept in the library's table, hands the text back as a
// descriptor and releases the handles. Each entry point checks first that the library is started,
// then its handle, then any string pointer, and leaves through failTask while no session is known
// or through fail once one is. The record keeps the session that made it, so a later error on the
// context can be reported there.
HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS string)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.sessions.find(session))
        return lib.failTask(SNMPAPI_SESSION_INVALID);
    if (!string || (string->len != 0 && !string->ptr))
        return lib.fail(session, SNMPAPI_CONTEXT_INVALID);
    // With len 0 a null ptr is allowed, and the range is then empty, so resolveContext decides
    // what an empty string means.
    std::vector<std::uint8_t> text(string->ptr, string->ptr + string->len);
    auto context = resolveContext(text, lib.translateMode);
    if (!context)
        return lib.fail(session, SNMPAPI_CONTEXT_INVALID);
    // Set before the record is moved into the table.
    context->session = session;
    const HSNMP_CONTEXT handle = lib.contexts.add(std::move(*context));
    if (!handle)
        return lib.fail(session, SNMPAPI_ALLOC_ERROR);
    return handle;
}

// In translated mode a context made from a name gives the name back; otherwise the community.
SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiLPOCTETS string)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    const Context *record = lib.contexts.find(context);
    if (!record)
        return lib.failTask(SNMPAPI_CONTEXT_INVALID);
    if (!string)
        return lib.fail(record->session, SNMPAPI_OPERATION_INVALID);
    // The mode is read at this call, not kept with the context, so the same handle can give its
    // name now and its community after a mode change.
    if (lib.translateMode == SNMPAPI_TRANSLATED && !record->name.empty())
        makeOctets(reinterpret_cast<const std::uint8_t *>(record->name.data()), record->name.size(), *string);
    else
        makeOctets(record->community.data(), record->community.size(), *string);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!lib.contexts.remove(context))
        return lib.failTask(SNMPAPI_CONTEXT_INVALID);
    return SNMPAPI_SUCCESS;
}
