/*
 * Makes and checks the marks that tie a browser to a login name, with one secret key shared by the
 * whole process. loadLoginDeviceKey fills that key from a file or with fresh letters;
 * newLoginDeviceMark and provenLoginDevice then both compute their letters through mac(), so a
 * mark proves itself only while the key it was made under is still in use. It should run before
 * the first mark is made or checked, since a key loaded later replaces the one in use and voids
 * earlier marks.
 */
#include "webserver/pages/login_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/descriptor.h"
#include "core/error.h"
#include "core/fileops.h"
#include "core/random_letters.h"
#include "log/log.h"
#include "webserver/pages/keyed_letters.h"

namespace {

// Letters of a key: about 225 bits.
constexpr std::size_t kKeyLength = 48;
// A key file larger than this is not one of ours.
constexpr std::size_t kMaxKeyFileBytes = 4096;

// Empty means that no key is loaded; key() then makes one on first use.
std::string deviceKey;

bool isKey(const std::string& text) {
  if (text.size() != kKeyLength) return false;
  for (const char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// The key held in the file at `path`: "" when there is none; `why` says
// why a file that stands there is not taken.
std::string readKey(const std::string& path, std::string& why) {
  // O_NOFOLLOW makes a symbolic link at the path fail to open, and O_NONBLOCK keeps a FIFO there
  // from hanging the open before the file type is checked below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    // A missing file leaves `why` empty, so the caller makes the first key without a warning.
    if (errno != ENOENT) why = std::strerror(errno);
    return "";
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    why = std::strerror(errno);
    return "";
  }
  // Whoever else may read it could make marks; whoever may write it could
  // choose them.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      static_cast<std::size_t>(st.st_size) > kMaxKeyFileBytes) {
    why = "not a file of this user that only this user may read and write";
    return "";
  }
  std::string text;
  char buffer[512];
  // Bounds the read even if the file grows after fstat: at most 4096 + 512 bytes are gathered, and
  // isKey refuses any such length.
  while (text.size() <= kMaxKeyFileBytes) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      return "";
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!isKey(text)) {
    why = "it holds no key";
    return "";
  }
  return text;
}

std::string newKey() { return randomLetters(kKeyLength, "the login device key"); }

const std::string& key() {
  if (deviceKey.empty()) deviceKey = newKey();
  return deviceKey;
}

std::string mac(const std::string& login, const std::string& id) {
  // The newlines keep login and identifier apart: "ab" with "c" and "a" with "bc" give different
  // input.
  return keyedLetters(key(), "login device\n" + login + "\n" + id, kDeviceMacLength,
                      "the login device mark");
}

}  // namespace

void loadLoginDeviceKey(const std::string& givenPath) {
  std::string path = givenPath;
  try {
    if (path.empty()) path = fileops::create_state_directory(get_home_dir()) + "/" + kLoginDeviceKeyFile;
    std::string why;
    std::string loaded = readKey(path, why);
    if (loaded.empty()) {
      if (!why.empty()) {
        LogStream(1) << "Warning: the login device key " << path << " is not used (" << why
                     << "); a new one is made" << std::endl;
      }
      loaded = newKey();
      if (!fileops::replace_file_atomically(path, loaded + "\n", 0600)) {
        LogStream(1) << "Warning: cannot keep the login device key in " << path << ": "
                     << std::strerror(errno) << "; browsers are known for this run only" << std::endl;
      }
    }
    // Reached also when the write failed, so the new key still serves this process.
    deviceKey = loaded;
  } catch (const error& e) {
    LogStream(1) << "Warning: no login device key in " << path << ": " << e.getText()
                 << "; browsers are known for this run only" << std::endl;
  }
}

std::string newLoginDeviceMark(const std::string& login) {
  const std::string id = randomLetters(kDeviceIdLength, "the login device mark");
  return id + mac(login, id);
}

std::string provenLoginDevice(const std::string& mark, const std::string& login) {
  // Exactly 24 + 32 = 56 letters, which also keeps the indexing below in range.
  if (mark.size() != kDeviceIdLength + kDeviceMacLength) return "";
  const std::string id = mark.substr(0, kDeviceIdLength);
  const std::string expected = mac(login, id);
  unsigned char difference = 0;
  for (std::size_t i = 0; i < kDeviceMacLength; ++i) {
    difference |= static_cast<unsigned char>(mark[kDeviceIdLength + i] ^ expected[i]);
  }
  return difference == 0 ? id : "";
}

void setLoginDeviceKeyForTesting(const std::string& key) { deviceKey = key; }
