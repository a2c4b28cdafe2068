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

std::string toJson(const ModuleContents &contents)
{
    json out = {{"module", contents.moduleName}, {"path", contents.path}};
    json &messages = out["messages"] = json::array();
    for (const LoadMessage &m : contents.messages)
        messages.push_back({{"file", m.file}, {"line", m.line}, {"severity", m.severity}, {"text", m.text}});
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
    // Text that is not UTF-8 (a Latin-1 description's name cannot be, but a path can) is kept
    // as it is rather than refused.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

ModuleContents fromJson(const std::string &text)
{
    ModuleContents contents;
    try {
        const json in = json::parse(text);
        contents.moduleName = in.at("module").get<std::string>();
        contents.path = in.at("path").get<std::string>();
        for (const json &m : in.at("messages"))
            contents.messages.push_back({.file = m.at("file").get<std::string>(),
                                         .line = m.at("line").get<int>(),
                                         .severity = m.at("severity").get<int>(),
                                         .text = m.at("text").get<std::string>()});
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
    } catch (const json::exception &error) {
        throw std::runtime_error(std::string("the module loader's answer is not readable: ") + error.what());
    }
    return contents;
}

} // namespace kv::mib
