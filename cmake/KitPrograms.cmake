# The kit's programs, one entry each. --help, the desktop entries and the manual pages take
# the names and texts from here; a program is built and installed by kv_add_program in its
# own folder.
set(KV_ERROR_LOGS "Error logs: the files named under [Errors] of the local database, if any")

kv_program(kv_get OPERATOR
  MODULE KV_GET
  NAME "KV Get"
  SUMMARY "Read up to five variables of an SNMP agent with one get request"
  FILES "Response log: the file chosen with File > Log... (replies appended)"
        "${KV_ERROR_LOGS}")

kv_program(kv_set OPERATOR
  MODULE KV_SET
  NAME "KV Set"
  SUMMARY "Write up to five variables of an SNMP agent with one set request"
  FILES "${KV_ERROR_LOGS}")

kv_program(kv_poll OPERATOR
  MODULE KV_POLL
  NAME "KV Poll"
  SUMMARY "Read up to five variables of an SNMP agent over and over at a fixed frequency"
  FILES "Recording: the CSV file chosen with File > Record to CSV... (one line a reply)"
        "${KV_ERROR_LOGS}")

kv_program(kv_walk OPERATOR
  MODULE KV_WALK
  NAME "KV Walk"
  SUMMARY "Walk the MIB of an SNMP agent between two object identifiers and save the lines"
  FILES "Walk results: the file chosen in the save dialog")

kv_program(kv_traps OPERATOR
  MODULE KV_TRAPS
  NAME "KV Traps"
  SUMMARY "Receive, show and log SNMP traps"
  FILES "Trap log: the file chosen in the save dialog (readable by its owner only)"
        "${KV_ERROR_LOGS}")

kv_program(kv_alert OPERATOR
  MODULE KV_ALERT
  NAME "KV Alert"
  SUMMARY "Send SNMPv1 traps to a manager"
  FILES "Trap defaults: sections [default_values] and [pbx_alarms] of the local database")

kv_program(kv_wsock
  MODULE KV_WSOCK
  NAME "KV WinSock Server"
  SUMMARY "Carry the SNMP datagrams of the kit's programs over UDP (started on demand)"
  FILES "Helper log: KV_WSOCK.LOG in its working directory (the Windows directory when a program starts it)"
        "Settings: section [Transport] of the local database (TrapPort, HostAddress)")

kv_program(kv_state OPERATOR
  MODULE KV_STATE
  NAME "KV State"
  SUMMARY "Show how full the tables of the WinSNMP library are"
  FILES "Settings: KV_STATE.INI in the Windows directory (window position and options)")

kv_program(kv_wsnmp OPERATOR
  MODULE KV_WSNMP
  NAME "KV Database Editor"
  SUMMARY "Edit the agents, communities, MIB variables and enterprises of the local database"
  FILES "Writes: sections [Entities], [Contexts], [MIB Variables] and [Enterprises] of the local database"
        "MIB modules: [MIB Modules] Path= folders, ~/.snmp/mibs, /usr/share/snmp/mibs, /usr/share/mibs, then the kit's own (share/kv-winsnmp/mibs)"
        "MIB names: KV_MIBNAMES.TXT in the Windows directory (written by every import)"
  USAGE "[--import-mib FILE [--instance N] [--all]]"
  OPTIONS "  --import-mib FILE  import the MIB module FILE without a window: add every scalar that"
          "                     [MIB Variables] does not hold yet (one 'added name=value' or 'kept name'"
          "                     line each on standard output), its enterprises to [Enterprises], and"
          "                     remember the module; status 0. A module that does not load, or imports"
          "                     one found nowhere, ends with status 1 and libsmi's messages (file and"
          "                     line) on standard error, the local database untouched"
          "  --all              with --import-mib: every readable table column too"
          "  --instance N       with --all: the instance of the columns (dotted numbers, default 1)")
