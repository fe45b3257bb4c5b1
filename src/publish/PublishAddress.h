#pragma once

// The broker's address as --publish gives it: mqtt://HOST[:PORT]/TOPIC, or mqtts:// for TLS;
// HOST may be an IPv6 address in brackets ([::1]).

#include <cstdint>
#include <optional>
#include <string>

struct TPublishAddress {
    bool Tls = false;
    std::string Host;
    int Port = 1883;
    std::string Topic; // without a trailing "/"
};

// Nothing for an address that is not one, and then what is wrong in Problem.
std::optional<TPublishAddress> ParsePublishAddress(const std::string& Url, std::string& Problem);
