// What the trap receiver says when the trap port cannot be opened: the reason as the helper's
// WinSock error gives it, and the remedy that fits it.
#include "trapreceive/trap_port_notice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case pairs a port and an error with phrases the text must contain, in any order, and
// phrases it must not. The suggested port depends on the failed one: 162 leads to 16162, and 16162
// to the next, 16163.
TEST(TrapPortNotice, SaysThePortTheReasonAndTheRemedyThatFitsIt)
{
    const struct {
        smiUINT32 port;
        smiUINT32 error;
        std::vector<std::string> says;
        // Phrases belonging to the remedy for another error, which would send the user the wrong
        // way.
        std::vector<std::string> saysNot;
    } cases[] = {
        {.port = 162,
         .error = 10013,
         .says = {"UDP port 162,", "privilege", "TrapPort to a port above 1023", "TrapPort=16162", "setcap",
                  "cap_net_bind_service", "close every program of the kit"},
         .saysNot = {"in use"}},
        {.port = 16162,
         .error = 10048,
         .says = {"UDP port 16162,", "in use by another program", "another port above 1023", "TrapPort=16163",
                  "close every program of the kit"},
         .saysNot = {"setcap"}},
        {.port = 162, .error = 10055, .says = {"UDP port 162,", "WinSock error 10055"}, .saysNot = {"setcap"}},
    };
    const std::string database = "/home/op/.config/kv_wsnmp/KV_WSNMP.INI";
    for (const auto &c : cases) {
        // Names the error in a failure message, since two cases share port 162.
        SCOPED_TRACE(c.error);
        const std::string text = TrapPortFailureText(c.port, c.error, database);
        for (const std::string &part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const std::string &part : c.saysNot)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in " << text;
        EXPECT_NE(text.find("[Transport] of " + database), std::string::npos) << text;
        // The short form is not given the database path. It has to stay a single line, so a line
        // break anywhere in it fails, the end included.
        const std::string line = TrapPortFailureLine(c.port, c.error);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_NE(line.find("UDP " + std::to_string(c.port)), std::string::npos) << line;
    }
}

} // namespace
