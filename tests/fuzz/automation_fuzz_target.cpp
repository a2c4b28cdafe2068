// Fuzz entry point of the automation channel's request parser: any line a driver may send must
// be answered with one JSON object that says "ok", and with an "error" text when it is not ok,
// never with a fault. No window exists here, so no request reaches a window.
#include "platform/automation/requests.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string line(reinterpret_cast<const char *>(data), size);
    const kv::automation::json answer = kv::automation::answerRequestLine(line);
    if (!answer.is_object())
        std::abort();
    const auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean())
        std::abort();
    if (!ok->get<bool>()) {
        const auto error = answer.find("error");
        if (error == answer.end() || !error->is_string() || error->get<std::string>().empty())
            std::abort();
    }
    // The answer must serialise: a driver reads it as one line of JSON.
    const std::string text = answer.dump(-1, ' ', false, kv::automation::json::error_handler_t::replace);
    if (text.find('\n') != std::string::npos)
        std::abort();
    return 0;
}
