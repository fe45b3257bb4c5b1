/*
 * Stores each error the log worker hands to its sink, under a mutex, and fulfils Reported at the
 * first error only, since a promise can be set just once; tests wait on its future.
 */
#pragma once

#include "core/LogThread.h"

#include <future>
#include <mutex>
#include <vector>

// Records what the worker reports.
struct TSinkLog {
    std::mutex Mutex;
    std::vector<TErrorInfo> Errors;
    std::promise<void> Reported;

    TLogErrorSink Sink() {
        return [this](const TErrorInfo& Error) {
            std::lock_guard Lock(Mutex);
            Errors.push_back(Error);
            if (Errors.size() == 1)
                Reported.set_value();
        };
    }
    size_t Count() {
        std::lock_guard Lock(Mutex);
        return Errors.size();
    }
};
