#pragma once

// The viewer's table of what its cursors measure: the time and each channel's value at each
// cursor, Δt, 1/Δt and ΔV, and between the cursors per channel the count, minimum, maximum,
// mean, RMS, standard deviation and peak-to-peak. Ctrl+C copies it whole as tab-separated text.

#include "app/viewer/CursorMeasure.h"
#include "app/viewer/LogTimeAxis.h"

#include <QTableWidget>

class TCursorTable : public QTableWidget {
    Q_OBJECT

  public:
    explicit TCursorTable(QWidget* Parent = nullptr);

    // Shows Measure with times as Axis shows them; none: cursors not (both) placed.
    void Show(const std::optional<TCursorMeasure>& Measure, const TLogTimeAxis& Axis,
              char Separator);
    // The table as tab-separated lines, its column heads first.
    QString Text() const;
    void CopyToClipboard() const;
    // Its columns are wide enough for times of this form at least, the widest its axis gives
    // ("-00000.000000 s", a wall-clock time to the µs), and for what they show.
    void SetTimeTemplate(const QString& Widest);
    // Exactly its rows and columns: no scroll bars, and no empty area beside or below them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    void Set(int Row, int Column, const QString& Text);
    void FitColumns();

    QString FTimeTemplate = QStringLiteral("-00000.000000 s");
};
