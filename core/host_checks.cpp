#include "core/host_checks.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/descriptor.h"
#include "core/exec_cmd.h"
#include "core/shell_quote.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// The port the host-name check binds; any free port would do, this one is
// the one administrators know from the installer's documentation.
constexpr unsigned short kHostnameCheckPort = 33333;

// First size of the SIOCGIFCONF answer buffer; doubled until the answer fits.
constexpr std::size_t kIfconfFirstSize = 64;

// The text of a system error number (thread-safe, unlike strerror).
std::string system_message(int error_number) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not be in `buffer`.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

std::string dotted(std::uint32_t network_order_address) {
  in_addr address{};
  address.s_addr = network_order_address;
  char text[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// Copies a text into a fixed field, cut to fit and always NUL-terminated.
template <std::size_t N>
void copy_field(char (&field)[N], const char* text, std::size_t max_length = N - 1) {
  const std::size_t length = ::strnlen(text, std::min(max_length, N - 1));
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// ---- File-system query.

int statfs_query(const std::string& path, host_checks::FileSystemStat& out) {
  struct statfs info;
  if (::statfs(path.c_str(), &info) != 0) {
    return errno;
  }
  out = host_checks::FileSystemStat();
  static_assert(sizeof info.f_fsid <= sizeof out.fsid, "fsid does not fit");
  std::memcpy(&out.fsid, &info.f_fsid, sizeof info.f_fsid);
  if (out.fsid == 0) {
    // Some file systems report no id; their device number tells two mounts
    // apart instead.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
      out.device = status.st_dev;
    }
  }
  // The block counts are in units of the fragment size, as df reads them;
  // the kernel sets it to the block size where the two do not differ.
  out.block_size = static_cast<std::uint64_t>(info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
  out.available_blocks = static_cast<std::uint64_t>(info.f_bavail);
  return 0;
}

host_checks::FileSystemQuery& file_system_query() {
  static host_checks::FileSystemQuery query = statfs_query;
  return query;
}

// The query of one path; logs the console warning and gives false on failure.
bool query_file_system(const std::string& path, host_checks::FileSystemStat& out) {
  const int error_number = file_system_query()(path, out);
  if (error_number == 0) {
    return true;
  }
  LogStream(0) << Messages::getMessage("err_get_free_space") << system_message(error_number)
               << std::endl;
  return false;
}

double megabytes(std::uint64_t kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

// ---- Mail.

}  // namespace

// ---------------------------------------------------------------------------
// Host name.

std::string get_host_name() {
  char name[4096];
  if (::gethostname(name, sizeof name) != 0) return "localhost";
  name[sizeof name - 1] = '\0';
  return name[0] == '\0' ? "localhost" : name;
}

void check_hostname() {
  char name[4096];
  if (::gethostname(name, sizeof name) != 0) {
    throw error() << "Can't get hostname";
  }
  name[sizeof name - 1] = '\0';

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answers = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &answers) != 0 || answers == nullptr) {
    throw error() << "Can't get IP address for " << name;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> answer_list(answers, ::freeaddrinfo);

  const addrinfo* first_v4 = nullptr;
  for (const addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
    if (answer->ai_family == AF_INET) {
      first_v4 = answer;
      break;
    }
  }
  if (first_v4 == nullptr) {
    LogStream(2) << "Checking hostname: IPv6 not supported yet, skip" << std::endl;
    return;
  }

  sockaddr_in address{};
  std::memcpy(&address, first_v4->ai_addr, sizeof address);
  const std::string address_text = dotted(address.sin_addr.s_addr);
  LogStream(3) << "Checking hostname: '" << name << "' is resolved to " << address_text
               << std::endl;

  Descriptor sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) {
    throw error() << "Can't create socket: " << system_message(errno);
  }
  address.sin_family = AF_INET;
  address.sin_port = htons(kHostnameCheckPort);
  if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::string message = system_message(errno);
    throw error() << "Can't bind to socket: " << message << "\n(hostname='" << name
                  << "', ip=" << address_text << ")";
  }
  if (::close(sock.release()) != 0) {
    // The descriptor is gone whatever close answered; it is not closed again.
    throw error() << "Can't close socket: " << system_message(errno);
  }
  LogStream(1) << "Checking hostname is sucessfull." << std::endl;
}

// ---------------------------------------------------------------------------
// Network interfaces.

