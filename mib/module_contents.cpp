// The JSON form of a load's contents, as the loader child writes it to its standard output.
#include "mib/module_contents.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kv::mib {

namespace {

using nlohmann::json;

ObjectKind kindOf(const std::string &name)
{
    for (ObjectKind kind : {ObjectKind::Scalar, ObjectKind::Column, ObjectKind::Notification})
        if (name == kindName(kind))
            return kind;
    throw std::runtime_error("unknown object kind " + name);
}

} // namespace

bool isVariable(const MibObject &object)
{
    return object.kind != ObjectKind::Notification &&
           (object.access == "read-only" || object.access == "read-write" || object.access == "read-create");
}

const char *kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Scalar:
        return "scalar";
    case ObjectKind::Column:
        return "column";
    case ObjectKind::Notification:
        return "notification";
    }
    return "";
}

std::string messageLine(const LoadMessage &m)
{
    const json line = {{"message", {{"file", m.file}, {"line", m.line}, {"severity", m.severity}, {"text", m.text}}}};
    // Text that is not UTF-8 (a path, a module in Latin-1) is kept rather than refused.
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string contentsLine(const ModuleContents &contents)
{
    json out = {{"module", contents.moduleName}, {"path", contents.path}};
    json &objects = out["objects"] = json::array();
    for (const MibObject &o : contents.objects)
        objects.push_back({{"descriptor", o.descriptor}, {"oid", o.oid}, {"kind", kindName(o.kind)},
                           {"syntax", o.syntax}, {"type", o.type}, {"access", o.access}});
    json &enterprises = out["enterprises"] = json::array();
    for (const EnterpriseNode &e : contents.enterprises)
        enterprises.push_back({{"number", e.number}, {"descriptor", e.descriptor}});
    json &names = out["names"] = json::array();
    for (const NodeName &n : contents.names)
        names.push_back({n.oid, n.name});
    return json{{"contents", out}}.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

ModuleContents fromLines(const std::string &text, bool &complete)
{
    ModuleContents contents;
    complete = false;
    std::size_t start = 0;
    try {
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                break; // a line cut short by the loader's end
            const json line = json::parse(text.substr(start, end - start));
            start = end + 1;
            if (const auto m = line.find("message"); m != line.end()) {
                contents.messages.push_back({.file = m->at("file").get<std::string>(),
                                             .line = m->at("line").get<int>(),
                                             .severity = m->at("severity").get<int>(),
                                             .text = m->at("text").get<std::string>()});
                continue;
            }
            const json &in = line.at("contents");
            contents.moduleName = in.at("module").get<std::string>();
            contents.path = in.at("path").get<std::string>();
            for (const json &o : in.at("objects"))
                contents.objects.push_back({.descriptor = o.at("descriptor").get<std::string>(),
                                            .oid = o.at("oid").get<std::string>(),
                                            .kind = kindOf(o.at("kind").get<std::string>()),
                                            .syntax = o.at("syntax").get<std::string>(),
                                            .type = o.at("type").get<std::string>(),
                                            .access = o.at("access").get<std::string>()});
            for (const json &e : in.at("enterprises"))
                contents.enterprises.push_back({.number = e.at("number").get<unsigned long>(),
                                                .descriptor = e.at("descriptor").get<std::string>()});
            for (const json &n : in.at("names"))
                contents.names.push_back({.oid = n.at(0).get<std::string>(), .name = n.at(1).get<std::string>()});
            complete = true;
        }
    } catch (const json::exception &error) {
        throw std::runtime_error(std::string("the module loader's answer is not readable: ") + error.what());
    }
    return contents;
}

} // namespace kv::mib
