// A build without libmosquitto (the Windows one, so far): --publish is refused with that reason.

#include "publish/PublishErrors.h"
#include "publish/Publisher.h"

bool PublishingAvailable() {
    return false;
}

std::unique_ptr<TPublisher> StartPublisher(const TPublishSettings&) {
    throw EPublishError("--publish is not available in this build");
}
