#include "publish/PublishAddress.h"

#include "core/Utf8.h"

#include <cstdio>

namespace {

// Where Text stops being UTF-8 as MQTT takes it (no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no NUL), or npos when it is all UTF-8.
size_t FirstNonUtf8(const std::string& Text) {
    for (size_t I = 0; I < Text.size();) {
        uint32_t Code = 0;
        const size_t Length = Utf8SequenceAt(Text, I, Code);
        if (Length == 0 || Code == 0)
            return I;
        I += Length;
    }
    return std::string::npos;
}

} // namespace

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
    // A broker drops a client whose topic is not UTF-8 (a configuration saved in another
    // encoding): said now, not as a broker that never takes a row.
    if (const size_t Bad = FirstNonUtf8(Address.Topic); Bad != std::string::npos) {
        char Byte[8];
        std::snprintf(Byte, sizeof Byte, "0x%02X", static_cast<unsigned char>(Address.Topic[Bad]));
        Problem = std::string("the topic is not UTF-8 (byte ") + Byte + " after '" +
                  Address.Topic.substr(0, Bad) + "'): write it in UTF-8";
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
