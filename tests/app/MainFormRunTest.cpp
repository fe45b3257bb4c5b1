// Whole runs through the window: Start, the ticks, the display and Stop, against the scripted
// device library, and one real-time run on the built-in simulated device.

#include "app/RunFixture.h"
#include "core/LogThread.h"
#include "decimalseparator/DecimalSeparator.h"
#include "device/SimulatedDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The scripted library's ticks become microseconds by dividing by 32, so scans at 64, 96, 128, 160
// and 192 ticks are logged as rows 2 to 6; the empty second read adds no row and no queued text.
TEST_F(MainFormRun, LoggedRunEndToEnd) {
    const QString Path = LogTo("run.csv");
    // Range index 5 and index -1 reach the library as the config bytes 5 and 0xFF checked below,
    // so -1 travels as all bits of one byte.
    Form->AD0RangeRadios()->SetItemIndex(5);
    Form->AD1RangeRadios()->SetItemIndex(-1);
    Library.Reads = {{0, {Scan(64, 1.25, -0.5), Scan(96, 1.5, -0.25)}},
                     {0, {}},
                     {0, {Scan(128, 0.0005, 10), Scan(160, -0.0006, 2.0 / 3), Scan(192, 0, 0)}}};

    Form->StartButton()->click();
    // The memo already says Started before any tick, so the start calls run inside the click.
    EXPECT_EQ(Memo(), Lines({"Starting…", "Started."}));
    ExpectRunning();
    ReadAll();
    // The labels show only the last scan (192 ticks, 0 V on both inputs), with three decimals,
    // while the file keeps every scan.
    EXPECT_EQ(Labels(), (std::vector<QString>{QString::fromUtf8("Timestamp: 6µs"), "ADC 0: 0.000V",
                                              "ADC 1: 0.000V"}));
    StopRun();

    EXPECT_EQ(Memo(), Lines({"Starting…", "Started.", "Stopping…", "Stopped.", "Logged to 6µs."}));
    ExpectIdle();
    // Values are written with up to 15 significant digits, so 2/3 becomes 0.666666666666667, and
    // each row ends in CR LF.
    EXPECT_EQ(ReadFile(Path), Header + "2,1.25,-0.5\r\n"
                                       "3,1.5,-0.25\r\n"
                                       "4,0.0005,10\r\n"
                                       "5,-0.0006,0.666666666666667\r\n"
                                       "6,0,0\r\n");
    // The header and one text per tick that brought scans.
    EXPECT_EQ(Form->Acquisition().QueuedTexts(), 3u);

    // What the library received, in order: the run's three calls, reads until the Stop, the end.
    const std::vector<std::string> Names = Library.CallNames();
    // Three start calls and the end call make four, so at least seven means that at least three
    // reads happened: one for each scripted read.
    ASSERT_GE(Names.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 3),
              (std::vector<std::string>{"VORDAX_ClearFIFO", "ADC_SetConfig",
                                        "ADC_BulkContinuousRingStart"}));
    EXPECT_EQ(Names.back(), "ADC_BulkContinuousEnd");
    // Every call that is not one of the three start calls or the end call must be a read, so
    // nothing else reaches the library while the run is going.
    EXPECT_EQ(std::count(Names.begin(), Names.end(), "ADC_ReadData"), Names.size() - 4);
    EXPECT_EQ(Library.Calls[0].Args, (std::vector<uint64_t>{0, 0}));
    EXPECT_EQ(Library.Calls[1].Args, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(Library.Calls[1].Config, (std::vector<uint8_t>{5, 0xFF}));
    // These are the exact values given to the ring start for device 0; a change to the ring's size
    // or flags shows up here.
    EXPECT_EQ(Library.Calls[2].Args, (std::vector<uint64_t>{0, 0x4000000, 2048}));
    for (const TScriptedCall& Read : Library.CallsTo("ADC_ReadData")) {
        // Each read asks device 0 for at most 42 scans, carries the same two config bytes as
        // ADC_SetConfig, and waits 0.1.
        EXPECT_EQ(Read.Args, (std::vector<uint64_t>{0, 42}));
        EXPECT_EQ(Read.Config, (std::vector<uint8_t>{5, 0xFF}));
        EXPECT_EQ(Read.Timeout, 0.1);
    }
    // The end call names device 0 again, with a zero second argument.
    EXPECT_EQ(Library.Calls.back().Args, (std::vector<uint64_t>{0, 0}));
}

