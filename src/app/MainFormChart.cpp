// The chart pane beside the controls: created with the window, shown or hidden by the View menu
// (the window widens by the pane or gives its width back, the controls stay as they are), fed by
// the timer's tick, its legend set with the readout's labels, restarted by each Start, and
// remembered in its own settings file.

#include "app/MainForm.h"
#include "app/PaneLayout.h"
#include "app/RadioGroup.h"
#include "app/chart/ChartPane.h"
#include "app/chart/ChartSettings.h"
#include "app/chart/ChartView.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

void TMainForm::CreateMenuAndChart(QVBoxLayout* Controls) {
    const TChartSettingsRead Read = LoadChartSettings();
    ChartPane = new TChartPane(Read.Settings, this);
    ChartPane->setObjectName(QStringLiteral("ChartPane"));
    ChartPane->View->DecimalSeparator = [this] { return DecimalSeparator(); };
    FPaneLayout = new TPaneLayout(Controls, ChartPane, this);
    FChartWidth = ChartPane->sizeHint().width();
    ChartPane->setVisible(Read.Settings.Shown);

    CreateMenu();
    FPaneLayout->setMenuBar(MenuBar);
    ChartAction->setChecked(Read.Settings.Shown);
    connect(ChartAction, &QAction::toggled, this, &TMainForm::ShowChart);
    connect(ChartPane, &TChartPane::ChoicesChanged, this, &TMainForm::StoreChartChoices);

    // The scale follows the range choices, restored ones included.
    const auto Ranges = [this] {
        ChartPane->SetRanges(AD0RangeRadios->ItemIndex(), AD1RangeRadios->ItemIndex());
    };
    Ranges();
    connect(AD0RangeRadios, &TRadioGroup::Click, ChartPane, Ranges);
    connect(AD1RangeRadios, &TRadioGroup::Click, ChartPane, Ranges);

    if (!Read.Usable)
        LogMemo->appendPlainText(
            QStringLiteral("The chart settings in %1 could not all be used; the chart takes its "
                           "defaults for those.")
                .arg(ChartSettingsPath()));
}

void TMainForm::ResizeClient(QSize Client) {
    FPaneLayout->SetControlsWidth(Client.width());
    // As the layout places the menu bar: above everything, at the height it needs at that width.
    const int Width = Client.width() + (ChartPane->isHidden() ? 0 : FChartWidth);
    int MenuHeight = MenuBar->heightForWidth(Width);
    if (MenuHeight < 0)
        MenuHeight = MenuBar->sizeHint().height();
    resize(Width, Client.height() + MenuHeight);
}

QRect TMainForm::ClientRect() const {
    const int Top = DeviceGroup->y();
    return QRect(DeviceGroup->x(), Top, DeviceGroup->width(),
                 LogMemo->geometry().bottom() + 1 - Top);
}

void TMainForm::ShowChart(bool Shown) {
    RunGuarded(FReport, [this, Shown] {
        if (ChartAction->isChecked() != Shown)
            ChartAction->setChecked(Shown); // comes back here through the action
        if (Shown == !ChartPane->isHidden())
            return;
        // A maximised or full-screen window keeps its size: the controls give up or take the
        // pane's room instead.
        const bool Resizable = !isMaximized() && !isFullScreen();
        if (Shown) {
            // Taken first: showing the pane may already stretch the window to its new minimum. A
            // window that keeps its size gives the pane its width from the controls' side.
            const int ControlsWidth =
                Resizable ? width() : std::max(ClientRect().width() - FChartWidth, 0);
            FPaneLayout->SetControlsWidth(ControlsWidth);
            ChartPane->show();
            FPaneLayout->activate(); // the window's new minimum size, before the resize
            if (Resizable)
                resize(ControlsWidth + FChartWidth, height());
        } else {
            FChartWidth = ChartPane->width();
            const int ControlsWidth = FPaneLayout->ControlsWidth();
            ChartPane->hide();
            FPaneLayout->activate();
            if (Resizable)
                resize(ControlsWidth, height());
        }
        StoreChartChoices();
    });
}

void TMainForm::StoreChartChoices() {
    const TChartSettings Settings{!ChartPane->isHidden(), ChartPane->SpanSeconds(),
                                  ChartPane->Fit()};
    if (!StoreChartSettings(Settings))
        LogMemo->appendPlainText(QStringLiteral("The chart settings could not be saved to %1.")
                                     .arg(ChartSettingsPath()));
}

void TMainForm::NoteStart(const TStartResult& Started) {
    const std::string& LogFile = FAcquisition->LogFileName();
    if (!LogFile.empty()) {
        FLastLogFile = QFileInfo(QFile::decodeName(LogFile.c_str())).absoluteFilePath();
        if (QAction* Open = findChild<QAction*>(QStringLiteral("OpenLogFolderAction")))
            Open->setEnabled(true);
        OpenCurrentLogAction->setEnabled(true);
    }
    if (Started.Failure == TStartFailure::None)
        ChartPane->NewRun();
}

void TMainForm::FeedChart(std::span<const TScanRecord> Scans) {
    ChartPane->Feed(Scans);
}

void TMainForm::ShowReadingInChart(const TReading& Reading) {
    ChartPane->ShowLatest(Reading.Volts0, Reading.Volts1);
}
