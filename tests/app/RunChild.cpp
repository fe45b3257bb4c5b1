// The window program as the process tests need it: it starts a logged run on the built-in
// simulated device by itself, says so on standard output, and then behaves as the real program
// does until it is ended from outside (a signal, a lost display). Every device call and the
// number of scans each read delivered go to a call log, written as they happen, so the test can
// tell what the device was asked and what reached the file.
//
//   run_child LOGFILE CALLLOG
//
// With RUN_CHILD_HANG_READ_AFTER=MS in the environment, a read made MS milliseconds or more after
// the acquisition started never returns (it writes "hang" first), as a driver that lost its
// device might.
//
// With RUN_CHILD_QUIT_AFTER=MS, the window's Quit is triggered MS milliseconds after the start,
// as Ctrl+Q would.
//
// When the event loop ends, the message list goes to standard output after the "started" line.
// Exit status: as the real program's, from its event loop and its runs, or Qt's own when it ends
// the process.

#include "app/ErrorReport.h"
#include "app/MainForm.h"
#include "app/SignalWatch.h"
#include "device/SimulatedDevice.h"
#include "platform/WriteSignals.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int GCallLog = -1;
const TVordaxLibrary* GSimulated = nullptr;
std::chrono::steady_clock::time_point GStarted;

void Record(const std::string& Line) {
    const std::string Text = Line + "\n";
    [[maybe_unused]] const ssize_t Written = write(GCallLog, Text.data(), Text.size());
}

uint32_t VORDAX_CALL CloseDevice(uint32_t Index) {
    return GSimulated->VORDAX_CloseDevice(Index);
}
uint32_t VORDAX_CALL GetDevices() {
    return GSimulated->GetDevices();
}
uint32_t VORDAX_CALL QueryDeviceInfo(uint32_t Index, uint32_t* ProductID, uint32_t* NameSize,
                                     char* Name, uint32_t* Extra1, uint32_t* Extra2) {
    return GSimulated->QueryDeviceInfo(Index, ProductID, NameSize, Name, Extra1, Extra2);
}
uint32_t VORDAX_CALL ClearFIFO(uint32_t Index, uint32_t Method) {
    Record("clear");
    return GSimulated->VORDAX_ClearFIFO(Index, Method);
}
uint32_t VORDAX_CALL SetConfig(uint32_t Index, uint8_t* Config, uint32_t* Size) {
    Record("config");
    return GSimulated->ADC_SetConfig(Index, Config, Size);
}
uint32_t VORDAX_CALL RingStart(uint32_t Index, uint32_t Size, uint32_t Packets) {
    Record("start");
    GStarted = std::chrono::steady_clock::now();
    return GSimulated->ADC_BulkContinuousRingStart(Index, Size, Packets);
}
uint32_t VORDAX_CALL ReadData(uint32_t Index, uint8_t* Config, uint32_t* Count, TScanRecord* Scans,
                              double Timeout) {
    if (const char* After = std::getenv("RUN_CHILD_HANG_READ_AFTER");
        After && std::chrono::steady_clock::now() - GStarted >=
                     std::chrono::milliseconds(std::atol(After))) {
        Record("hang");
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    const uint32_t Status = GSimulated->ADC_ReadData(Index, Config, Count, Scans, Timeout);
    if (Status == 0 && *Count > 0)
        Record("read " + std::to_string(*Count));
    return Status;
}
uint32_t VORDAX_CALL BulkEnd(uint32_t Index, uint32_t* IOStatus) {
    const uint32_t Status = GSimulated->ADC_BulkContinuousEnd(Index, IOStatus);
    Record("end " + std::to_string(Status));
    return Status;
}

const TVordaxLibrary Recording = {CloseDevice, GetDevices, QueryDeviceInfo, ClearFIFO,
                                  SetConfig,   RingStart,  ReadData,        BulkEnd};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run_child LOGFILE CALLLOG\n");
        return 2;
    }
    GCallLog = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (GCallLog < 0)
        return 2;
    GSimulated = &SimulatedLibrary();

    IgnoreWriteSignals();
    QApplication Application(argc, argv);
    TErrorReport Report([](const QString& Caption, const QString& Text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Caption), qPrintable(Text));
    });
    TMainForm Form(Recording, Report);
    Form.SystemLocale = [] { return QLocale::c(); };
    const TSignalWatch Signals([&Form](int) { Form.CloseFromOutside(); });
    Form.WatchStopRequests(Signals.Handle());
    Form.show();
    Form.GivenNameEdit()->setText(QString::fromLocal8Bit(argv[1]));
    Form.GivenNameRadio()->setChecked(true);
    Form.StartButton()->click();
    if (const char* After = std::getenv("RUN_CHILD_QUIT_AFTER"))
        QTimer::singleShot(std::atoi(After), &Form, [&Form] {
            Form.findChild<QAction*>(QStringLiteral("QuitAction"))->trigger();
        });
    std::printf("started\n");
    std::fflush(stdout);
    const int Loop = Application.exec();
    const int Status = Loop != 0 ? Loop : static_cast<int>(Form.ExitStatus());
    std::printf("%s\n", Form.LogMemo()->toPlainText().toUtf8().constData());
    return Status;
}
