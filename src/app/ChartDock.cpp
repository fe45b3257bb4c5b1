/*
 * Creates the chart pane from the stored chart settings, lays it beside the controls under a
 * TPaneLayout, and keeps the window's width in step with whether the pane is shown. FChartWidth
 * carries the pane's width across hiding: the pane's size hint at first, its actual width at each
 * hide, added back by FitWindow and Show. Show and the pane's ChoicesChanged signal both end in
 * StoreChoices, and the run's scans, readings and ranges pass straight through to the pane.
 */
#include "app/ChartDock.h"

#include "app/PaneLayout.h"
#include "app/chart/ChartPane.h"
#include "app/settings/ChartSettings.h"

#include <QPlainTextEdit>
#include <algorithm>

TChartDock::TChartDock(QWidget* Window, QLayout* Controls, QPlainTextEdit* Messages,
                       QObject* Parent)
    : QObject(Parent), FWindow(Window), FMessages(Messages) {
    const TChartSettingsRead Read = LoadChartSettings();
    FPane = new TChartPane(Read.Settings, Window);
    FPane->setObjectName(QStringLiteral("ChartPane"));
    FLayout = new TPaneLayout(Controls, FPane, Window);
    // A pane not yet laid out has no width of its own, so its size hint serves until the first
    // hide records a real width.
    FChartWidth = FPane->sizeHint().width();
    FPane->setVisible(Read.Settings.Shown);
    connect(FPane, &TChartPane::ChoicesChanged, this, &TChartDock::StoreChoices);
    if (!Read.Usable)
        FMessages->appendPlainText(
            QStringLiteral("The chart settings in %1 could not all be used; the chart takes its "
                           "defaults for those.")
                .arg(ChartSettingsPath()));
}

bool TChartDock::Shown() const {
    return !FPane->isHidden();
}

void TChartDock::SetMenuBar(QWidget* MenuBar) {
    FLayout->setMenuBar(MenuBar);
}

void TChartDock::FitWindow(QSize Client) {
    FLayout->SetControlsWidth(Client.width());
    // As the layout places the menu bar: above everything, at the height it needs at that width.
    const int Width = Client.width() + (FPane->isHidden() ? 0 : FChartWidth);
    QWidget* MenuBar = FLayout->menuBar();
    // A negative answer means the menu bar's height does not depend on its width, so its size hint
    // is used. Example: client 600 by 400 with a shown pane 300 wide and a menu bar 25 high gives
    // a window of 900 by 425.
    int MenuHeight = MenuBar->heightForWidth(Width);
    if (MenuHeight < 0)
        MenuHeight = MenuBar->sizeHint().height();
    FWindow->resize(Width, Client.height() + MenuHeight);
}

void TChartDock::Show(bool Shown, int ControlsWidth) {
    // Nothing happens when the pane is already in the requested state: no resize and no store of
    // the choices.
    if (Shown == !FPane->isHidden())
        return;
    const bool Resizable = !FWindow->isMaximized() && !FWindow->isFullScreen();
    if (Shown) {
        // Taken first: showing the pane may already stretch the window to its new minimum. A
        // window that keeps its size gives the pane its width from the controls' side.
        const int Width = Resizable ? FWindow->width() : std::max(ControlsWidth - FChartWidth, 0);
        FLayout->SetControlsWidth(Width);
        FPane->show();
        FLayout->activate(); // the window's new minimum size, before the resize
        if (Resizable)
            FWindow->resize(Width + FChartWidth, FWindow->height());
    } else {
        // Remembered before hiding, so that showing the pane again gives back the width it had.
        FChartWidth = FPane->width();
        const int Width = FLayout->ControlsWidth();
        FPane->hide();
        FLayout->activate();
        if (Resizable)
            FWindow->resize(Width, FWindow->height());
    }
    StoreChoices();
}

void TChartDock::StoreChoices() {
    const TChartSettings Settings{!FPane->isHidden(), FPane->SpanSeconds(), FPane->Fit()};
    if (!StoreChartSettings(Settings))
        FMessages->appendPlainText(QStringLiteral("The chart settings could not be saved to %1.")
                                       .arg(ChartSettingsPath()));
}

void TChartDock::NewRun() {
    FPane->NewRun();
}

void TChartDock::Feed(std::span<const TScanRecord> Scans) {
    FPane->Feed(Scans);
}

void TChartDock::ShowReading(const TReading& Reading) {
    FPane->ShowLatest(Reading.Volts0, Reading.Volts1);
}

void TChartDock::SetRanges(int AD0Range, int AD1Range) {
    FPane->SetRanges(AD0Range, AD1Range);
}
