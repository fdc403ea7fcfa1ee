/* The hand-over shim of the container-agent system tests (LD_PRELOAD).
 *
 * The packet gate hands its pipes to the container's link device
 * "/etc/zb/dev/zblink" with the request 0x40346003. A sandbox has no such
 * device, and neither a FIFO nor a socket at that path accepts the request,
 * so this library takes ioctl over: for that request on a descriptor whose
 * device and inode are those of "/etc/zb/dev/zblink", it sends the 52-byte
 * record and the two descriptors named in words 3 and 4 (SCM_RIGHTS) to the
 * stand-in agent listening on the abstract socket "\0zbagent-standin", waits
 * for its 4-byte reply (0 or an errno) and returns 0, or -1 with that errno;
 * -1 with ENXIO when nothing listens. Every other call goes to the real
 * ioctl, resolved once when the library is loaded, so that no forked child
 * ever calls dlsym. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#define HAND_OVER 0x40346003UL
#define RECORD_BYTES 52

typedef int (*ioctl_function)(int, unsigned long, ...);
static ioctl_function real_ioctl;

__attribute__((constructor)) static void resolve_real_ioctl(void) {
  real_ioctl = (ioctl_function)dlsym(RTLD_NEXT, "ioctl");
}

static int is_link_device(int fd) {
  struct stat device, link;
  return fstat(fd, &device) == 0 && stat("/etc/zb/dev/zblink", &link) == 0 &&
         device.st_dev == link.st_dev && device.st_ino == link.st_ino;
}

static int hand_over(const void* record) {
  int words[13];
  memcpy(words, record, RECORD_BYTES);
  const int agent = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (agent < 0) return -1;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  static const char name[] = "\0zbagent-standin";
  memcpy(address.sun_path, name, sizeof name - 1);
  if (connect(agent, (struct sockaddr*)&address,
              (socklen_t)(offsetof(struct sockaddr_un, sun_path) + sizeof name - 1)) != 0) {
    close(agent);
    errno = ENXIO;
    return -1;
  }
  union {
    char buffer[CMSG_SPACE(2 * sizeof(int))];
    struct cmsghdr align;
  } control;
  memset(&control, 0, sizeof control);
  struct iovec data = {(void*)record, RECORD_BYTES};
  struct msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.buffer;
  message.msg_controllen = sizeof control.buffer;
  struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(2 * sizeof(int));
  const int ends[2] = {words[3], words[4]};
  memcpy(CMSG_DATA(rights), ends, sizeof ends);

  int reply = EIO;
  ssize_t sent;
  do {
    sent = sendmsg(agent, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent == RECORD_BYTES) {
    ssize_t got;
    do {
      got = recv(agent, &reply, sizeof reply, 0);
    } while (got < 0 && errno == EINTR);
    if (got != (ssize_t)sizeof reply) reply = EIO;
  }
  close(agent);
  if (reply == 0) return 0;
  errno = reply;
  return -1;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == HAND_OVER && is_link_device(fd)) return hand_over(argument);
  if (real_ioctl == NULL) {
    errno = ENOSYS;
    return -1;
  }
  return real_ioctl(fd, request, argument);
}