// With no device chosen, index -1 is passed on as 0xFFFFFFFF to each call made; the SetConfig
// status of 1 stops the start, so the loop covers every call up to that failure.
TEST_F(MainFormRun, NoDeviceSelectedReachesTheLibraryAsAllBitsSet) {
    Form->DeviceIndex = -1;
    Form->NoLogRadio()->setChecked(true);
    Library.SetConfigStatus = 1;
    Form->StartButton()->click();
    for (const TScriptedCall& Call : Library.Calls)
        EXPECT_EQ(Call.Args.at(0), 0xFFFFFFFFu) << Call.Function;
    EXPECT_EQ(Memo(), Lines({"Starting…", "Error 1 from ADC_SetConfig."}));
}

TEST_F(MainFormRun, NoLogKeepsNoFileAndStillReportsTheLastTimestamp) {
    // Both ways of not logging, the no-log choice and a given name left empty, are run in turn and
    // must behave alike.
    for (const bool EmptyName : {false, true}) {
        if (EmptyName) {
            Form->GivenNameEdit()->clear();
            Form->GivenNameRadio()->setChecked(true);
        } else {
            Form->NoLogRadio()->setChecked(true);
        }
        Library.Reads = {{0, {Scan(32000, 1, 2), Scan(64000, 3, 4)}}};
        // The memo is cleared each time so the second pass is checked only against its own lines.
        Form->LogMemo()->clear();
        Form->StartButton()->click();
        ReadAll();
        StopRun();
        // Scan at 64000 ticks gives 64000 / 32 = 2000µs as the last time stamp, even though no
        // file was written.
        EXPECT_EQ(Memo(),
                  Lines({"Starting…", "Started.", "Stopping…", "Stopped.", "Logged to 2000µs."}));
        EXPECT_TRUE(QDir(FDir.path()).isEmpty()) << EmptyName;
        // Without a log nothing is queued, not even the header.
        EXPECT_EQ(Form->Acquisition().QueuedTexts(), 0u);
    }
}

struct TStartFailureCase {
    const char* Name;
    uint32_t SetConfigStatus, RingStartStatus;
    const char* Line;
};

class MainFormRunStartFailure : public MainFormRun,
                                public testing::WithParamInterface<TStartFailureCase> {};

