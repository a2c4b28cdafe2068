// What one load of a MIB module gives: libsmi's messages, the module's objects with their
// syntax and access, its enterprise nodes, and the names of every node of the module and of the
// modules it imports. The loader child writes it as JSON lines; the import reads them back.
#pragma once

#include <string>
#include <vector>

namespace kv::mib {

// A message of libsmi: severity 0 (internal) and 1 (major) stop the module from loading; 2 and 3
// are errors the module still loads with; above are warnings.
struct LoadMessage {
    std::string file;
    int line = 0;
    int severity = 0;
    std::string text;
};

enum class ObjectKind { Scalar, Column, Notification };

struct MibObject {
    std::string descriptor;
    std::string oid;     // dotted numbers, without instance
    ObjectKind kind = ObjectKind::Scalar;
    std::string syntax;  // as the module names it: "DisplayString", "Integer32", "INTEGER"...
    std::string type;    // the local database's type keyword: "int", "ds", "gauge32"...
    std::string access;  // "read-only", "read-write", "not-accessible", ... ("" for notifications)
};

// A node the module defines directly below 1.3.6.1.4.1.
struct EnterpriseNode {
    unsigned long number = 0;
    std::string descriptor;
};

struct NodeName {
    std::string oid;
    std::string name; // MODULE::descriptor
};

struct ModuleContents {
    std::string moduleName; // empty when the module did not load
    std::string path;       // the file libsmi read it from
    std::vector<LoadMessage> messages;
    std::vector<MibObject> objects; // in identifier order
    std::vector<EnterpriseNode> enterprises;
    std::vector<NodeName> names;
};

// Severity 0 or 1: the module is not usable.
constexpr int kLastFatalSeverity = 1;
// Severities 2 and 3 are errors; a module loads with them, the import says them as warnings.
constexpr int kLastErrorSeverity = 3;

bool isVariable(const MibObject &object);
const char *kindName(ObjectKind kind);

// The loader's answer is JSON lines: one line per message of libsmi as it is said (so that a
// crash later in the load loses none of them), then one line with the rest of the contents.
std::string messageLine(const LoadMessage &message);
std::string contentsLine(const ModuleContents &contents);
// Reads the lines back. complete tells whether the contents line was among them (it is not
// when the loader ended early); the messages are there either way. Throws std::runtime_error
// on a line that is not one of those.
ModuleContents fromLines(const std::string &text, bool &complete);

} // namespace kv::mib
