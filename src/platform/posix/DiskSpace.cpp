#include "platform/DiskSpace.h"

#include <cerrno>
#include <sys/statvfs.h>

int QueryDiskSpace(const std::string& Path, TDiskSpace& Space) noexcept {
    struct statvfs Info;
    if (statvfs(Path.c_str(), &Info) != 0)
        return errno;
    // What an unprivileged writer may use: the blocks kept for the root user are out of reach of
    // the service's own user.
    Space.Available = uint64_t(Info.f_bavail) * Info.f_frsize;
    Space.Total = uint64_t(Info.f_blocks) * Info.f_frsize;
    return 0;
}
