// Judging a loaded module and writing what is imported of it.
#include "mib/module_import.h"

#include "database/local_database.h"
#include "mib/module_loader_process.h"
#include "mib/module_search_path.h"
#include "mib/names/names_file.h"
#include "platform/windows.h"

#include <filesystem>

namespace kv::mib {

namespace {

// libsmi's words when a module named in IMPORTS is on no folder of the path.
constexpr char kModuleNotFound[] = "failed to locate MIB module";

std::string located(const LoadMessage &message)
{
    return (message.file.empty() ? std::string("(module)") : message.file) + ":" + std::to_string(message.line) +
           ": " + message.text;
}

bool hasKey(const char *section, const std::string &key)
{
    for (const std::string &existing : kernel::profileSectionKeys(section, database::kFileName))
        if (kernel::equalsIgnoringCase(existing, key))
            return true;
    return false;
}

EntryChange planEntry(const char *section, std::string name, std::string value)
{
    const bool there = hasKey(section, name);
    return {.section = section, .name = std::move(name), .value = std::move(value), .added = !there};
}

std::string absolute(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

} // namespace

LoadedModule loadModuleForImport(const std::string &file)
{
    LoadedModule loaded;
    LoadOutcome outcome = runLoader(file, moduleSearchPath(file));
    loaded.contents = std::move(outcome.contents);
    bool fatal = outcome.status != LoadOutcome::Status::Loaded || loaded.contents.moduleName.empty();
    for (const LoadMessage &message : loaded.contents.messages) {
        const bool missingImport = message.text.find(kModuleNotFound) != std::string::npos;
        if (message.severity <= kLastFatalSeverity || missingImport) {
            fatal = true;
            loaded.errors.push_back(located(message));
        } else if (message.severity <= kLastErrorSeverity) {
            loaded.warnings.push_back(located(message));
        }
    }
    if (outcome.status != LoadOutcome::Status::Loaded)
        loaded.errors.push_back(file + ": " + outcome.failure);
    else if (fatal && loaded.errors.empty())
        loaded.errors.push_back(file + ": libsmi could not read a module from this file");
    loaded.refused = fatal;
    return loaded;
}

bool isInstance(const std::string &instance)
{
    return parseOid(instance).has_value();
}

std::string variableName(const MibObject &object, const std::string &instance)
{
    return object.kind == ObjectKind::Column ? object.descriptor + "." + instance : object.descriptor;
}

std::string variableValue(const MibObject &object, const std::string &instance)
{
    const bool writable = object.access == "read-write" || object.access == "read-create";
    const std::string suffix = object.kind == ObjectKind::Column ? instance : "0";
    return object.oid + "." + suffix + "," + object.type + "," + (writable ? "rw" : "ro");
}

EntryChange planVariable(const MibObject &object, const std::string &instance)
{
    return planEntry(database::kMibVariables, variableName(object, instance), variableValue(object, instance));
}

EntryChange planEnterprise(const EnterpriseNode &node)
{
    return planEntry(database::kEnterprises, std::to_string(node.number), node.descriptor);
}

bool writeImport(const ModuleContents &contents, const std::vector<EntryChange> &changes)
{
    std::vector<kernel::ProfileEntry> entries;
    for (const EntryChange &change : changes)
        if (change.added)
            entries.push_back({.section = change.section, .key = change.name, .value = change.value});
    entries.push_back({.section = kMibModulesSection, .key = contents.moduleName, .value = absolute(contents.path)});
    if (!kernel::writeProfileEntries(database::kFileName, entries))
        return false;
    NameTable names = readNamesFile(importedNamesPath());
    const std::string own = contents.moduleName + "::";
    for (const NodeName &node : contents.names) {
        std::optional<Oid> oid = parseOid(node.oid);
        if (!oid)
            continue;
        if (node.name.compare(0, own.size(), own) == 0)
            names[*oid] = node.name;
        else
            names.emplace(*oid, node.name);
    }
    return writeNamesFile(importedNamesPath(), names);
}

} // namespace kv::mib
