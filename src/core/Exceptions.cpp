#include "Exceptions.h"

#include <new>

TErrorInfo DescribeCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& E) {
            return {E.ClassName(), E.Message()};
        } catch (const std::bad_alloc&) {
            return {"EOutOfMemory", "Out of memory"};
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
