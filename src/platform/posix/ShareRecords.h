#pragma once

// The POSIX side's sharing: each opener of a file through TFile records its access and the
// sharing it allows as open-file-description locks on a few reserved bytes far beyond any real
// file size, and checks those of the other openers. The records live exactly as long as the open
// file description.

struct TFileAccess;

enum class TShareClaim { Granted, Refused };

// Records Access for the open file description of Fd and checks it against every other opener of
// the same file. Refused when an existing opener's sharing forbids this access, or this opener's
// sharing forbids an existing opener's access; the caller then closes Fd. On a file system
// without such locks the sharing cannot be enforced and the claim is granted.
TShareClaim ClaimShare(int Fd, const TFileAccess& Access) noexcept;

// Whether another open file description of the same file is recorded as writing.
bool OthersWrite(int Fd) noexcept;