// The file is created before the device calls, so a failing start leaves exactly the header in it
// and makes no read or end call.
TEST_P(MainFormRunStartFailure, ReportsTheErrorKeepsTheHeaderOnlyAndStaysIdle) {
    const QString Path = LogTo("failed.csv");
    Library.SetConfigStatus = GetParam().SetConfigStatus;
    Library.RingStartStatus = GetParam().RingStartStatus;
    Form->StartButton()->click();
    // The status is printed as an unsigned number, so 0xFFFFFFFF shows as 4294967295.
    EXPECT_EQ(Memo(), Lines({"Starting…", GetParam().Line}));
    ExpectIdle();
    EXPECT_EQ(ReadFile(Path), Header);
    EXPECT_TRUE(Library.CallsTo("ADC_ReadData").empty());
    EXPECT_TRUE(Library.CallsTo("ADC_BulkContinuousEnd").empty());

    // A later start works, with a writer of its own.
    Library.SetConfigStatus = Library.RingStartStatus = 0;
    Library.Reads = {{0, {Scan(64, 1, 2)}}};
    Form->StartButton()->click();
    ExpectRunning();
    ReadAll();
    StopRun();
    // The second run writes to the same path and its file holds one header and one row, so the
    // failed run's header-only file is replaced rather than appended to.
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, MainFormRunStartFailure,
                         testing::Values(TStartFailureCase{"SetConfig", 0xFFFFFFFFu, 0,
                                                           "Error 4294967295 from ADC_SetConfig."},
                                         TStartFailureCase{"RingStart", 0, 7,
                                                           "Error 7 from ADC_FullStartRing."}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The missing directory makes the file impossible to create; the error goes to the report box, not
// to the memo, and no library call is made at all.
TEST_F(MainFormRun, FileThatCannotBeCreatedIsReportedBeforeAnyDeviceCall) {
    const QString Path = LogTo("missing/run.csv");
    Form->StartButton()->click();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Text, QStringLiteral("Cannot create file ") + Path + QLatin1Char('.'));
    EXPECT_EQ(Memo(), Lines({"Starting…"}));
    EXPECT_TRUE(Library.Calls.empty());
    ExpectIdle();
}

// The given name is the log another run is writing (a recorder, another window): replacing it
// would cut that run's rows off under its writer, so Start refuses and says why.
TEST_F(MainFormRun, ALogAnotherRunIsWritingIsNotReplaced) {
    const QString Path = LogTo("busy.csv");
    TLogThread Other(QFile::encodeName(Path).toStdString());
    Other.Add(Header + "1,2,3\r\n");
    // Waiting until the other writer has written its text makes sure it holds the file open before
    // Start is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Other.TextsWritten() == 1; }, 5000));
    Form->StartButton()->click();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Text,
              QStringLiteral("Cannot create file ") + Path + ": another run is writing it.");
    EXPECT_EQ(Memo(), Lines({"Starting…"}));
    EXPECT_TRUE(Library.Calls.empty());
    ExpectIdle();
    // The other run's row is still there, so the refused Start did not truncate the file.
    EXPECT_EQ(ReadFile(Path), Header + "1,2,3\r\n");
}

struct TStopCase {
    const char* Name;
    uint32_t EndStatus;
    // Left empty, the scripted end call does not set the I/O status at all; a zero set on purpose
    // must read the same.
    std::optional<uint32_t> EndIOStatus;
    const char* Line;
};

class MainFormRunStop : public MainFormRun, public testing::WithParamInterface<TStopCase> {};

