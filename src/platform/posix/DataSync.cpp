#include "platform/DataSync.h"

#include <cerrno>
#include <unistd.h>

int SyncFileData(intptr_t Handle) noexcept {
    // Only the data and what is needed to read it back (the size): the times of the last change
    // would cost a second write to the disk for nothing a reader of the log needs.
    return fdatasync(int(Handle)) == 0 ? 0 : errno;
}
