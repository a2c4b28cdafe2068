/*
 * Takes one line of text through parsing, shape checks and dispatch, and turns failures on the way
 * into an error object. The op is offered to the state requests first and to the acting requests
 * only if they do not know it.
 */
#include "platform/automation/requests.h"

#include <exception>

namespace kv::automation {

json answerRequestLine(const std::string &line)
{
    // The false argument makes bad input yield a discarded value instead of an exception, since
    // this call stands outside the try block.
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded())
        return {{"ok", false}, {"error", "the request is not valid JSON"}};
    if (!request.is_object())
        return {{"ok", false}, {"error", "the request is not a JSON object"}};
    auto op = request.find("op");
    if (op == request.end() || !op->is_string())
        return {{"ok", false}, {"error", "the request has no \"op\" text"}};
    const std::string name = op->get<std::string>();
    try {
        // If a handler throws after filling part of this object, the part is dropped and a fresh
        // error object is returned.
        json answer = {{"ok", true}};
        if (answerStateRequest(name, request, answer) || answerActingRequest(name, request))
            return answer;
        return {{"ok", false}, {"error", "unknown op \"" + name + "\""}};
    } catch (const RequestError &error) {
        return {{"ok", false}, {"error", error.text}};
    } catch (const std::exception &error) {
        // Nothing may escape into the event loop that serves the channel.
        return {{"ok", false}, {"error", std::string("request failed: ") + error.what()}};
    }
}

} // namespace kv::automation
