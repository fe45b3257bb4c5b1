// A device host that breaks the protocol on purpose, to show the hosted library refuses what it
// sends. Started as the real host is, its one argument (where the library's path would be) says
// how it lies; every reply is the true answer of a library that does nothing, except for that:
//   oversized-scans   ADC_ReadData's reply carries one scan record more than the capacity
//   oversized-name    QueryDeviceInfo's reply carries one name byte more than the buffer
//   short-reply       every reply one byte shorter than its fields
//   wrong-kind        every reply of the kind of another function
//   silent            says hello, then reads requests and never answers

#include "devicehost/HostProtocol.h"
#include "platform/StandardPipes.h"

#include <cstring>
#include <string>

using namespace DeviceHost;

int main(int argc, char** argv) {
    if (argc != 2)
        return ExitUsage;
    const std::string Lie = argv[1];
    TStandardPipes Pipes = TakeStandardPipes();
    const TMessage Hello = EncodeHello(true, "bad host: " + Lie);
    Pipes.Out.Write(Hello.data(), Hello.size());
    for (;;) {
        uint8_t Head[HeadBytes];
        if (Pipes.In.Read(Head, HeadBytes) < HeadBytes)
            return ExitEnded;
        const THead Read = ReadHead(Head);
        std::vector<uint8_t> Body(Read.BodyBytes);
        if (Pipes.In.Read(Body.data(), Body.size()) < Body.size())
            return ExitEnded;
        if (Lie == "silent")
            continue;
        TCall Call = DecodeRequest(Read.Kind, Body);
        if (Lie == "oversized-scans" && Call.Function == TFunction::ReadData) {
            Call.Scans.push_back(TScanRecord{1, 2, 3});
            Call.ScanCount = uint32_t(Call.Scans.size());
        }
        if (Lie == "oversized-name" && Call.Function == TFunction::QueryDeviceInfo) {
            Call.Name.push_back('x');
            Call.NameSize = uint32_t(Call.Name.size());
        }
        TMessage Reply = EncodeReply(Call);
        if (Lie == "short-reply") {
            Reply.pop_back();
            const uint32_t Bytes = uint32_t(Reply.size() - HeadBytes);
            std::memcpy(Reply.data() + 4, &Bytes, 4);
        }
        if (Lie == "wrong-kind") {
            const uint32_t Kind = ReplyOffset + (Read.Kind == 1 ? 2 : 1);
            std::memcpy(Reply.data(), &Kind, 4);
        }
        Pipes.Out.Write(Reply.data(), Reply.size());
    }
}
