// What a loaded library's handle does alike on both systems: it is closed once, by whoever owns
// it last. Opening, looking up and closing are each side's own (posix/, win32/).

#include "platform/DynamicLibrary.h"

#include <utility>

TDynamicLibrary::~TDynamicLibrary() {
    Close();
}

TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, nullptr)), FError(std::move(Other.FError)),
      FNotFound(Other.FNotFound) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& Other) noexcept {
    if (this != &Other) {
        Close();
        FHandle = std::exchange(Other.FHandle, nullptr);
        FError = std::move(Other.FError);
        FNotFound = Other.FNotFound;
    }
    return *this;
}
