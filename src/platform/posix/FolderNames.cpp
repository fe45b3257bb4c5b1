/*
 * Lists a folder's names, without "." and "..", in readdir's order; a small guard closes the
 * folder on every way out, including a failed allocation.
 */
#include "platform/FolderNames.h"

#include <cerrno>
#include <dirent.h>

namespace {

struct TFolder {
    DIR* Handle;
    ~TFolder() {
        if (Handle)
            closedir(Handle);
    }
};

} // namespace

int FolderNames(const std::string& Folder, std::vector<std::string>& Names) noexcept {
    try {
        Names.clear();
        const TFolder Opened{opendir(Folder.c_str())};
        if (!Opened.Handle)
            return errno;
        for (;;) {
            // readdir returns null both at the end and on an error; errno cleared beforehand tells
            // them apart: 0 means the listing is complete.
            errno = 0;
            const dirent* Entry = readdir(Opened.Handle);
            if (!Entry)
                return errno;
            const std::string Name = Entry->d_name;
            if (Name != "." && Name != "..")
                Names.push_back(Name);
        }
    } catch (...) {
        return ENOMEM;
    }
}