// With no log and no scans, the closing line reports 0µs; each case must add exactly one line
// between Stopping and that line.
TEST_P(MainFormRunStop, AppendsExactlyOneEndLineAndGoesIdle) {
    Form->NoLogRadio()->setChecked(true);
    Library.EndStatus = GetParam().EndStatus;
    Library.EndIOStatus = GetParam().EndIOStatus;
    Form->StartButton()->click();
    StopRun();
    EXPECT_EQ(Memo(),
              Lines({"Starting…", "Started.", "Stopping…", GetParam().Line, "Logged to 0µs."}));
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormRunStop,
    testing::Values(TStopCase{"Untouched", 0, std::nullopt, "Stopped."},
                    TStopCase{"ZeroIOStatus", 0, 0, "Stopped."},
                    TStopCase{"EndError", 3, 8, "Error 3 from ADC_BulkContinuousEnd."},
                    TStopCase{"IOError", 0, 8, "I/O error 8 occurred."},
                    TStopCase{"EndAllBits", 0xFFFFFFFFu, 0,
                              "Error 4294967295 from ADC_BulkContinuousEnd."},
                    TStopCase{"IOAllBits", 0, 0xFFFFFFFFu, "I/O error 4294967295 occurred."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MainFormRun, LabelsComeFromThePostedMessageAfterTheTick) {
    Form->NoLogRadio()->setChecked(true);
    Form->StartButton()->click();
    // With the timer stopped, ticks happen only when the test calls ReadTimeTimer, so nothing
    // races with the checks.
    Form->ReadTime()->stop(); // the test ticks by hand
    const std::vector<QString> Empty = {"", "", ""};
    EXPECT_EQ(Labels(), Empty);

    // An empty read still posts a reading, so the labels go from blank to a zero time stamp.
    Library.Reads = {{0, {}}};
    Form->ReadTimeTimer();
    EXPECT_EQ(Labels(), Empty); // not inside the tick
    // Delivering only WM_SHOWREADINGS events to the window is what moves the reading into the
    // labels.
    QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    EXPECT_EQ(Labels(), (std::vector<QString>{QString::fromUtf8("Timestamp: 0µs"), "ADC 0: 0.000V",
                                              "ADC 1: 0.000V"}));

    // 48000000 ticks / 32 = 1500000µs; -0.0004 rounds to 0.000 with no minus sign and -0.0006
    // rounds to -0.001.
    Library.Reads = {{0, {Scan(48000000, -0.0004, -0.0006)}}};
    Form->ReadTimeTimer();
    QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    EXPECT_EQ(Labels(), (std::vector<QString>{QString::fromUtf8("Timestamp: 1500000µs"),
                                              "ADC 0: 0.000V", "ADC 1: -0.001V"}));

    Library.Reads = {{0, {Scan(64, 1.5, -0.25)}}};
    // The locale is asked again on each tick, so a change mid-run turns the label's decimal point
    // into a comma at once.
    Form->SystemLocale = [] { return QLocale(QLocale::German, QLocale::Germany); };
    Form->ReadTimeTimer();
    QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    EXPECT_EQ(Labels(), (std::vector<QString>{QString::fromUtf8("Timestamp: 2µs"), "ADC 0: 1,500V",
                                              "ADC 1: -0,250V"}));
    StopRun();
    // The labels keep the last reading through the Stop and the next Start.
    Form->StartButton()->click();
    // A new Start does not clear the last reading: the posted event still shows 2µs before any new
    // scan is read.
    QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    EXPECT_EQ(Labels()[0], QString::fromUtf8("Timestamp: 2µs"));
    StopRun();
}

TEST_F(MainFormRun, CommaDecimalSymbolReachesTheFileAndTheLabels) {
    Form->SystemLocale = [] { return QLocale(QLocale::German, QLocale::Germany); };
    const QString Path = LogTo("comma.csv");
    Library.Reads = {{0, {Scan(64, 1.25, -0.5)}}};
    Form->StartButton()->click();
    ReadAll();
    StopRun();
    // With a comma as decimal symbol, fields are separated by semicolons so the values stay
    // readable.
    EXPECT_EQ(ReadFile(Path), CsvHeader(',') + "2;1,25;-0,5\r\n");
    EXPECT_EQ(Labels()[1], "ADC 0: 1,250V");
}

TEST_F(MainFormRun, FailedReadsPostNothingKeepTheReadingAndAreReportedAtStop) {
    const QString Path = LogTo("failing.csv");
    Form->StartButton()->click();
    Form->ReadTime()->stop();
    // A read with a non-zero status is discarded whole, even the scan it carries, so neither the
    // file nor the last reading gets the 96-tick scan.
    Library.Reads = {{0, {Scan(64, 1, 2)}}, {5, {Scan(96, 3, 4)}}, {9, {}}};
    Form->ReadTimeTimer();
    QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    // The label is overwritten by hand to prove that the two failing ticks post nothing that would
    // repaint it.
    Form->TimestampLabel()->setText("unchanged");
    for (int I = 0; I < 2; ++I) {
        Form->ReadTimeTimer();
        QCoreApplication::sendPostedEvents(Form.get(), TMainForm::WM_SHOWREADINGS);
    }
    EXPECT_EQ(Form->TimestampLabel()->text(), "unchanged");
    EXPECT_EQ(Form->Acquisition().LastReading().Timestamp, 2u);
    EXPECT_EQ(Form->Acquisition().LastReading().Volts0, 1);
    StopRun();
    // Failures are counted over the run and reported after Stopped, naming the last status, 9.
    EXPECT_EQ(Memo(), Lines({"Starting…", "Started.", "Stopping…", "Stopped.",
                             "2 reads failed, the last with error 9.", "Logged to 2µs."}));
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n");

    // One failure reads as one; a run without failures adds no line.
    Form->LogMemo()->clear();
    Form->StartButton()->click();
    // The largest status is shown unsigned, and a single failure gets the singular wording.
    Library.Reads = {{4294967295u, {}}};
    Form->ReadTimeTimer();
    StopRun();
    Form->StartButton()->click();
    StopRun();
    // The Logged line keeps the last reading from earlier runs, so 2µs is reported again by runs
    // that read no scans.
    EXPECT_EQ(Memo(), Lines({"Starting…", "Started.", "Stopping…", "Stopped.",
                             "1 read failed, with error 4294967295.", "Logged to 2µs.", "Starting…",
                             "Started.", "Stopping…", "Stopped.", "Logged to 2µs."}));
}

TEST_F(MainFormRun, ClosingTheWindowDuringARunStopsItAndCompletesTheLog) {
    const QString Path = LogTo("closed.csv");
    Library.Reads = {{0, {Scan(64, 1, 2), Scan(96, 3, 4)}}};
    Form->StartButton()->click();
    ReadAll();
    // close returns true here because the log can be finished at once; the run is stopped, the end
    // call made and the timer halted first.
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Memo(), Lines({"Starting…", "Started.", "Stopping…", "Stopped.", "Logged to 3µs."}));
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n3,3,4\r\n");
    EXPECT_FALSE(Form->ReadTime()->isActive());
}

// Logoff or shutdown: the system ends the program soon after it has been told, so the log is
// complete and closed by the time the request returns.
TEST_F(MainFormRun, TheEndOfTheSessionStopsTheRunAndClosesTheLogAtOnce) {
    const QString Path = LogTo("session.csv");
    Library.Reads = {{0, {Scan(64, 1, 2), Scan(96, 3, 4)}}};
    Form->StartButton()->click();
    ReadAll();
    Form->EndSession();
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n3,3,4\r\n");
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    // The log is already closed when EndSession returns, not merely being closed in the
    // background.
    EXPECT_FALSE(Form->Acquisition().LogClosing());
    ExpectIdle();
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainFormRun, DestroyingTheWindowDuringARunEndsItAndCompletesTheLog) {
    const QString Path = LogTo("destroyed.csv");
    Library.Reads = {{0, {Scan(64, 1, 2)}}};
    Form->StartButton()->click();
    ReadAll();
    // Destroying the window while running must still make the end call and write every queued row.
    Form.reset();
    EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    EXPECT_EQ(ReadFile(Path), Header + "2,1,2\r\n");
}

TEST_F(MainFormRun, WriterErrorShowsAnOwnerlessNonModalBoxAndTheRunGoesOn) {
    // Writing to /dev/full fails with no space left, which makes the writer fail without a full
    // disk.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make a write fail";
    Form->GivenNameEdit()->setText("/dev/full");
    Form->GivenNameRadio()->setChecked(true);
    Form->StartButton()->click();
    ExpectRunning();
    ASSERT_TRUE(QTest::qWaitFor([] { return !WriterErrorBoxes().empty(); }, 5000));
    const std::vector<QMessageBox*> Boxes = WriterErrorBoxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0]->windowTitle(), "EWriteError");
    EXPECT_EQ(Boxes[0]->text(), "Stream write error");
    // Which file, and why: the box may outlive the window's message list.
    EXPECT_EQ(Boxes[0]->informativeText(), "No space left on device (/dev/full).");
    EXPECT_EQ(Boxes[0]->icon(), QMessageBox::Warning);
    // No parent and no modality let the box stay up on its own without blocking the window or the
    // Stop.
    EXPECT_EQ(Boxes[0]->parentWidget(), nullptr);
    EXPECT_EQ(Boxes[0]->windowModality(), Qt::NonModal);
    EXPECT_TRUE(Boxes[0]->isVisible());
    // The window stays usable, and Stop does not wait for the box.
    StopRun();
    ExpectIdle();
    EXPECT_TRUE(Reports.empty());
}

