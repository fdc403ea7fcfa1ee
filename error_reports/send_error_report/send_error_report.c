/*
 * send-error-report: the error-report tool that the installer carries and
 * writes to "/usr/local/trv/admin/bin/send-error-report".
 *
 *   send-error-report install < report
 *
 * reads the report to its end and keeps it in the local spool
 * "/var/holvantis/error-reports/" as "report-<UTC time>-<pid>.txt"
 * (directory 0700, file 0600), then exits 0. It sends nothing anywhere.
 * Any other argument list gives a usage line on standard error and exit 2;
 * a report that cannot be kept gives a line on standard error and exit 1.
 *
 * The report is first written under a hidden name and then linked to its
 * final name, so a report file that can be seen is always complete, and
 * both names are opened or made without following a link and without
 * replacing anything.
 */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define CONSENT_DIRECTORY "/var/holvantis"
#define SPOOL "/var/holvantis/error-reports"

static int fail(const char* what, const char* path) {
    fprintf(stderr, "send-error-report: %s %s: %s\n", what, path, strerror(errno));
    return 1;
}

/* Makes the directory when missing; what stands there must be a real
 * directory (not a link) owned by this user. */
static int ensure_directory(const char* path, mode_t mode) {
    struct stat st;
    if (mkdir(path, mode) != 0 && errno != EEXIST) return fail("cannot create", path);
    if (lstat(path, &st) != 0) return fail("cannot examine", path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        errno = ENOTDIR;
        return fail("refusing to use", path);
    }
    return 0;
}

static int write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

static int copy_input(int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        if (write_all(out, buffer, (size_t)n) != 0) return -1;
    }
}

int main(int argc, char** argv) {
    char stamp[32], name[256], hidden[256];
    time_t now = time(NULL);
    struct tm utc;
    int fd;

    if (argc != 2 || strcmp(argv[1], "install") != 0) {
        fprintf(stderr, "usage: send-error-report install < report\n");
        return 2;
    }
    umask(077);
    if (ensure_directory(CONSENT_DIRECTORY, 0755) != 0 || ensure_directory(SPOOL, 0700) != 0) return 1;
    if (chmod(SPOOL, 0700) != 0) return fail("cannot protect", SPOOL);

    if (gmtime_r(&now, &utc) == NULL || strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc) == 0) {
        strcpy(stamp, "unknown-time");
    }
    snprintf(name, sizeof name, SPOOL "/report-%s-%ld.txt", stamp, (long)getpid());
    snprintf(hidden, sizeof hidden, SPOOL "/.report-%s-%ld.part", stamp, (long)getpid());

    fd = open(hidden, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create", hidden);
    if (copy_input(fd) != 0 || fsync(fd) != 0) {
        int saved = errno;
        close(fd);
        unlink(hidden);
        errno = saved;
        return fail("cannot write", hidden);
    }
    if (close(fd) != 0) {
        int saved = errno;
        unlink(hidden);
        errno = saved;
        return fail("cannot write", hidden);
    }
    if (link(hidden, name) != 0) {
        int saved = errno;
        unlink(hidden);
        errno = saved;
        return fail("cannot create", name);
    }
    unlink(hidden);
    return 0;
}
