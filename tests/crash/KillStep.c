/* Preloaded into the game by the kill-at-every-step test. It counts the steps the game takes on the
 * disk under one folder (QL_KILL_UNDER): each open for writing, write, flush, truncate, rename, link,
 * unlink and new folder. At step QL_KILL_AT it kills the game (SIGKILL, as a crash or a dead battery
 * would) before the step is made. Files named QL_KILL_IGNORE (the log) do not count. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define MAX_FDS 4096
static atomic_int steps;
static atomic_char tracked[MAX_FDS]; /* descriptors opened under the folder */

static const char* under(void) { return getenv("QL_KILL_UNDER"); }

static int counts(const char* path) {
    const char* root = under();
    if (!root || !*root || !path) return 0;
    if (strncmp(path, root, strlen(root)) != 0) return 0;
    const char* ignore = getenv("QL_KILL_IGNORE");
    if (ignore && *ignore) {
        const char* slash = strrchr(path, '/');
        if (strcmp(slash ? slash + 1 : path, ignore) == 0) return 0;
    }
    return 1;
}

static void step(void) {
    const char* at = getenv("QL_KILL_AT");
    const int n = atomic_fetch_add(&steps, 1) + 1;
    if (at && atoi(at) == n) raise(SIGKILL);
}

static void track(int fd, const char* path) {
    if (fd >= 0 && fd < MAX_FDS) atomic_store(&tracked[fd], (char)counts(path));
}

static int is_tracked(int fd) { return fd >= 0 && fd < MAX_FDS && atomic_load(&tracked[fd]); }

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

/* The mode argument an open passes only when it may create the file. */
#define MODE_OF(flags)                       \
    mode_t mode = 0;                         \
    if ((flags) & (O_CREAT | O_TMPFILE)) {   \
        va_list ap;                          \
        va_start(ap, flags);                 \
        mode = va_arg(ap, mode_t);           \
        va_end(ap);                          \
    }

/* An open counts as a step when it may write; its descriptor is followed either way. */
static int opened(int fd, const char* path) {
    track(fd, path);
    return fd;
}

int open(const char* path, int flags, ...) {
    MODE_OF(flags)
    if (writes(flags) && counts(path)) step();
    return opened(NEXT(open)(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
    MODE_OF(flags)
    if (writes(flags) && counts(path)) step();
    return opened(NEXT(open64)(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
    MODE_OF(flags)
    if (writes(flags) && counts(path)) step();
    return opened(NEXT(openat)(dir, path, flags, mode), path);
}

int close(int fd) {
    if (fd >= 0 && fd < MAX_FDS) atomic_store(&tracked[fd], 0);
    return NEXT(close)(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (is_tracked(fd)) step();
    return NEXT(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    if (is_tracked(fd)) step();
    return NEXT(pwrite)(fd, data, size, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (is_tracked(fd)) step();
    return NEXT(writev)(fd, iov, count);
}

int fsync(int fd) {
    if (is_tracked(fd)) step();
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    if (is_tracked(fd)) step();
    return NEXT(fdatasync)(fd);
}

int ftruncate(int fd, off_t size) {
    if (is_tracked(fd)) step();
    return NEXT(ftruncate)(fd, size);
}

int rename(const char* from, const char* to) {
    if (counts(from) || counts(to)) step();
    return NEXT(rename)(from, to);
}

int renameat(int a, const char* from, int b, const char* to) {
    if (counts(from) || counts(to)) step();
    return NEXT(renameat)(a, from, b, to);
}

int renameat2(int a, const char* from, int b, const char* to, unsigned int flags) {
    if (counts(from) || counts(to)) step();
    return NEXT(renameat2)(a, from, b, to, flags);
}

int link(const char* from, const char* to) {
    if (counts(to)) step();
    return NEXT(link)(from, to);
}

int linkat(int a, const char* from, int b, const char* to, int flags) {
    if (counts(to)) step();
    return NEXT(linkat)(a, from, b, to, flags);
}

int unlink(const char* path) {
    if (counts(path)) step();
    return NEXT(unlink)(path);
}

int unlinkat(int dir, const char* path, int flags) {
    if (counts(path)) step();
    return NEXT(unlinkat)(dir, path, flags);
}

int rmdir(const char* path) {
    if (counts(path)) step();
    return NEXT(rmdir)(path);
}

int mkdir(const char* path, mode_t mode) {
    if (counts(path)) step();
    return NEXT(mkdir)(path, mode);
}

int remove(const char* path) {
    if (counts(path)) step();
    return NEXT(remove)(path);
}