InterfaceInfo* enumerate_interfaces(int* count) {
  if (count != nullptr) {
    *count = 0;
  }
  Descriptor sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) {
    throw error(4, 1, 1, 3) << "Can't create socket:" << system_message(errno);
  }

  // The kernel writes only whole records and says how many bytes it used.
  // Room left for less than one more record may mean records were left
  // out, so the buffer is doubled and the query repeated.
  std::vector<char> records;
  std::size_t used = 0;
  for (std::size_t size = kIfconfFirstSize;; size *= 2) {
    records.assign(size, 0);
    ifconf request{};
    request.ifc_len = static_cast<int>(size);
    request.ifc_buf = records.data();
    if (::ioctl(sock.get(), SIOCGIFCONF, &request) != 0) {
      throw error(4, 1, 1, 3) << "unable to query SIOCGIFCONF: " << system_message(errno);
    }
    used = static_cast<std::size_t>(request.ifc_len);
    if (used + sizeof(ifreq) <= size) {
      break;
    }
  }
  // Records have the platform's struct ifreq size (40 bytes on x86-64).
  const std::size_t record_count = used / sizeof(ifreq);

  std::unique_ptr<InterfaceInfo, void (*)(void*)> result(
      static_cast<InterfaceInfo*>(std::calloc(record_count + 1, sizeof(InterfaceInfo))), std::free);
  if (!result) {
    throw error(4, 1, 1, 3) << "Can't allocate ifaceinfo buffer from " << record_count
                            << " elements";
  }

  int filled = 0;
  for (std::size_t i = 0; i < record_count; ++i) {
    ifreq record;
    std::memcpy(&record, records.data() + i * sizeof(ifreq), sizeof record);
    sockaddr_in address;
    std::memcpy(&address, &record.ifr_addr, sizeof address);
    if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) {
      continue;
    }

    InterfaceInfo& info = result.get()[filled];
    copy_field(info.name, record.ifr_name, IFNAMSIZ);
    info.address = address.sin_addr.s_addr;
    copy_field(info.address_text, dotted(info.address).c_str());

    ifreq query{};
    copy_field(query.ifr_name, info.name);
    if (std::strchr(info.name, ':') != nullptr) {
      info.mac_text[0] = '\0';
    } else {
      copy_field(info.mac_text, "00:00:00:00:00:00");
      if (::ioctl(sock.get(), SIOCGIFHWADDR, &query) != 0) {
        throw error(4, 1, 1, 3) << "Can't get Mac-addr with SIOCGIFHWADDR";
      }
      const unsigned char* mac = reinterpret_cast<const unsigned char*>(query.ifr_hwaddr.sa_data);
      std::snprintf(info.mac_text, sizeof info.mac_text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0],
                    mac[1], mac[2], mac[3], mac[4], mac[5]);
    }

    query = ifreq{};
    copy_field(query.ifr_name, info.name);
    if (::ioctl(sock.get(), SIOCGIFNETMASK, &query) == 0) {
      sockaddr_in netmask;
      std::memcpy(&netmask, &query.ifr_netmask, sizeof netmask);
      copy_field(info.netmask_text, dotted(netmask.sin_addr.s_addr).c_str());
    } else {
      copy_field(info.netmask_text, "255.255.255.255");
    }
    ++filled;
  }
  // The entry after the last one is still zero-filled: its name is empty.
  if (count != nullptr) {
    *count = filled;
  }
  return result.release();
}

int get_interfaces(std::vector<InterfaceEntry>& entries) {
  entries.clear();
  int count = 0;
  std::unique_ptr<InterfaceInfo, void (*)(void*)> infos(enumerate_interfaces(&count), std::free);
  if (count <= 0) {
    return count;
  }
  count = std::min(count, kMaxInterfaceEntries);
  entries.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const InterfaceInfo& info = infos.get()[i];
    InterfaceEntry& entry = entries[static_cast<std::size_t>(i)];
    entry = InterfaceEntry();
    copy_field(entry.name, info.name);
    entry.address = info.address;
    in_addr netmask{};
    ::inet_pton(AF_INET, info.netmask_text, &netmask);
    entry.netmask = netmask.s_addr;
    copy_field(entry.mac_text, info.mac_text);
  }
  return count;
}

int compare_interfaces(const InterfaceEntry& a, const InterfaceEntry& b) {
  const int names = std::strncmp(a.name, b.name, sizeof a.name);
  if (names != 0) {
    return names < 0 ? -1 : 1;
  }
  const std::uint32_t address_a = ntohl(a.address);
  const std::uint32_t address_b = ntohl(b.address);
  if (address_a != address_b) {
    return address_a < address_b ? -1 : 1;
  }
  const std::uint32_t netmask_a = ntohl(a.netmask);
  const std::uint32_t netmask_b = ntohl(b.netmask);
  if (netmask_a != netmask_b) {
    return netmask_a < netmask_b ? -1 : 1;
  }
  return 0;
}

void sort_interfaces(std::vector<InterfaceEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const InterfaceEntry& a, const InterfaceEntry& b) {
    return compare_interfaces(a, b) < 0;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const InterfaceEntry& a, const InterfaceEntry& b) {
                              return compare_interfaces(a, b) == 0;
                            }),
                entries.end());
}

std::string select_local_address(std::vector<InterfaceEntry> entries) {
  if (entries.empty()) {
    return "";
  }
  sort_interfaces(entries);
  return dotted(entries.front().address);
}

