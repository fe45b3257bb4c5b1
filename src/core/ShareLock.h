#pragma once

// Windows-style share modes for files opened by this program. POSIX has none, so every TLogStream
// records its access and the sharing it allows as open-file-description locks on a few reserved
// bytes far beyond any real file size, and checks those of the other openers. This restrains only
// cooperating openers (every TLogStream, in this process or another); other programs never look at
// these locks and may open, read and write the file whatever the sharing says.

struct TShareAccess {
    bool Read = false;  // this opener reads
    bool Write = false; // this opener writes
    bool OthersMayRead = false;
    bool OthersMayWrite = false;
};

// Records Access for the open file description of Fd and checks it against every other opener of
// the same file. Returns false when an existing opener's sharing forbids this access, or this
// opener's sharing forbids an existing opener's access; the caller then closes Fd. The records
// live exactly as long as the open file description. On a file system without such locks the
// sharing cannot be enforced and the open is allowed.
bool ClaimShare(int Fd, const TShareAccess& Access) noexcept;
