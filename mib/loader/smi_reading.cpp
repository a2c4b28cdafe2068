// Reads one MIB module with libsmi and gathers what the import needs of it: the module's objects
// with their syntax, type keyword and access, its enterprise nodes, and the names of every node
// of the loaded modules. Runs only inside the loader child, as libsmi can crash on a bad module.
#include "mib/loader/smi_reading.h"

// smi.h is C and names a parameter "class".
#define class smiClass
#include <smi.h>
#undef class

#include <algorithm>
#include <vector>
#include <cstring>
#include <map>
#include <string>

namespace kv::mib {

namespace {

void (*gOnMessage)(const LoadMessage &) = nullptr;
// The gravest severity said during the load (lower is graver).
int gGravest = 9;

// libsmi's error handler: every message goes to the caller, none is printed.
void passMessage(char *path, int line, int severity, char *message, char * /*tag*/)
{
    gGravest = std::min(gGravest, severity);
    if (gOnMessage)
        gOnMessage({.file = path ? path : "", .line = line, .severity = severity, .text = message ? message : ""});
}

std::string dotted(unsigned int length, const SmiSubid *oid)
{
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i)
            text += '.';
        text += std::to_string(oid[i]);
    }
    return text;
}

// A display hint that shows the octets as text ("255a", "255t"): the kit's display string.
bool isTextHint(const char *format)
{
    return format && (std::strchr(format, 'a') || std::strchr(format, 't'));
}

struct TypeInfo {
    std::string syntax;
    std::string keyword;
};

struct KnownType {
    const char *syntax;
    const char *keyword;
};

// The SMI's own types (and libsmi's names of its base types) with the local database's keyword:
// the kit's own types by their keyword, every other one by its name in lower case.
const std::map<std::string, KnownType> kKnownTypes = {
    {"INTEGER", {"INTEGER", "int"}},
    {"Integer32", {"Integer32", "int"}},
    {"Enumeration", {"INTEGER", "int"}},
    {"OCTET STRING", {"OCTET STRING", "os"}},
    {"OctetString", {"OCTET STRING", "os"}},
    {"OBJECT IDENTIFIER", {"OBJECT IDENTIFIER", "oid"}},
    {"ObjectIdentifier", {"OBJECT IDENTIFIER", "oid"}},
    {"Counter32", {"Counter32", "c32"}},
    {"Counter", {"Counter", "c32"}},
    {"TimeTicks", {"TimeTicks", "tt"}},
    {"Gauge32", {"Gauge32", "gauge32"}},
    {"Gauge", {"Gauge", "gauge"}},
    {"Unsigned32", {"Unsigned32", "unsigned32"}},
    {"IpAddress", {"IpAddress", "ipaddress"}},
    {"NetworkAddress", {"NetworkAddress", "networkaddress"}},
    {"Opaque", {"Opaque", "opaque"}},
    {"Counter64", {"Counter64", "counter64"}},
    {"Unsigned64", {"Counter64", "counter64"}},
    {"Bits", {"BITS", "bits"}},
};

// The syntax an object shows (its first named type, a textual convention's name included) and
// its keyword: INTEGER and enumerations "int", octet strings with a text display hint (as
// DisplayString has) "ds", the SMI's other types as kKnownTypes gives them. The chain runs from
// the object's own (possibly unnamed) restriction to libsmi's base type.
TypeInfo typeOf(SmiNode *node)
{
    TypeInfo info;
    bool text = false;
    const KnownType *known = nullptr;
    SmiBasetype basetype = SMI_BASETYPE_UNKNOWN;
    int depth = 0;
    for (SmiType *type = smiGetNodeType(node); type && depth < 64; type = smiGetParentType(type), ++depth) {
        const std::string name = type->name ? type->name : "";
        if (depth == 0)
            basetype = type->basetype;
        if (name == "DisplayString" || isTextHint(type->format))
            text = true;
        auto found = kKnownTypes.find(name);
        if (!known && found != kKnownTypes.end())
            known = &found->second;
        if (info.syntax.empty() && !name.empty())
            info.syntax = found != kKnownTypes.end() ? found->second.syntax : name;
    }
    if (basetype == SMI_BASETYPE_ENUM)
        info.keyword = "int";
    else if (basetype == SMI_BASETYPE_OCTETSTRING && text)
        info.keyword = "ds";
    else if (basetype == SMI_BASETYPE_BITS)
        info.keyword = "bits";
    else if (known)
        info.keyword = known->keyword;
    else
        info.keyword = "unknown";
    if (info.syntax.empty())
        info.syntax = known ? known->syntax : "unknown";
    return info;
}

