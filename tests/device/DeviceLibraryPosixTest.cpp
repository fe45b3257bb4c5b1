// The recorder's --library on a Linux system's own libraries: a bare name is a file in the
// current folder, and a library is named as given, not as the loader knows it.

#include "core/Exceptions.h"
#include "device/DeviceLibrary.h"

#include <gtest/gtest.h>

TEST(DeviceLibraryPosix, ALibraryAskedForByPathIsThatFileOnly) {
    struct TCase {
        std::string Path, Start, End;
    } Cases[] = {
        {"libc.so.6", "The device library libc.so.6 cannot be loaded (./libc.so.6: ", ")."},
        {"/usr/lib/x86_64-linux-gnu/libm.so.6",
         "The device library /usr/lib/x86_64-linux-gnu/libm.so.6 lacks the functions "
         "VORDAX_CloseDevice, GetDevices, ",
         " and ADC_BulkContinuousEnd."},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        try {
            LoadDeviceLibraryAt(Case.Path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& Error) {
            EXPECT_TRUE(Error.Message().starts_with(Case.Start)) << Error.Message();
            EXPECT_TRUE(Error.Message().ends_with(Case.End)) << Error.Message();
        }
    }
}
