/*
 * Fills a fixed grid of eleven named rows and three columns (time, then each channel) from a
 * TCursorMeasure. Show blanks every cell before it writes the cells the measure supports.
 * FitColumns then sizes each column to fit its template, its header and its current texts, so the
 * widget's size, which sizeHint reports exactly, changes only when a value needs more room. Text
 * turns the headers and cells into tab-separated lines for the clipboard, which the copy shortcut
 * fills.
 */
#include "app/viewer/CursorTable.h"

#include "app/chart/ChartStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

const char* const RowNames[] = {"Cursor 1", "Cursor 2", "Δ",   "1/Δt",    "Count",       "Min",
                                "Max",      "Mean",     "RMS", "Std dev", "Peak-to-peak"};
// The row count follows the names, and Show's fixed row indexes 0 to 10 depend on this order.
constexpr int RowCount = sizeof RowNames / sizeof RowNames[0];

QString Volts(double Value, char Separator) {
    // A NaN value shows as an empty cell.
    if (std::isnan(Value))
        return QString();
    // To the µV as a device gives it; a value past a million volts (a log may hold 1E20) to
    // seven significant digits, not twenty-odd.
    if (std::fabs(Value) >= 1e6)
        return ChartStyle::Significant(Value, 7, Separator) + QStringLiteral(" V");
    return TLogTimeAxis::Seconds(Value, Separator, 6) + QStringLiteral(" V");
}

} // namespace

TCursorTable::TCursorTable(QWidget* Parent) : QTableWidget(RowCount, 3, Parent) {
    setHorizontalHeaderLabels({QStringLiteral("Time"), QLatin1String(ChartStyle::ChannelNames[0]),
                               QLatin1String(ChartStyle::ChannelNames[1])});
    QStringList Rows;
    for (const char* Name : RowNames)
        Rows << QString::fromUtf8(Name);
    setVerticalHeaderLabels(Rows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every cell gets an item here, because Set and Text use item() without checking it.
    for (int Row = 0; Row < RowCount; ++Row)
        for (int Column = 0; Column < 3; ++Column)
            setItem(Row, Column, new QTableWidgetItem);
    FitColumns();
}

void TCursorTable::SetTimeTemplate(const QString& Widest) {
    FTimeTemplate = Widest;
    FitColumns();
}

void TCursorTable::FitColumns() {
    // Wide enough for the usual values before there are any, so that the plot beside it does
    // not change width with the first click; wider when a value needs it.
    const QFontMetrics Metrics = fontMetrics();
    // Both focus-frame margins plus 12 pixels of slack are added to each measured text width.
    const int Padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    const QString Templates[3] = {FTimeTemplate, QStringLiteral("-10.000000 V"),
                                  QStringLiteral("-10.000000 V")};
    bool Changed = false;
    for (int Column = 0; Column < 3; ++Column) {
        int Width = std::max(Metrics.horizontalAdvance(Templates[Column]),
                             Metrics.horizontalAdvance(horizontalHeaderItem(Column)
                                                           ? horizontalHeaderItem(Column)->text()
                                                           : QString()));
        for (int Row = 0; Row < RowCount; ++Row)
            if (item(Row, Column))
                Width = std::max(Width, Metrics.horizontalAdvance(item(Row, Column)->text()));
        Width += Padding;
        // Only a real change of width calls updateGeometry, so the layout asks for sizeHint again
        // only when the table's size changed.
        if (columnWidth(Column) != Width) {
            setColumnWidth(Column, Width);
            Changed = true;
        }
    }
    if (Changed)
        updateGeometry();
}

QSize TCursorTable::sizeHint() const {
    int Width = 2 * frameWidth() + verticalHeader()->sizeHint().width();
    for (int Column = 0; Column < columnCount(); ++Column)
        Width += columnWidth(Column);
    int Height = 2 * frameWidth() + horizontalHeader()->sizeHint().height();
    for (int Row = 0; Row < rowCount(); ++Row)
        Height += rowHeight(Row);
    return {Width, Height};
}

void TCursorTable::Set(int Row, int Column, const QString& Text) {
    item(Row, Column)->setText(Text);
    item(Row, Column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCursorTable::Show(const std::optional<TCursorMeasure>& Measure, const TLogTimeAxis& Axis,
                        char Separator) {
    // Every cell is cleared first, so a value from an earlier measure never stays where the new
    // one has none.
    for (int Row = 0; Row < RowCount; ++Row)
        for (int Column = 0; Column < 3; ++Column)
            Set(Row, Column, QString());
    if (!Measure) {
        FitColumns();
        return;
    }
    for (int Index = 0; Index < 2; ++Index) {
        const auto& At = Measure->At[Index];
        if (!At)
            continue;
        // Keeps the pointer text up to its last comma and drops the part after it.
        Set(Index, 0, Axis.PointerText(At->Time, Separator).section(QLatin1Char(','), 0, -2));
        for (int Channel = 0; Channel < 2; ++Channel)
            Set(Index, 1 + Channel, Volts(At->Volts[Channel], Separator));
    }
    if (Measure->At[0] && Measure->At[1]) {
        // Δt is measured between the scans the cursors snapped to, not between the click times,
        // and is converted from µs: 1500000 µs gives 1.5 s.
        const double Dt = static_cast<double>(Measure->At[1]->Time - Measure->At[0]->Time) / 1e6;
        Set(2, 0, TLogTimeAxis::Seconds(Dt, Separator) + QStringLiteral(" s"));
        // With both cursors on the same scan, Δt is 0 and the 1/Δt cell stays blank.
        if (Dt != 0)
            // Significant digits: a span of weeks is a few microhertz.
            Set(3, 0,
                ChartStyle::Significant(1 / std::abs(Dt), 6, Separator) + QStringLiteral(" Hz"));
        // ΔV is cursor 2's value minus cursor 1's, so its sign follows the order of the cursors.
        for (int Channel = 0; Channel < 2; ++Channel)
            Set(2, 1 + Channel,
                Volts(Measure->At[1]->Volts[Channel] - Measure->At[0]->Volts[Channel], Separator));
    }
    for (int Channel = 0; Channel < 2; ++Channel) {
        const TChannelStats& S = Measure->Between.Channels[Channel];
        // The statistics rows fill only the channel columns; the Time column stays blank there.
        Set(4, 1 + Channel, QString::number(S.Count));
        const double Values[] = {S.Min, S.Max, S.Mean, S.Rms, S.Std, S.PeakToPeak};
        for (int I = 0; I < 6; ++I)
            Set(5 + I, 1 + Channel, Volts(Values[I], Separator));
    }
    FitColumns();
}

QString TCursorTable::Text() const {
    QString Text;
    for (int Column = 0; Column < columnCount(); ++Column)
        Text += QLatin1Char('\t') + horizontalHeaderItem(Column)->text();
    Text += QLatin1Char('\n');
    for (int Row = 0; Row < rowCount(); ++Row) {
        Text += verticalHeaderItem(Row)->text();
        for (int Column = 0; Column < columnCount(); ++Column)
            Text += QLatin1Char('\t') + item(Row, Column)->text();
        Text += QLatin1Char('\n');
    }
    return Text;
}

void TCursorTable::CopyToClipboard() const {
    QApplication::clipboard()->setText(Text());
}

void TCursorTable::keyPressEvent(QKeyEvent* Event) {
    // Only the platform's copy shortcut is handled here; every other key keeps the table's normal
    // navigation.
    if (Event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        Event->accept();
        return;
    }
    QTableWidget::keyPressEvent(Event);
}
