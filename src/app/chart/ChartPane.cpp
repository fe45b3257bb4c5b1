/*
 * Builds the pane's controls and its strip chart view, then passes the window's data on to the
 * view. The span list is filled from ChartSpans with each item's seconds as its data, so
 * SpanSeconds reads the chosen span back from that data. Feed appends scans to the pane's own
 * trace before telling the view it changed, and NewRun clears that trace before doing the same.
 * Span and fit changes reach the view first and then raise ChoicesChanged, while Pause goes
 * straight to the view without it.
 */
#include "app/chart/ChartPane.h"

#include "app/chart/ChartView.h"
#include "chartmodel/ChartSpans.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {

// Under a minute shows seconds, otherwise whole minutes, truncated: 90 gives "1 min".
QString SpanText(int Seconds) {
    return Seconds < 60 ? QStringLiteral("%1 s").arg(Seconds)
                        : QStringLiteral("%1 min").arg(Seconds / 60);
}

} // namespace

TChartPane::TChartPane(const TChartSettings& Settings, QWidget* Parent) : QWidget(Parent) {
    auto* SpanLabel = new QLabel(QStringLiteral("&Span"), this);
    SpanLabel->setObjectName(QStringLiteral("ChartSpanLabel"));
    SpanCombo = new QComboBox(this);
    SpanCombo->setObjectName(QStringLiteral("ChartSpanCombo"));
    for (const int Seconds : ChartSpans)
        SpanCombo->addItem(SpanText(Seconds), Seconds);
    // findData gives -1 for a saved span not in the list, and max turns that into the first item.
    SpanCombo->setCurrentIndex(std::max(0, SpanCombo->findData(Settings.SpanSeconds)));
    SpanLabel->setBuddy(SpanCombo);
    FitCheck = new QCheckBox(QStringLiteral("Fi&t"), this);
    FitCheck->setObjectName(QStringLiteral("ChartFitCheck"));
    FitCheck->setToolTip(QStringLiteral("Scale the voltage axis to the data on screen"));
    FitCheck->setChecked(Settings.Fit);
    PauseButton = new QPushButton(QStringLiteral("&Pause"), this);
    PauseButton->setObjectName(QStringLiteral("ChartPauseButton"));
    PauseButton->setCheckable(true);
    PauseButton->setToolTip(
        QStringLiteral("Freeze the chart; the recording goes on, and un-pausing jumps to now"));

    View = new TChartView(FTrace, this);
    View->setObjectName(QStringLiteral("ChartView"));
    // Seeded from the controls rather than Settings, so a span missing from the list already shows
    // as the first item.
    View->SetSpanSeconds(SpanSeconds());
    View->SetFit(Fit());

    auto* Row = new QHBoxLayout;
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(SpanLabel);
    Row->addWidget(SpanCombo);
    Row->addSpacing(8);
    Row->addWidget(FitCheck);
    Row->addStretch(1);
    Row->addWidget(PauseButton);
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(6, 4, 4, 0);
    Column->setSpacing(2);
    Column->addLayout(Row);
    Column->addWidget(View, 1);

    // Connected only after the initial values are set, so building the pane emits no
    // ChoicesChanged.
    connect(SpanCombo, &QComboBox::currentIndexChanged, this, [this] {
        View->SetSpanSeconds(SpanSeconds());
        emit ChoicesChanged();
    });
    connect(FitCheck, &QCheckBox::toggled, this, [this] {
        View->SetFit(Fit());
        emit ChoicesChanged();
    });
    connect(PauseButton, &QPushButton::toggled, View, &TChartView::SetPaused);
}

int TChartPane::SpanSeconds() const {
    return SpanCombo->currentData().toInt();
}

bool TChartPane::Fit() const {
    return FitCheck->isChecked();
}

void TChartPane::Feed(std::span<const TScanRecord> Scans) {
    // An empty batch returns early, so the view gets no change notice.
    if (Scans.empty())
        return;
    FTrace.Append(Scans);
    View->TraceChanged(false);
}

void TChartPane::ShowLatest(double Volts0, double Volts1) {
    View->ShowLatest(Volts0, Volts1);
}

void TChartPane::NewRun() {
    FTrace.Clear();
    View->TraceChanged(true);
}

void TChartPane::SetRanges(int RangeCode0, int RangeCode1) {
    View->SetRanges(RangeCode0, RangeCode1);
}
