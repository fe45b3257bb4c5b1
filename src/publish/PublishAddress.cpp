#include "PublishAddress.h"

std::optional<TPublishAddress> ParsePublishAddress(const std::string& Url, std::string& Problem) {
    TPublishAddress Address;
    std::string Rest;
    if (Url.starts_with("mqtt://")) {
        Rest = Url.substr(7);
    } else if (Url.starts_with("mqtts://")) {
        Address.Tls = true;
        Address.Port = 8883;
        Rest = Url.substr(8);
    } else {
        Problem = "use mqtt://HOST[:PORT]/TOPIC or mqtts://HOST[:PORT]/TOPIC";
        return std::nullopt;
    }
    const size_t Slash = Rest.find('/');
    std::string HostPort = Rest.substr(0, Slash);
    Address.Topic = Slash == std::string::npos ? std::string() : Rest.substr(Slash + 1);
    while (Address.Topic.ends_with("/"))
        Address.Topic.pop_back();
    if (Address.Topic.empty()) {
        Problem = "no topic: use mqtt://HOST[:PORT]/TOPIC";
        return std::nullopt;
    }
    if (Address.Topic.find_first_of("+#") != std::string::npos) {
        Problem = "the topic is one to publish to: no wildcards (+ or #)";
        return std::nullopt;
    }
    std::string Port;
    if (HostPort.starts_with("[")) {
        const size_t Close = HostPort.find(']');
        if (Close == std::string::npos) {
            Problem = "no ] after the IPv6 address";
            return std::nullopt;
        }
        Address.Host = HostPort.substr(1, Close - 1);
        if (Close + 1 < HostPort.size()) {
            if (HostPort[Close + 1] != ':') {
                Problem = "expected :PORT after the IPv6 address";
                return std::nullopt;
            }
            Port = HostPort.substr(Close + 2);
        }
    } else {
        const size_t Colon = HostPort.find(':');
        Address.Host = HostPort.substr(0, Colon);
        if (Colon != std::string::npos)
            Port = HostPort.substr(Colon + 1);
    }
    if (Address.Host.empty()) {
        Problem = "no host";
        return std::nullopt;
    }
    if (!Port.empty() || HostPort.ends_with(":")) {
        int Value = 0;
        for (const char C : Port) {
            if (C < '0' || C > '9' || Value > 65535) {
                Value = 0;
                break;
            }
            Value = Value * 10 + (C - '0');
        }
        if (Value < 1 || Value > 65535) {
            Problem = "bad port '" + Port + "': use 1 to 65535";
            return std::nullopt;
        }
        Address.Port = Value;
    }
    return Address;
}
