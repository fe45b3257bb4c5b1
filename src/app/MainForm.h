#pragma once

// The program's one window: every control, the selected device and the event handlers. The
// window's own handlers live in MainForm.cpp (creation, range storage, file-name edit) and
// MainFormDevices.cpp (discovery and selection); starting, stopping and the periodic read go in
// files of their own beside these.

#include "ErrorReport.h"
#include "VordaxApi.h"

#include <QWidget>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TRadioGroup;

class TMainForm : public QWidget {
    Q_OBJECT

  public:
    // Builds every control, then runs FormCreate. Library and Report must outlive the window.
    TMainForm(const TVordaxLibrary& Library, TErrorReport& Report, QWidget* Parent = nullptr);

    // The controls, each also findable by its name as the Qt object name. The window owns them.
    QGroupBox* DeviceGroup;
    QComboBox* DeviceCombo;
    QPushButton* DeviceDetectButton;
    QGroupBox* LogGroup;
    QRadioButton* TimestampRadio;
    QLabel* Label1;
    QRadioButton* GivenNameRadio;
    QLineEdit* GivenNameEdit;
    QRadioButton* NoLogRadio;
    TRadioGroup* AD0RangeRadios;
    TRadioGroup* AD1RangeRadios;
    QWidget* Panel1;
    QPushButton* StartButton;
    QPushButton* StopButton;
    QLabel* TimestampLabel;
    QLabel* ADCLabel0;
    QLabel* ADCLabel1;
    QPlainTextEdit* LogMemo;
    QTimer* ReadTime;

    // The device of the selected entry of DeviceCombo, -1 when none; it reaches the library
    // unchanged (as 0xFFFFFFFF).
    int32_t DeviceIndex = -1;

    // Event handlers. Each catches everything at its own boundary and hands it to the error report.
    void ADRangeRadiosClick();
    void GivenNameEditChange();
    void DeviceDetectButtonClick();
    void DeviceComboChange();

  protected:
    const TVordaxLibrary& FLibrary;
    TErrorReport& FReport;

  private:
    void CreateControls();
    void SetTabOrder();
    void FormCreate();
};

// Sets the enabled state of the group box and of each of its direct children, labels included;
// children of children are left as they are.
void EnableGroup(QGroupBox* Group, bool Enabled);
