// questrovia-device-host LIBRARY: loads one device library and serves its eight functions over
// its standard input and output (HostProtocol.h), so that the library runs in a process of its
// own. Started by the program (HostedLibrary.h), never by hand; --version answers as every
// program of the project does, so that an installation can be checked.

#include "core/Exceptions.h"
#include "core/Version.h"
#include "device/DeviceLibrary.h"
#include "devicehost/HostProtocol.h"
#include "devicehost/HostServer.h"
#include "platform/CrashEnd.h"
#include "platform/StandardPipes.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace DeviceHost;
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::puts("questrovia-device-host " QUESTROVIA_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: questrovia-device-host LIBRARY\n"
                   "Serves the device library LIBRARY to Questrovia over standard input and "
                   "output.\n",
                   stderr);
        return ExitUsage;
    }
    EndAtOnceOnCrash();
    try {
        TStandardPipes Pipes = TakeStandardPipes();
        TDeviceLibrary Library;
        try {
            Library = LoadDeviceLibraryAt(argv[1]);
        } catch (const Exception& Problem) {
            const TMessage Hello = EncodeHello(false, Problem.what());
            Pipes.Out.Write(Hello.data(), Hello.size());
            return ExitLibraryCannotServe;
        }
        return ServeDeviceLibrary(Library.Table(), Library.Source(), Pipes.In, Pipes.Out);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "questrovia-device-host: %s\n", Error.what());
        return ExitPipeFailed;
    }
}
