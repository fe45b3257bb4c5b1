/*
 * Turns the reader's unwrapped µs times into axis ticks, label widths and status-bar text.
 * SetOrigin fixes the first row's time and, when known, its local wall-clock start; without a
 * start the wall-clock mode is switched off, because WallAt, Ticks and PointerText read the start
 * without checking. Ticks counts steps from the origin in seconds mode, or from the local clock's
 * round values in wall-clock mode. PointerText adds the device stamp found through the segments
 * last given to SetSegments.
 */
#include "app/viewer/LogTimeAxis.h"

#include "app/chart/ChartStyle.h"
#include "chartmodel/ChartScale.h"
#include "core/LogNaming.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

constexpr int64_t Micro = 1'000'000;

// Steps of a wall-clock axis from a second up, in seconds: those a clock reader expects.
constexpr int64_t WallSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

QString WithSeparator(QString Text, char Separator) {
    if (Separator != '.')
        Text.replace(QLatin1Char('.'), QString(QChar::fromLatin1(Separator)));
    return Text;
}

// Rounds towards minus infinity, not towards zero, so a time before the origin falls on the step
// below it: FloorDiv(-1500, 1000) is -1 - 1 = -2, where plain division gives -1.
int64_t FloorDiv(int64_t A, int64_t B) {
    return A / B - ((A % B != 0) && ((A < 0) != (B < 0)) ? 1 : 0);
}

} // namespace

// Only the name's last part is parsed, in the file system's encoding; tm counts years from 1900
// and months from 0, and a stamp naming an impossible date or time gives none, not an invalid
// QDateTime.
std::optional<QDateTime> StartFromLogName(const QString& FileName) {
    const std::optional<std::tm> Stamp =
        TimestampOfLogName(QFile::encodeName(QFileInfo(FileName).fileName()).toStdString());
    if (!Stamp)
        return std::nullopt;
    const QDate Date(Stamp->tm_year + 1900, Stamp->tm_mon + 1, Stamp->tm_mday);
    const QTime Time(Stamp->tm_hour, Stamp->tm_min, Stamp->tm_sec);
    if (!Date.isValid() || !Time.isValid())
        return std::nullopt;
    return QDateTime(Date, Time, Qt::LocalTime);
}

void TLogTimeAxis::SetOrigin(int64_t Origin, std::optional<QDateTime> Start) {
    FOrigin = Origin;
    FStart = std::move(Start);
    if (!FStart)
        FWallClock = false;
}

// Whole milliseconds, floored: 1999 µs past the origin adds 1 ms, 1 µs before it adds -1 ms.
// Callers reach this only with a start set.
QDateTime TLogTimeAxis::WallAt(int64_t Time) const {
    return FStart->addMSecs(FloorDiv(Time - FOrigin, 1000));
}

QString TLogTimeAxis::Seconds(double Value, char Separator, int Decimals) {
    return WithSeparator(QString::number(Value, 'f', Decimals), Separator);
}