const char* get_local_ip_address() {
  static char buffer[40];
  std::vector<InterfaceEntry> entries;
  if (get_interfaces(entries) < 1) {
    return nullptr;
  }
  const std::string address = select_local_address(std::move(entries));
  if (address.empty()) {
    return nullptr;
  }
  copy_field(buffer, address.c_str());
  return buffer;
}

bool tcp_port_listened(int port) {
  // A row is "slot: address:port remote-address:port state ...", the
  // port and the state in hexadecimal; 0A is LISTEN.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream rows(table);
    std::string row;
    std::getline(rows, row);  // the heading
    while (std::getline(rows, row)) {
      std::istringstream fields(row);
      std::string slot, local, remote, state;
      if (!(fields >> slot >> local >> remote >> state) || state != "0A") continue;
      const std::size_t colon = local.rfind(':');
      if (colon != std::string::npos && std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) {
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Disk space.

namespace host_checks {

FileSystemQuery set_file_system_query(FileSystemQuery query) {
  FileSystemQuery previous = file_system_query();
  file_system_query() = query ? std::move(query) : FileSystemQuery(statfs_query);
  return previous;
}

std::uint64_t free_kilobytes(const FileSystemStat& stat) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(stat.available_blocks, stat.block_size, &bytes)) {
    // Beyond 16 EiB: divide first, losing only the rounding.
    std::uint64_t kilobytes = 0;
    if (__builtin_mul_overflow(stat.available_blocks, stat.block_size / 1024, &kilobytes)) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    return kilobytes;
  }
  return bytes / 1024;
}

}  // namespace host_checks

void group_by_file_system(const std::vector<std::string>& directories,
                          std::vector<FileSystemGroup>& groups) {
  groups.clear();
  // The identity of each group's file system, index for index.
  struct Known {
    std::uint64_t fsid;
    std::uint64_t device;
  };
  std::vector<Known> ids;
  for (const std::string& directory : directories) {
    host_checks::FileSystemStat stat;
    if (!query_file_system(directory, stat)) {
      continue;
    }
    bool placed = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (ids[i].fsid == stat.fsid && ids[i].device == stat.device) {
        groups[i].directories.push_back(directory);
        placed = true;
        break;
      }
    }
    if (!placed) {
      FileSystemGroup group;
      group.directories.push_back(directory);
      group.free_kb = host_checks::free_kilobytes(stat);
      groups.push_back(std::move(group));
      ids.push_back(Known{stat.fsid, stat.device});
    }
  }
}

bool check_disk_space(const std::map<std::string, int>& requirements, std::ostream& out) {
  std::vector<std::string> directories;
  directories.reserve(requirements.size());
  for (const auto& requirement : requirements) {
    directories.push_back(requirement.first);
  }
  std::vector<FileSystemGroup> groups;
  group_by_file_system(directories, groups);

  bool enough = true;
  for (const FileSystemGroup& group : groups) {
    out << Messages::getMessage("diskspace_page_required_in_dirs");
    std::uint64_t sum = 0;
    for (const std::string& directory : group.directories) {
      // Requirements are unsigned 32-bit kilobyte counts.
      const std::uint64_t required = static_cast<std::uint32_t>(requirements.at(directory));
      if (required == 0) {
        continue;
      }
      out << boost::format(Messages::getMessage("diskspace_page_dir_required")) % directory %
                 megabytes(required);
      sum += required;
    }
    out << boost::format(Messages::getMessage("diskspace_page_total_required")) % megabytes(sum) %
               megabytes(group.free_kb);
    if (group.free_kb < sum) {
      out << boost::format(Messages::getMessage("diskspace_page_need_free")) %
                 megabytes(sum - group.free_kb);
      enough = false;
    }
    out << "\n";
    out.flush();
  }
  return enough;
}

std::int64_t free_space_kb(const std::string& path) {
  host_checks::FileSystemStat stat;
  if (!query_file_system(path, stat)) {
    return 0;
  }
  const std::uint64_t kilobytes = host_checks::free_kilobytes(stat);
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(kilobytes, kMax));
}

// ---------------------------------------------------------------------------
// Mail.

void send_mail(const std::string& recipient, const std::string& subject, const std::string& body) {
  try {
    const std::string command = "mail -s " + shell_quote(subject) + " " + shell_quote(recipient);

    // In a process group of its own, which a cancel stops as it stops every
    // other command; the body on its standard input.
    const AttachedEnding ending = runAttached(command, &body, false);
    if (!ending.started) {
      std::cerr << "Can't run mail command, mail not sent.\n"
                << "Mail cmd failed: " << command << "\n"
                << "The body of mail:\n"
                << body << std::endl;
      return;
    }
    const int status = ending.status;
    if (!ending.inputWhole || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      LogStream(1) << Messages::getMessage("err_send_mail") << std::endl;
    }
  } catch (...) {
    // The mail is a courtesy at the end of a run; nothing about it may end
    // the run differently.
  }
}
