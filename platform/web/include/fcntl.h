/* The browser's file system has no no-replace move (renameat2): the call says so (ENOSYS), and the
   level folder's code then looks before it moves, as on any file system without it. The page has
   one thread, so nothing can appear between the look and the move. */
#pragma once
#include_next <fcntl.h>

#ifndef RENAME_NOREPLACE
#include <errno.h>
#define RENAME_NOREPLACE (1 << 0)
static inline int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    (void)olddirfd; (void)oldpath; (void)newdirfd; (void)newpath; (void)flags;
    errno = ENOSYS;
    return -1;
}
#endif
