#include "core/Exceptions.h"

#include <new>
#include <system_error>

TErrorInfo DescribeCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& E) {
            return {E.ClassName(), E.Message(), E.SystemError()};
        } catch (const std::bad_alloc&) {
            return {"EOutOfMemory", "Out of memory"};
        } catch (const std::system_error& E) {
            // Thread and lock failures of the standard library carry an errno as well.
            const bool Posix = E.code().category() == std::generic_category() ||
                               E.code().category() == std::system_category();
            return {"Exception", E.what(), Posix ? E.code().value() : 0};
        } catch (const std::exception& E) {
            return {"Exception", E.what()};
        } catch (...) {
            return {"Exception", "Unknown error"};
        }
    } catch (...) {
        // Copying the texts can itself run out of memory; the class name alone still says what
        // happened and needs no allocation beyond the small-string buffer.
        return {};
    }
}
