#pragma once

// The chart pane docked to the right of the window's controls: created with the window as its
// settings file says, shown or hidden (the window widens by the pane or gives its width back, the
// controls stay as they are), fed by the run's reads, its legend set with the readout's labels,
// restarted by each run, and its choices remembered. It holds the window's layout: the controls,
// the pane beside them and the menu bar above both.

#include "run/Acquisition.h"

#include <QObject>
#include <QSize>
#include <span>

class QLayout;
class QPlainTextEdit;
class QWidget;
class TChartPane;
class TPaneLayout;

class TChartDock : public QObject {
    Q_OBJECT

  public:
    // Lays out Window with Controls (a layout without a parent) on the left and the pane on the
    // right. Messages is the window's message list, for settings that cannot be used or saved.
    TChartDock(QWidget* Window, QLayout* Controls, QPlainTextEdit* Messages,
               QObject* Parent = nullptr);

    TChartPane* Pane() const { return FPane; }
    bool Shown() const;
    // Puts the menu bar above the controls and the pane.
    void SetMenuBar(QWidget* MenuBar);
    // Sizes the window so that its controls' area has that size, the menu bar and a shown chart
    // around it.
    void FitWindow(QSize Client);
    // Shows or hides the pane. A window that can change its size widens by the pane or gives its
    // width back; a maximised or full-screen one keeps its size, and its controls, now
    // ControlsWidth wide, give up or take the pane's room instead.
    void Show(bool Shown, int ControlsWidth);

    // A run starts: the last run's trace goes.
    void NewRun();
    void Feed(std::span<const TScanRecord> Scans);
    // The reading the readout shows, for the legend.
    void ShowReading(const TReading& Reading);
    // The range choices the scale follows.
    void SetRanges(int AD0Range, int AD1Range);

  private:
    void StoreChoices();

    QWidget* FWindow;
    QPlainTextEdit* FMessages;
    TChartPane* FPane;
    TPaneLayout* FLayout;
    int FChartWidth = 0;
};
