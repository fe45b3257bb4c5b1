#include "PublishAddress.h"

#include <cstdio>

namespace {

// Where Text stops being UTF-8 as MQTT takes it (no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no NUL), or npos when it is all UTF-8.
size_t FirstNonUtf8(const std::string& Text) {
    for (size_t I = 0; I < Text.size();) {
        const auto Byte = static_cast<unsigned char>(Text[I]);
        size_t Length;
        uint32_t Code;
        if (Byte == 0)
            return I;
        if (Byte < 0x80) {
            ++I;
            continue;
        }
        if (Byte >= 0xC2 && Byte <= 0xDF) {
            Length = 2;
            Code = Byte & 0x1F;
        } else if (Byte >= 0xE0 && Byte <= 0xEF) {
            Length = 3;
            Code = Byte & 0x0F;
        } else if (Byte >= 0xF0 && Byte <= 0xF4) {
            Length = 4;
            Code = Byte & 0x07;
        } else {
            return I;
        }
        if (I + Length > Text.size())
            return I;
        for (size_t K = 1; K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Text[I + K]);
            if ((Next & 0xC0) != 0x80)
                return I;
            Code = Code << 6 | (Next & 0x3F);
        }
        const uint32_t Least = Length == 2 ? 0x80 : Length == 3 ? 0x800 : 0x10000;
        if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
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
