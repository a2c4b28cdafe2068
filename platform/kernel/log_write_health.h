// Whether a program's log files can be written, said where an operator looks when a log stays
// empty: on standard error and in the system log, once when writing a file first fails, and
// once more when writing it works again. Lines are never said more often than that, however
// many entries are lost meanwhile.
#pragma once

#include <map>
#include <string>

namespace kv::kernel {

class LogWriteHealth {
public:
    // `program` names the writer in what is said (the module name, "KV_WSOCK").
    explicit LogWriteHealth(std::string program) : program_(std::move(program)) {}

    // An entry for the file (as the program names it) was lost; `error` is errno.
    void failed(const std::string &file, int error);
    // An entry for the file was written.
    void succeeded(const std::string &file);

    bool failing(const std::string &file) const;

private:
    std::string program_;
    std::map<std::string, bool> failing_; // by file name
};

} // namespace kv::kernel