std::vector<TTimeTick> TLogTimeAxis::Ticks(int64_t From, int64_t To, int MaxTicks,
                                           char Separator) const {
    std::vector<TTimeTick> Ticks;
    if (To <= From)
        return Ticks;
    MaxTicks = std::max(2, MaxTicks);
    const double SpanSeconds = static_cast<double>(To - From) / Micro;
    if (!FWallClock) {
        // Counted from the origin: K is the first step at or after From, a ceiling division
        // written as FloorDiv(x + s - 1, s). With origin 0, From 1.5 s and a 1 s step, K =
        // FloorDiv(2'499'999, 1'000'000) = 2, so the first tick is at 2 s and is labelled as K
        // steps in seconds.
        const double Step = std::max(NiceStep(SpanSeconds, MaxTicks), 1e-6);
        const int64_t StepMicros = std::max<int64_t>(1, std::llround(Step * Micro));
        for (int64_t K = FloorDiv(From - FOrigin + StepMicros - 1, StepMicros);; ++K) {
            const int64_t Time = FOrigin + K * StepMicros;
            if (Time >= To)
                break;
            Ticks.push_back({Time, ChartStyle::Number(static_cast<double>(K * StepMicros) / Micro,
                                                      Step, Separator) +
                                       QStringLiteral(" s")});
        }
        return Ticks;
    }
    // Wall clock: steps fall on the local clock's round values.
    int64_t StepMicros = 0;
    // The first clock step that gives at most MaxTicks ticks: a 600 s span with MaxTicks 8 skips
    // 60 s (10 ticks) and takes 120 s (5 ticks).
    for (const int64_t Step : WallSteps)
        if (SpanSeconds / static_cast<double>(Step) <= MaxTicks) {
            StepMicros = Step * Micro;
            break;
        }
    // Longer than the table reaches: whole days, e.g. 30 days over 10 ticks gives 3-day steps.
    if (StepMicros == 0)
        StepMicros =
            static_cast<int64_t>(std::ceil(SpanSeconds / MaxTicks / 86400)) * 86400 * Micro;
    double SubSecond = 0;
    // Less than a second a tick: even the 1 s step would give too many ticks, so a nice sub-second
    // step is taken as in seconds mode, and labels gain decimals.
    if (SpanSeconds / MaxTicks < 1) {
        SubSecond = std::max(NiceStep(SpanSeconds, MaxTicks), 1e-6);
        StepMicros = std::max<int64_t>(1, std::llround(SubSecond * Micro));
    }
    const QDateTime StartWall = *FStart;
    // The origin's local time in µs since the epoch, as the clock on the wall shows it.
    const int64_t OriginLocal =
        (StartWall.toMSecsSinceEpoch() + int64_t{StartWall.offsetFromUtc()} * 1000) * 1000;
    const int64_t FirstLocal = OriginLocal + (From - FOrigin);
    const bool CrossesMidnight = WallAt(From).date() != WallAt(To - 1).date();
    QDate Previous;
    for (int64_t K = FloorDiv(FirstLocal + StepMicros - 1, StepMicros);; ++K) {
        // Back from the local count to the reader's time: subtract the origin's local count, add
        // the origin.
        const int64_t Time = K * StepMicros - OriginLocal + FOrigin;
        if (Time >= To)
            break;
        const QDateTime Wall = WallAt(Time);
        QString Label;
        if (SubSecond > 0) {
            // The µs past the whole second, counted from the origin and kept in [0, 1 s) before it
            // too: -250'000 % 1'000'000 is -250'000, plus 1'000'000 and again modulo gives
            // 750'000.
            const int64_t InSecond = ((Time - FOrigin) % Micro + Micro) % Micro;
            const int Decimals = ChartStyle::Decimals(SubSecond);
            const double Fraction = static_cast<double>(InSecond) / Micro;
            // Fraction is below 1, so the text starts "0." and mid(1) keeps the point and the
            // digits.
            QString Digits = QString::number(Fraction, 'f', Decimals).mid(1); // ".xyz"
            Label = Wall.toString(QStringLiteral("HH:mm:ss")) + WithSeparator(Digits, Separator);
        } else if (StepMicros >= 60 * Micro) {
            Label = Wall.toString(QStringLiteral("HH:mm"));
        } else {
            Label = Wall.toString(QStringLiteral("HH:mm:ss"));
        }
        // Only when the span crosses midnight: the first tick and each tick whose date differs
        // from the one before carry the date.
        if (CrossesMidnight && (Ticks.empty() || Wall.date() != Previous))
            Label = Wall.toString(QStringLiteral("yyyy-MM-dd ")) + Label;
        Previous = Wall.date();
        Ticks.push_back({Time, Label});
    }
    return Ticks;
}

QString TLogTimeAxis::WidestLabel(int64_t From, int64_t To, char Separator) const {
    // A fixed template, as wide as a seconds label gets with six decimals and a sign.
    if (!FWallClock)
        return QStringLiteral("-00000.000000 s");
    // To > From guards WallAt(To - 1) from being asked about a time before an empty span.
    const bool CrossesMidnight = To > From && WallAt(From).date() != WallAt(To - 1).date();
    QString Label =
        QStringLiteral("00:00:00") + QChar::fromLatin1(Separator) + QStringLiteral("000");
    return CrossesMidnight ? QStringLiteral("0000-00-00 ") + Label : Label;
}

// The fraction is printed as six zero-padded µs after the Separator, and the whole seconds come
// from addSecs of the floored seconds, so a time 0.5 s before the origin shows the previous second
// and 500000.
QString TLogTimeAxis::PointerText(int64_t Time, char Separator) const {
    const QString Stamp =
        QStringLiteral("@%1 µs").arg(static_cast<qulonglong>(StampAt(FSegments, Time)));
    if (FWallClock) {
        const int64_t InSecond = ((Time - FOrigin) % Micro + Micro) % Micro;
        const QDateTime Wall = FStart->addSecs(FloorDiv(Time - FOrigin, Micro));
        return Wall.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QChar::fromLatin1(Separator) +
               QStringLiteral("%1").arg(InSecond, 6, 10, QLatin1Char('0')) + QStringLiteral(", ") +
               Stamp;
    }
    return Seconds(static_cast<double>(Time - FOrigin) / Micro, Separator) +
           QStringLiteral(" s, ") + Stamp;
}
