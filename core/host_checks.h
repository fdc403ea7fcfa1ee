#ifndef ZIRADIZI_CORE_HOST_CHECKS_H
#define ZIRADIZI_CORE_HOST_CHECKS_H

// Checks of the machine the installer runs on, and the notification mail.
//
//   check_hostname        the host name resolves to an address of this machine
//   get_host_name         the host name, "localhost" when it is unknown
//   get_local_ip_address  the IPv4 address the web interface shows in its URL
//   tcp_port_listened     some socket listens on a TCP port
//   check_disk_space      the disk-space report and verdict for a table of
//                         required kilobytes per directory
//   send_mail             a text sent through the system's "mail" command
//
// Free space is counted in 64 bits throughout: a 32-bit count reads a file
// system with a few megabytes free as empty and wraps at 4 TiB.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// ---- Host name.

// Proves that the host name resolves to an address of this machine: binds a
// TCP socket to the first IPv4 address the name resolves to, port 33333,
// and closes it at once. A name that resolves to IPv6 addresses only is
// skipped with a level-2 log line. Raises `error` with all codes 0 and one
// of the texts
//   "Can't get hostname"
//   "Can't get IP address for <name>"
//   "Can't create socket: <system message>"
//   "Can't bind to socket: <system message>\n(hostname='<name>', ip=<address>)"
//   "Can't close socket: <system message>"
// The socket is closed on every path. Success is logged at level 1.
void check_hostname();

// The system's host name (gethostname into a buffer of 4096 bytes);
// "localhost" when it cannot be read or is empty.
std::string get_host_name();

// ---- Network interfaces.

// One IPv4 address of an interface, as the enumeration reports it. Text
// fields are NUL-terminated.
struct InterfaceInfo {
  char name[32];           // as the system lists it; alias names contain ':'
  std::uint32_t address;   // network byte order
  char address_text[40];   // dotted form of the address
  char netmask_text[40];   // dotted netmask, "255.255.255.255" when unknown
  char mac_text[32];       // "xx:xx:xx:xx:xx:xx" in lower case; "" for aliases
};

// The compact copy that the address selection sorts.
struct InterfaceEntry {
  char name[16];           // the first 15 bytes of the name
  std::uint32_t address;   // network byte order
  std::uint32_t netmask;   // network byte order
  char mac_text[32];
};

// Most entries get_interfaces returns.
constexpr int kMaxInterfaceEntries = 16384;

// Every IPv4 address of every interface outside 127.0.0.0/8, in the system's
// order. The array is allocated with calloc (the caller frees it with free)
// and ends with an entry whose name is empty; `count`, when given, receives
// the number of entries before it. Raises `error` (4, 1, 1, 3) with
//   "Can't create socket:<system message>"       (no blank after the colon)
//   "unable to query SIOCGIFCONF: <system message>"
//   "Can't allocate ifaceinfo buffer from <n> elements"
//   "Can't get Mac-addr with SIOCGIFHWADDR"
// An interface whose netmask cannot be read is not an error.
InterfaceInfo* enumerate_interfaces(int* count = nullptr);

// Replaces `entries` with the enumeration's compact copies, at most
// kMaxInterfaceEntries, and returns their number. Errors of the enumeration
// pass to the caller.
int get_interfaces(std::vector<InterfaceEntry>& entries);

// Names byte-wise, then addresses, then netmasks (as numbers in host byte
// order): negative, 0 or positive.
int compare_interfaces(const InterfaceEntry& a, const InterfaceEntry& b);

// Sorts the entries with compare_interfaces and drops every entry equal to
// the one before it.
void sort_interfaces(std::vector<InterfaceEntry>& entries);

// The dotted address of the first entry after sort_interfaces (the interface
// whose name sorts first, its lowest address); "" when there is none.
std::string select_local_address(std::vector<InterfaceEntry> entries);

// select_local_address over get_interfaces, in a process-wide buffer that
// every call overwrites; null when no interface has an address outside
// 127.0.0.0/8. Errors of the enumeration pass to the caller.
const char* get_local_ip_address();

// Whether a TCP socket of this network namespace listens on `port`, at any
// IPv4 or IPv6 address (the kernel's tables /proc/net/tcp and
// /proc/net/tcp6, state LISTEN). A table that cannot be read counts as
// holding no listener.
bool tcp_port_listened(int port);

// ---- Disk space.

// One file system met by the disk check.
struct FileSystemGroup {
  std::vector<std::string> directories;  // in the order met
  std::uint64_t free_kb = 0;             // available to unprivileged users
};

// Replaces `groups` with the directories grouped by file system, in the
// order met. A directory whose file system cannot be queried is reported on
// the console (level 0, catalogue text "err_get_free_space" and the system
// message) and belongs to no group.
void group_by_file_system(const std::vector<std::string>& directories,
                          std::vector<FileSystemGroup>& groups);

// Writes the disk-space report for the table (directory -> required
// kilobytes; a negative value is read as the unsigned 32-bit number it
// converts to) to `out`: per file system the catalogue texts
// "diskspace_page_required_in_dirs", "diskspace_page_dir_required" for each
// directory that requires something, "diskspace_page_total_required", and
// "diskspace_page_need_free" when the free space is smaller than the sum,
// then an empty line. True when every file system has room (free space
// equal to the sum is enough). Never raises.
bool check_disk_space(const std::map<std::string, int>& requirements, std::ostream& out);

// Free kilobytes of the file system holding `path` (available to
// unprivileged users); 0, with the console warning "err_get_free_space",
// when it cannot be queried.
std::int64_t free_space_kb(const std::string& path);

// ---- Mail.

// Runs "mail -s <subject> <recipient>" through the shell, both quoted with
// shell_quote, and writes `body` to its standard input. When the command
// cannot be started, the command and the body go to standard error; a
// non-zero exit status, or a body that could not be written whole, is logged
// at level 1 with the catalogue text "err_send_mail". The command leads a
// process group of its own (runAttached, core/exec_cmd.h): a cancel request
// taken while it runs stops the group, which counts as a failed mail. Never
// raises, and a mail command that exits without reading its input cannot
// kill the caller with SIGPIPE.
void send_mail(const std::string& recipient, const std::string& subject, const std::string& body);

// ---- Replaceable file-system query (for tests).

namespace host_checks {

// What the disk check needs to know about the file system holding a path.
struct FileSystemStat {
  std::uint64_t fsid = 0;              // statfs's file-system id
  std::uint64_t device = 0;            // the path's device, used only when fsid is 0
  std::uint64_t block_size = 0;        // unit of available_blocks, in bytes
  std::uint64_t available_blocks = 0;  // available to unprivileged users
};

// Fills `out` and returns 0, or returns an errno value.
using FileSystemQuery = std::function<int(const std::string& path, FileSystemStat& out)>;

// Replaces the query that group_by_file_system and free_space_kb use and
// returns the one in force before; an empty function restores the real
// query (statfs). Not thread-safe: set it before any check runs.
FileSystemQuery set_file_system_query(FileSystemQuery query);

// The free kilobytes of a query result: available blocks times block size,
// divided by 1024 and rounded down, computed without overflow (a result too
// large for 64 bits is held at the largest value).
std::uint64_t free_kilobytes(const FileSystemStat& stat);

}  // namespace host_checks

#endif
