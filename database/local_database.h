// The local database KV_WSNMP.INI: its file name, the sections and keys the programs share,
// the defaults a reader uses when an entry is absent, and the reader buffer sizes.
// The file lies in the Windows directory and is read through the private-profile calls.
#pragma once

namespace kv::database {

inline constexpr char kFileName[] = "KV_WSNMP.INI";

// ---- sections ----------------------------------------------------------------------------
inline constexpr char kEntities[] = "Entities";         // agent name -> library's entity text
inline constexpr char kContexts[] = "Contexts";         // community name -> community string
inline constexpr char kMibVariables[] = "MIB Variables"; // variable name -> "oid,type,access"
inline constexpr char kEnterprises[] = "Enterprises";   // enterprise number -> enterprise name
inline constexpr char kErrors[] = "Errors";
inline constexpr char kDefaultValues[] = "default_values";
inline constexpr char kPbxAlarms[] = "pbx_alarms";      // alarm name -> alarm text
inline constexpr char kTransport[] = "Transport";
inline constexpr char kUsers[] = "Users";             // context name -> SNMPv3 user (user_entry.h)
inline constexpr char kWalk[] = "Walk";

// ---- keys of "Errors" (file names of the error logs; empty means no log) ------------------
inline constexpr char kSnmpErrorLogFileName[] = "SNMPErrorLogFileName";
inline constexpr char kWinSnmpErrorLogFileName[] = "WINSNMPErrorLogFileName";

// ---- keys of "default_values" (the trap sender's defaults) --------------------------------
inline constexpr char kCommunityString[] = "CommunityString";
inline constexpr char kEnterprise[] = "Enterprise";
inline constexpr char kAgentIpAddress[] = "AgentIpAddress";
inline constexpr char kGenericValue[] = "GenericValue";
inline constexpr char kSpecificValue[] = "SpecificValue";
inline constexpr char kMgrIpAddress[] = "MgrIpAddress";
inline constexpr char kTrapText[] = "TrapText";

// ---- keys of "Transport" (read by the transport helper at start-up) -----------------------
inline constexpr char kTrapPort[] = "TrapPort";       // UDP port of the trap socket
inline constexpr char kHostAddress[] = "HostAddress"; // address both sockets are bound to
inline constexpr int kDefaultTrapPort = 162;

// ---- keys of "Walk" (read by the walk tool at every OK of its dialog) ----------------------
inline constexpr char kMaxRepetitions[] = "MaxRepetitions"; // 0: get-next; above: get-bulk
inline constexpr char kResultsLimit[] = "ResultsLimit";     // bytes of result text; 0: none
inline constexpr char kNames[] = "Names";                   // 1: identifiers as MODULE::name
inline constexpr long kDefaultMaxRepetitions = 0;
inline constexpr long kLargestMaxRepetitions = 1000;
inline constexpr long kDefaultResultsLimit = 64000;
inline constexpr long kLargestResultsLimit = 0x7FFFFFFF;

// ---- defaults of absent entries -----------------------------------------------------------
inline constexpr char kDefaultGetVariable[] = "1.3.6.1.2.1.1.1.0,"; // get and poll tools
inline constexpr char kDefaultWalkStart[] = "0.0";
inline constexpr char kDefaultWalkEnd[] = "9.9";
inline constexpr char kDefaultSetVariable[] = "SysDescr";
inline constexpr char kDefaultEnterpriseName[] = "0";
inline constexpr char kDefaultCommunity[] = "qorvin";
inline constexpr char kDefaultEnterprise[] = "1.3.6.1.4.1.999";
inline constexpr char kDefaultGenericValue[] = "6";
inline constexpr char kDefaultSpecificValue[] = "1";

// ---- reader buffer sizes, terminator included (a longer value is cut) ---------------------
// An agent's name ("Entities" key) as the tools' dialogs take it: at most 63 characters.
inline constexpr int kAgentNameSize = 64;
inline constexpr int kMibVariableSize = 256;
inline constexpr int kEnterpriseNameSize = 80;
inline constexpr int kErrorLogNameSize = 16;

} // namespace kv::database
