// The start-up check of the local database: a first run without one says where it belongs and
// how to make one; a database that other users may read brings a warning.
#include "platform/windows.h"

#include <sys/stat.h>

namespace kv::kernel {

std::vector<std::string> localDatabaseNotices()
{
    const std::string path = profilePath(kLocalDatabaseFile);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const std::string sample = sampleDatabasePath();
        if (::stat(sample.c_str(), &info) != 0)
            return {"no local database at " + path + ": make one with the database editor kv_wsnmp (the sample " +
                    sample + " is missing)"};
        return {"no local database at " + path + ": copy the sample " + sample +
                " there (chmod 600) or make one with the database editor kv_wsnmp"};
    }
    if (info.st_mode & (S_IRGRP | S_IROTH)) {
        return {"warning: the local database " + path +
                " is readable by other users and holds community strings; make it private with chmod 600"};
    }
    return {};
}

} // namespace kv::kernel
