#pragma once

// The recording's rows on their way to an MQTT broker, beside the log: on threads of their own
// with a bounded queue, so that a slow or absent broker never holds up a read or the file. Each
// message of rows carries its place in the recording (MQTT 5 user properties "recording",
// "first-row" and "rows"), so that a subscriber that gets one twice (a broker redelivers after a
// restart) can drop the repeat. Built with libmosquitto where the build finds it; elsewhere
// StartPublisher refuses.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TPublishSettings {
    std::string Url; // mqtt://HOST[:PORT]/TOPIC or mqtts://...
    std::optional<std::string> CaFile;
    std::optional<std::string> AuthFile; // user name on the first line, password on the second
    // How long rows wait for an absent broker before they are dropped, and how often at most a
    // message of rows goes out.
    std::chrono::nanoseconds Buffer{std::chrono::seconds(60)};
    std::chrono::nanoseconds Interval{std::chrono::seconds(1)};
};

// What the retained status message tells besides "online".
struct TPublishStatus {
    std::string Device;
    std::string Ranges;
    std::string File;
};

// Rows by their number in the recording, from 1.
struct TRowSpan {
    uint64_t First = 0;
    uint64_t Count = 0;
};

struct TPublishOutcome {
    uint64_t Published = 0;             // rows the broker acknowledged as taken
    uint64_t Dropped = 0;               // rows that waited longer than the buffer allows
    uint64_t Denied = 0;                // rows the broker acknowledged as refused (an ACL)
    uint64_t Unsent = 0;                // rows not acknowledged by the end
    std::string DeniedReason;           // the broker's reason, when it refused rows
    std::vector<TRowSpan> NotPublished; // the rows of the last three, in order
};

// How many of the rows after row Last were not published: with Last the rows a log holds, the
// rows that are nowhere.
uint64_t NotPublishedAfter(const TPublishOutcome& Outcome, uint64_t Last);

class TPublisher {
  public:
    virtual ~TPublisher() = default;
    // Whole CSV rows in the log's bytes and how many, every row of the recording in its order
    // (the numbering counts them); never waits, never throws.
    virtual void Add(const std::string& Rows, uint64_t Count) noexcept = 0;
    // The retained status message, sent now and after each reconnection.
    virtual void SetStatus(const TPublishStatus& Status) noexcept = 0;
    // Lines about the broker since the last call (connected, lost, rows dropped).
    virtual std::vector<std::string> TakeLines() = 0;
    // Sends what is still queued, waiting at most Limit for the broker's acknowledgements, then
    // leaves the status "offline" and disconnects.
    virtual TPublishOutcome Finish(std::chrono::milliseconds Limit) noexcept = 0;
};

// Whether this build can publish at all.
bool PublishingAvailable();

// Checks the settings (the address, the files) and starts connecting; raises EPublishError with
// what is wrong. Connecting itself goes on in the background and never fails here.
std::unique_ptr<TPublisher> StartPublisher(const TPublishSettings& Settings);
