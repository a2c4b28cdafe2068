// The requests of the automation channel: one JSON object in, one JSON object out.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kv::automation {

using json = nlohmann::json;

// A request that cannot be served: its text becomes the answer's "error".
struct RequestError {
    std::string text;
};

// Answers one request line. State requests answer from the windows as they are now; acting
// requests are checked, posted to the message loop and answered {"ok":true} before their effect.
// Every failure answers {"ok":false,"error":"..."}.
json answerRequestLine(const std::string &line);

// The two halves of the table, each answering the requests it knows and returning false for
// an op it does not know. They throw RequestError for a request that cannot be served.
bool answerStateRequest(const std::string &op, const json &request, json &answer);
bool answerActingRequest(const std::string &op, const json &request);

} // namespace kv::automation
