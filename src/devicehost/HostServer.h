#pragma once

// The host's side of the protocol (HostProtocol.h): the device library's functions called as the
// program's requests ask, and the answers sent back.

#include "devicehost/HostProtocol.h"
#include "platform/StandardPipes.h"

#include <string>

// Serves Library: says hello (with LoadedPath), then answers requests from In on Out until the
// program closes its end. Returns the host's exit status (HostProtocol.h); a violation is said on
// standard error, prefixed with the program's name.
int ServeDeviceLibrary(const TVordaxLibrary& Library, const std::string& LoadedPath, TPipeEnd& In,
                       TPipeEnd& Out);

// Calls the function Call names with pointers into Call's buffers (null where the caller's
// were), and keeps what it returned in Call.Result.
void CallLibrary(const TVordaxLibrary& Library, DeviceHost::TCall& Call);
