/*
 * Tells what kind of thing a path names and which file it is, by the device and inode numbers stat
 * reports: one pair per file, whatever path reached it.
 */
#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

int FileIdentityOf(const std::string& Name, TFileIdentity& Identity) noexcept {
    // A NUL would cut the C string short and look up another name.
    if (Name.find('\0') != std::string::npos)
        return EINVAL;
    struct stat Info {};
    if (stat(Name.c_str(), &Info) != 0)
        return errno;
    Identity.Kind = S_ISREG(Info.st_mode)   ? TFileKind::Regular
                    : S_ISDIR(Info.st_mode) ? TFileKind::Directory
                                            : TFileKind::Other;
    Identity.Volume = static_cast<uint64_t>(Info.st_dev);
    Identity.File = static_cast<uint64_t>(Info.st_ino);
    return 0;
}