const char *accessName(SmiAccess access)
{
    switch (access) {
    case SMI_ACCESS_NOT_ACCESSIBLE:
        return "not-accessible";
    case SMI_ACCESS_NOTIFY:
        return "accessible-for-notify";
    case SMI_ACCESS_READ_ONLY:
        return "read-only";
    case SMI_ACCESS_READ_WRITE:
        return "read-write";
    case SMI_ACCESS_NOT_IMPLEMENTED:
        return "not-implemented";
    default:
        return "unknown";
    }
}

std::vector<unsigned long> numbersOf(const std::string &dottedOid)
{
    std::vector<unsigned long> numbers;
    std::size_t start = 0;
    while (start < dottedOid.size()) {
        std::size_t end = dottedOid.find('.', start);
        if (end == std::string::npos)
            end = dottedOid.size();
        numbers.push_back(std::stoul(dottedOid.substr(start, end - start)));
        start = end + 1;
    }
    return numbers;
}

bool isEnterpriseChild(const SmiNode *node)
{
    static const SmiSubid kEnterprises[] = {1, 3, 6, 1, 4, 1};
    return node->oidlen == 7 && std::equal(kEnterprises, kEnterprises + 6, node->oid);
}

void gatherModule(SmiModule *module, ModuleContents &contents)
{
    constexpr SmiNodekind kObjectKinds = SMI_NODEKIND_SCALAR | SMI_NODEKIND_COLUMN | SMI_NODEKIND_NOTIFICATION;
    for (SmiNode *node = smiGetFirstNode(module, SMI_NODEKIND_ANY); node;
         node = smiGetNextNode(node, SMI_NODEKIND_ANY)) {
        if (!node->name || node->oidlen == 0)
            continue;
        if (isEnterpriseChild(node))
            contents.enterprises.push_back({.number = node->oid[6], .descriptor = node->name});
        if (!(node->nodekind & kObjectKinds))
            continue;
        MibObject object;
        object.descriptor = node->name;
        object.oid = dotted(node->oidlen, node->oid);
        if (node->nodekind == SMI_NODEKIND_NOTIFICATION) {
            object.kind = ObjectKind::Notification;
        } else {
            object.kind = node->nodekind == SMI_NODEKIND_COLUMN ? ObjectKind::Column : ObjectKind::Scalar;
            const TypeInfo type = typeOf(node);
            object.syntax = type.syntax;
            object.type = type.keyword;
            object.access = accessName(node->access);
        }
        contents.objects.push_back(std::move(object));
    }
    // In identifier order, whatever order the module defines them in.
    std::stable_sort(contents.objects.begin(), contents.objects.end(), [](const MibObject &a, const MibObject &b) {
        return numbersOf(a.oid) < numbersOf(b.oid);
    });
}

void gatherNames(ModuleContents &contents)
{
    for (SmiModule *module = smiGetFirstModule(); module; module = smiGetNextModule(module)) {
        if (!module->name)
            continue;
        for (SmiNode *node = smiGetFirstNode(module, SMI_NODEKIND_ANY); node;
             node = smiGetNextNode(node, SMI_NODEKIND_ANY))
            if (node->name && node->oidlen > 0)
                contents.names.push_back({.oid = dotted(node->oidlen, node->oid),
                                          .name = std::string(module->name) + "::" + node->name});
    }
}

} // namespace

ModuleContents readModule(const std::string &file, const std::string &searchPath,
                          void (*onMessage)(const LoadMessage &))
{
    ModuleContents contents;
    gOnMessage = onMessage;
    smiInit(nullptr);
    // Without SMI_FLAG_ERRORS libsmi reports nothing; its handler keeps every message.
    smiSetFlags(SMI_FLAG_ERRORS | SMI_FLAG_NODESCR);
    smiSetErrorLevel(9);
    smiSetErrorHandler(passMessage);
    smiSetPath(searchPath.c_str());
    gGravest = 9;
    const char *name = smiLoadModule(file.c_str());
    if (SmiModule *module = name ? smiGetModule(name) : nullptr) {
        contents.moduleName = module->name;
        contents.path = module->path ? module->path : file;
        // After a major error libsmi's tree of the module can be broken (walking it crashes);
        // such a module is refused anyway, so it is not read further.
        if (gGravest > kLastFatalSeverity) {
            gatherModule(module, contents);
            gatherNames(contents);
        }
    }
    smiExit();
    gOnMessage = nullptr;
    return contents;
}

} // namespace kv::mib
