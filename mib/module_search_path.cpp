// The module search path, built afresh for every load from the local database and the folders
// as they are at that moment.
#include "mib/module_search_path.h"

#include "database/local_database.h"
#include "platform/windows.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace kv::mib {

namespace {

namespace fs = std::filesystem;

// A folder and every folder below it, in name order; folders that cannot be read are passed over.
void addWithSubfolders(const std::string &root, std::vector<std::string> &folders)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
        return;
    folders.push_back(root);
    std::set<std::string> below;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (it->is_directory(error))
            below.insert(it->path().string());
    folders.insert(folders.end(), below.begin(), below.end());
}

std::vector<std::string> configuredFolders()
{
    std::vector<std::string> folders;
    char buffer[4096] = {};
    GetPrivateProfileString(kMibModulesSection, kPathKey, "", buffer, sizeof buffer, database::kFileName);
    const std::string path = buffer;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

} // namespace

std::vector<std::string> moduleSearchFolders(const std::string &file)
{
    std::vector<std::string> folders;
    if (const std::size_t slash = file.rfind('/'); slash != std::string::npos)
        folders.push_back(slash == 0 ? "/" : file.substr(0, slash));
    for (std::string &folder : configuredFolders())
        folders.push_back(std::move(folder));
    if (const char *home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.snmp/mibs");
    addWithSubfolders("/usr/share/snmp/mibs", folders);
    addWithSubfolders("/usr/share/mibs", folders);
    folders.push_back(kernel::shareDirectory() + "/mibs");
    return folders;
}

std::string moduleSearchPath(const std::string &file)
{
    std::string path;
    for (const std::string &folder : moduleSearchFolders(file)) {
        if (!path.empty())
            path += ':';
        path += folder;
    }
    return path;
}

} // namespace kv::mib