TEST(DecimalSeparator, IsOneWindows1252ByteOrAPoint) {
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    // The C locale uses a point, like the US one.
    EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
    // U+066B, the Arabic decimal separator, has no byte in the code page.
    const QLocale Arabic(QLocale::Arabic, QLocale::Egypt);
    ASSERT_EQ(Arabic.decimalPoint(), QString(QChar(0x066B)));
    // A separator with no single byte in the code page falls back to a point.
    EXPECT_EQ(DecimalSeparatorOf(Arabic), '.');
}

// About three seconds of a real run on the built-in simulated device, timer and writer thread
// included: every scan the device produced is in the file, once and in order.
TEST(MainFormRealTime, ThreeSecondLoggedRunOnTheSimulatorLosesNothing) {
    TTestSettings Settings;
    // Any error box in this run fails the test instead of waiting for a click.
    TErrorReport Report([](const QString& Caption, const QString& Text) {
        ADD_FAILURE() << Caption.toStdString() << ": " << Text.toStdString();
    });
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath("simulated.csv");
    TMainForm Form(SimulatedLibrary(), Report);
    Form.SystemLocale = PointLocale;
    Form.show();
    // The simulated library offers one device, chosen at index 0 on opening.
    ASSERT_EQ(Form.DeviceIndex, 0);
    Form.GivenNameEdit()->setText(Path);
    Form.GivenNameRadio()->setChecked(true);
    QElapsedTimer Clock;
    Clock.start();
    Form.StartButton()->click();
    QTest::qWait(3000);
    Form.StopButton()->click();
    // The time is taken after the Stop, so it bounds every scan the run could have read.
    const qint64 Elapsed = Clock.elapsed();
    ASSERT_TRUE(Form.LogMemo()->toPlainText().endsWith(
        QStringLiteral("Stopped.\nLogged to ") +
        QString::number(Form.Acquisition().LastReading().Timestamp) + QString::fromUtf8("µs.")))
        << Form.LogMemo()->toPlainText().toStdString();

    const std::string Bytes = ReadFile(Path);
    // The file must begin with the header exactly; rows are then compared byte for byte.
    ASSERT_EQ(Bytes.compare(0, Header.size(), Header), 0);
    size_t At = Header.size();
    uint64_t Rows = 0;
    std::string Row;
    while (At < Bytes.size()) {
        // The simulator gives each scan from its index alone, so the n-th row must equal scan n: a
        // missing, doubled or reordered scan breaks the comparison.
        const TScanRecord Expected = TSimulatedDevice::ScanAt(Rows, 1, 1);
        Row.clear();
        AppendCsvRow(Row, TicksToMicroseconds(Expected.Ticks), Expected.Volts0, Expected.Volts1,
                     '.');
        ASSERT_EQ(Bytes.compare(At, Row.size(), Row), 0) << "row " << Rows;
        At += Row.size();
        ++Rows;
    }
    // 1,000 scans a second, so never more rows than milliseconds; the scans accrued between the
    // last read and the Stop are not read. A loaded machine delays ticks, but each read can take
    // 42 scans, far more than a tick's worth: most of the three seconds must be there.
    EXPECT_LE(Rows, static_cast<uint64_t>(Elapsed) + 1);
    EXPECT_GE(Rows, 1500u);
    // The simulator's scans are 1000µs apart starting at 0, so the last of Rows scans is at (Rows
    // - 1) * 1000; with 1500 rows that is 1499000µs.
    EXPECT_EQ(Form.Acquisition().LastReading().Timestamp, (Rows - 1) * 1000);
}

} // namespace
