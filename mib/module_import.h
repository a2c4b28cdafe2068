// An import of one MIB module into the local database, as the editor's dialog and
// kv_wsnmp --import-mib both do it: the module loaded in the loader child and judged, then the
// chosen objects written to [MIB Variables], the enterprise nodes to [Enterprises], the module
// remembered under [MIB Modules] and its names added to KV_MIBNAMES.TXT.
#pragma once

#include "mib/module_contents.h"

#include <string>
#include <vector>

namespace kv::mib {

struct LoadedModule {
    bool refused = true;
    std::vector<std::string> errors;   // why it was refused: "file:line: text" each
    std::vector<std::string> warnings; // lesser errors of libsmi, the import goes on
    ModuleContents contents;
};

// Loads file with the module search path (its own folder first). Refused when the loader
// crashed or ran out of time, when libsmi said an error of severity 0 or 1, or when a module
// it imports is found nowhere.
LoadedModule loadModuleForImport(const std::string &file);

// An instance typed for a column: dotted numbers ("1", "2.10"); nothing else is one.
bool isInstance(const std::string &instance);

// One entry an import adds, or leaves because an entry of that name is there already.
struct EntryChange {
    const char *section = "";
    std::string name;
    std::string value;
    bool added = false; // false: an entry of that name was there already and is left as it is
};

// "descriptor" for a scalar (instance 0), "descriptor.instance" for a column.
std::string variableName(const MibObject &object, const std::string &instance);
// "oid.instance,type,access": access rw for read-write and read-create, ro otherwise.
std::string variableValue(const MibObject &object, const std::string &instance);

// The object in [MIB Variables], added unless its name is there already.
EntryChange planVariable(const MibObject &object, const std::string &instance);
// "number=descriptor" in [Enterprises], added unless the number is there already.
EntryChange planEnterprise(const EnterpriseNode &node);
// Writes the added entries and [MIB Modules] <module>=<path> with one replacement of the local
// database, then merges the module's names into KV_MIBNAMES.TXT (its own names replace any an
// earlier import gave the same identifiers). False when a file could not be written (the local
// database is then as it was when its write failed).
bool writeImport(const ModuleContents &contents, const std::vector<EntryChange> &changes);

} // namespace kv::mib
