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

struct EntryChange {
    std::string name;
    std::string value;
    bool added = false; // false: an entry of that name was there already and is left as it is
    bool failed = false; // the local database could not be written
};

// "descriptor" for a scalar (instance 0), "descriptor.instance" for a column.
std::string variableName(const MibObject &object, const std::string &instance);
// "oid.instance,type,access": access rw for read-write and read-create, ro otherwise.
std::string variableValue(const MibObject &object, const std::string &instance);

// Adds the object to [MIB Variables] unless its name is there already.
EntryChange addVariable(const MibObject &object, const std::string &instance);
// Adds "number=descriptor" to [Enterprises] unless the number is there already.
EntryChange addEnterprise(const EnterpriseNode &node);
// [MIB Modules] <module>=<path>, and the module's names merged into KV_MIBNAMES.TXT (its own
// names replace any an earlier import gave the same identifiers). False when a write failed.
bool rememberModule(const ModuleContents &contents);

} // namespace kv::mib
