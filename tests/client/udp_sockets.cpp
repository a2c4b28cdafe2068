// The UDP sockets a process holds, as the kernel's tables of both families list them.
#include "tests/client/kv_driver.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvtest {

namespace {

// A table's address field: 8 hex digits (IPv4) or 32 (IPv6), each 32-bit word as the host reads
// the network-order word.
std::string addressOfField(const std::string &hex)
{
    std::string bytes;
    for (std::size_t word = 0; word < hex.size(); word += 8) {
        const unsigned long value = std::stoul(hex.substr(word, 8), nullptr, 16);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    if (bytes.size() == 4) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += (i ? "." : "") + std::to_string(static_cast<unsigned char>(bytes[i]));
        return text;
    }
    // Written long-hand, which is enough to tell the addresses a test binds apart.
    std::ostringstream text;
    text << std::hex;
    for (int i = 0; i < 16; i += 2)
        text << (i ? ":" : "") << ((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]));
    const std::string full = text.str();
    if (full == "0:0:0:0:0:0:0:0")
        return "::";
    if (full == "0:0:0:0:0:0:0:1")
        return "::1";
    return full;
}

} // namespace

std::set<std::string> udpSocketsOf(int pid)
{
    namespace fs = std::filesystem;
    std::set<std::string> inodes;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<std::string> addresses;
    for (const char *table : {"udp", "udp6"}) {
        std::ifstream lines("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (!inodes.count(inode))
                continue;
            const auto colon = local.find(':');
            const std::string address = addressOfField(local.substr(0, colon));
            const std::string port = std::to_string(std::stoul(local.substr(colon + 1), nullptr, 16));
            addresses.insert(std::string(table) == "udp6" ? "[" + address + "]:" + port : address + ":" + port);
        }
    }
    return addresses;
}

} // namespace kvtest
