#include "publish/Publisher.h"

#include <algorithm>

uint64_t NotPublishedAfter(const TPublishOutcome& Outcome, uint64_t Last) {
    uint64_t Count = 0;
    for (const TRowSpan& Span : Outcome.NotPublished) {
        const uint64_t First = std::max(Span.First, Last + 1);
        const uint64_t End = Span.First + Span.Count;
        if (End > First)
            Count += End - First;
    }
    return Count;
}
