/*
 * Shared helpers and the MainFormRun fixture for the window's run tests. SetUp moves into a
 * temporary directory, scripts one device, creates the form with a point-decimal locale and clears
 * the recorded calls. A test therefore sees only the device calls its own actions cause. Tests
 * queue scripted reads, start a run, wait with ReadAll until the timer has taken every read, and
 * then check the memo, the labels, the file read back with ReadFile, and the enabled state through
 * ExpectIdle or ExpectRunning. TearDown destroys the form before closing leftover writer error
 * boxes and returning to the old directory.
 */
#pragma once

// A window with one scripted device at index 0, its decimal symbol a point, working in a
// directory of its own (also the current one, for the time-stamped names), and the helpers the
// run tests share.

#include "app/FormFixture.h"
#include "app/RadioGroup.h"
#include "core/CsvFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

namespace RunFixture {

// Three quoted column headings ending in CR LF.
inline const std::string Header = "\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n";

// The arguments come in time-first order, but the record stores both voltages first and the tick
// count last.
inline TScanRecord Scan(double Ticks, double Volts0, double Volts1) {
    return {Volts0, Volts1, Ticks};
}

// Count scans numbered from First: scan k has the time stamp k µs.
inline TScriptedRead Scans(uint32_t First, uint32_t Count) {
    // Example: Scans(2, 3) gives ticks 64, 96 and 128, A/D 0 volts 0.002 to 0.004, and A/D 1 volts
    // -2 to -4.
    TScriptedRead Read;
    for (uint32_t K = First; K < First + Count; ++K)
        Read.Scans.push_back(Scan(32.0 * K, K * 0.001, -1.0 * K));
    return Read;
}

inline QStringList MemoLines(const TMainForm& Form) {
    return Form.LogMemo()->toPlainText().split(QLatin1Char('\n'));
}

// Binary mode keeps CR LF pairs exactly as they were written.
inline std::string ReadFile(const QString& Path) {
    std::ifstream In(QFile::encodeName(Path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// Joins with '\n' and adds no trailing newline, so Lines({"a", "b"}) is "a\nb", the same form as
// the memo text.
inline QString Lines(std::initializer_list<const char*> Texts) {
    QStringList List;
    for (const char* Text : Texts)
        List << QString::fromUtf8(Text);
    return List.join(QLatin1Char('\n'));
}

// US English uses '.' as the decimal symbol.
inline QLocale PointLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Only top-level message boxes named WriterErrorBox are collected. Other boxes are ignored.
inline std::vector<QMessageBox*> WriterErrorBoxes() {
    std::vector<QMessageBox*> Boxes;
    for (QWidget* Top : QApplication::topLevelWidgets())
        if (auto* Box = qobject_cast<QMessageBox*>(Top);
            Box && Box->objectName() == QLatin1String("WriterErrorBox"))
            Boxes.push_back(Box);
    return Boxes;
}

class MainFormRun : public TFormTest {
  protected:
    void SetUp() override {
        // The temporary directory must exist before it becomes the current one, where the
        // time-stamped names are created.
        ASSERT_TRUE(FDir.isValid());
        FOldDir = QDir::currentPath();
        QDir::setCurrent(FDir.path());
        Library.Mask = 1;
        Library.Devices = {{0, VORDAX_PRODUCT_ID, "Scripted"}};
        CreateForm();
        Form->SystemLocale = PointLocale;
        // Stops the test early unless the form chose the single scripted device.
        ASSERT_EQ(Form->DeviceIndex, 0);
        // Drops the calls the form made while it was being created.
        Library.Calls.clear();
    }
    void TearDown() override {
        // The form goes first. Then any writer error boxes still open are deleted, and the old
        // directory comes back last.
        Form.reset();
        for (QMessageBox* Box : WriterErrorBoxes())
            delete Box;
        QDir::setCurrent(FOldDir);
    }

    QString LogTo(const char* Name) {
        const QString Path = FDir.filePath(QLatin1String(Name));
        // Selects a logged run to a path inside the temporary directory and returns that path.
        Form->GivenNameEdit()->setText(Path);
        Form->GivenNameRadio()->setChecked(true);
        return Path;
    }
    // Lets the timer take every scripted read, and the posted displays arrive.
    void ReadAll() {
        // Waits up to 5 s for the scripted read queue to empty, then 40 ms more for the posted
        // display updates.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Library.Reads.empty(); }, 5000));
        QTest::qWait(40);
    }
    QString Memo() const { return Form->LogMemo()->toPlainText(); }
    std::vector<QString> Labels() const {
        return {Form->TimestampLabel()->text(), Form->ADCLabel0()->text(),
                Form->ADCLabel1()->text()};
    }

    // The controls that are locked during a run.
    std::vector<QWidget*> InputControls() const {
        return {Form->AD0RangeRadios(), Form->AD1RangeRadios(),     Form->DeviceGroup(),
                Form->DeviceCombo(),    Form->DeviceDetectButton(), Form->LogGroup(),
                Form->Label1(),         Form->TimestampRadio(),     Form->GivenNameRadio(),
                Form->GivenNameEdit(),  Form->NoLogRadio()};
    }
    void ExpectIdle() {
        EXPECT_TRUE(Form->StartButton()->isEnabled());
        EXPECT_FALSE(Form->StopButton()->isEnabled());
        EXPECT_FALSE(Form->ReadTime()->isActive());
        for (QWidget* Control : InputControls())
            EXPECT_TRUE(Control->isEnabled()) << Control->objectName().toStdString();
        // An idle form holds no log thread.
        EXPECT_EQ(Form->Acquisition().LogThread(), nullptr);
    }
    void ExpectRunning() {
        EXPECT_FALSE(Form->StartButton()->isEnabled());
        EXPECT_TRUE(Form->StopButton()->isEnabled());
        EXPECT_TRUE(Form->ReadTime()->isActive());
        // A running form reads on a precise 15 ms timer, while the panel, the timestamp label and
        // the memo stay enabled.
        EXPECT_EQ(Form->ReadTime()->interval(), 15);
        EXPECT_EQ(Form->ReadTime()->timerType(), Qt::PreciseTimer);
        for (QWidget* Control : InputControls())
            EXPECT_FALSE(Control->isEnabled()) << Control->objectName().toStdString();
        for (QWidget* Control : std::initializer_list<QWidget*>{
                 Form->Panel1(), Form->TimestampLabel(), Form->LogMemo()})
            EXPECT_TRUE(Control->isEnabled()) << Control->objectName().toStdString();
    }

    QTemporaryDir FDir;
    QString FOldDir;
};

} // namespace RunFixture

using namespace RunFixture;
