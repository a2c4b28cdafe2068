// The transport helper's extensions: its registration, which makes this process's library
// copy the hub, the end of a send request, and the datagrams it hands back.
#include "platform/winsnmp/hub_server.h"
#include "platform/winsnmp/library.h"

using namespace kv::winsnmp;

// A helper that finds the hub served already is asked to shut down again at once, so that of
// several helpers started at the same moment only one stays.
SNMPAPI_STATUS KVWSNMPREGISTERHELPER(HWND helper, UINT sendRequest, UINT openTrapPort, UINT closeTrapPort, UINT shutDown,
                                     UINT hubReport)
{
    // A handle that is no window is refused before the hub starts, since the hub would have
    // nowhere to post its requests and even the shut-down message below could not arrive.
    if (!IsWindow(helper))
        return SNMPAPI_FAILURE;
    const HubServer::Start started = HubServer::instance().start({.window = helper,
                                                                 .sendRequest = sendRequest,
                                                                 .openTrapPort = openTrapPort,
                                                                 .closeTrapPort = closeTrapPort,
                                                                 .shutDown = shutDown,
                                                                 .hubReport = hubReport});
    if (started != HubServer::Start::serving) {
        // PostMessage only queues the message, so the helper gets this call's failure first and
        // meets the shut-down request when it next reads its message queue.
        PostMessage(helper, shutDown, 0, 0);
        // The refused helper can tell a lost race (SNMPAPI_TL_IN_USE) from a hub that could not be
        // set up (SNMPAPI_TL_RESOURCE_ERROR).
        return Library::instance().failTask(started == HubServer::Start::anotherHelperServes
                                                ? SNMPAPI_TL_IN_USE
                                                : SNMPAPI_TL_RESOURCE_ERROR);
    }
    return SNMPAPI_SUCCESS;
}

// The hub decides whether the request is one it can end; its false becomes SNMPAPI_FAILURE without
// an error code set here.
SNMPAPI_STATUS KVWSNMPSENDCOMPLETE(KvSendRequest *request)
{
    return HubServer::instance().sendComplete(request) ? SNMPAPI_SUCCESS : SNMPAPI_FAILURE;
}

// Success says only that the hub was serving when the datagram came: what responseReceived makes
// of the bytes is not reported back. The port is narrowed to 16 bits on the way.
SNMPAPI_STATUS KVWSNMPRESPONSERECEIVED(const void *data, smiUINT32 count, LPCSTR sender, UINT port)
{
    if (!HubServer::instance().active())
        return SNMPAPI_FAILURE;
    HubServer::instance().responseReceived(static_cast<const std::uint8_t *>(data), count, sender,
                                           static_cast<std::uint16_t>(port));
    return SNMPAPI_SUCCESS;
}

// A reply that did not arrive whole takes its own way into the hub, so that it is not handled as a
// complete message.
SNMPAPI_STATUS KVWSNMPRESPONSETOOBIG(const void *data, smiUINT32 count, LPCSTR sender, UINT port)
{
    if (!HubServer::instance().active())
        return SNMPAPI_FAILURE;
    HubServer::instance().responseCut(static_cast<const std::uint8_t *>(data), count, sender,
                                      static_cast<std::uint16_t>(port));
    return SNMPAPI_SUCCESS;
}

// Traps are unsolicited, so they go to the hub apart from the replies, which answer a request.
SNMPAPI_STATUS KVWSNMPTRAPRECEIVED(const void *data, smiUINT32 count, LPCSTR sender, UINT port)
{
    if (!HubServer::instance().active())
        return SNMPAPI_FAILURE;
    HubServer::instance().trapReceived(static_cast<const std::uint8_t *>(data), count, sender,
                                       static_cast<std::uint16_t>(port));
    return SNMPAPI_SUCCESS;
}

// Unlike the calls that bring datagrams, this one does not ask whether the hub is active: it
// passes the news on and succeeds in either case.
SNMPAPI_STATUS KVWSNMPHELPERCLOSING()
{
    HubServer::instance().helperClosing();
    return SNMPAPI_SUCCESS;
}

// Port and error are both cut to 16 bits, the width each has in the body that trapPortBody builds.
SNMPAPI_STATUS KVWSNMPTRAPPORTSTATUS(UINT port, UINT error)
{
    if (!HubServer::instance().active())
        return SNMPAPI_FAILURE;
    HubServer::instance().trapPortStatus(static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(error));
    return SNMPAPI_SUCCESS;
}

// Both checks come before takeReport, so a refused call takes nothing from the hub and leaves the
// caller's structure untouched.
SNMPAPI_STATUS KVWSNMPTAKEHUBREPORT(KvHubReport *report)
{
    if (report == nullptr || !HubServer::instance().active())
        return SNMPAPI_FAILURE;
    *report = HubServer::instance().takeReport();
    return SNMPAPI_SUCCESS;
}
