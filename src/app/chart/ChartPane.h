#pragma once

// The chart pane beside the window's controls: the span, Fit and Pause above a live strip chart
// of both channels. It holds the trace that the window's timer feeds with every scan of every
// successful read, shows the window's latest reading in its legend, and keeps the chart's own
// choices (span, fit) in its settings file; whether the pane is shown is TChartDock's business.
//
// Its mnemonics stay clear of the window's (A, O, F, R) and the menu's (Q, V, H, C): Span S,
// Fit T, Pause P.

#include "app/settings/ChartSettings.h"
#include "chartmodel/ChartTrace.h"

#include <QWidget>
#include <functional>
#include <span>

class QCheckBox;
class QComboBox;
class QPushButton;
class TChartView;

class TChartPane : public QWidget {
    Q_OBJECT

  public:
    TChartPane(const TChartSettings& Settings, QWidget* Parent = nullptr);

    QComboBox* SpanCombo;
    QCheckBox* FitCheck;
    QPushButton* PauseButton;
    TChartView* View;

    // Every scan of a successful read, in acquisition order.
    void Feed(std::span<const TScanRecord> Scans);
    // The reading the readout shows, for the legend.
    void ShowLatest(double Volts0, double Volts1);
    // A new run starts: the last run's trace goes.
    void NewRun();
    void SetRanges(int RangeCode0, int RangeCode1);

    const TChartTrace& Trace() const { return FTrace; }
    int SpanSeconds() const;
    bool Fit() const;

  signals:
    // The span or the fit changed by the user's hand.
    void ChoicesChanged();

  private:
    TChartTrace FTrace;
};
