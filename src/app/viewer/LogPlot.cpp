/*
 * Holds the viewer's view state (span, cursors, shown channels, fixed scale) and turns mouse,
 * wheel and key input into SetView, SetCursor and SetScale calls. Changed then emits ViewChanged,
 * repaints and works out the pointer's time again. Painting and Picture both draw through
 * TLogPlotRenderer with the current TPlotState. LogGrew works out the file's time range again as
 * the log grows and, in whole-file or follow mode, moves the span along with it.
 */
#include "app/viewer/LogPlot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Pixels the pointer may move while a click stays a click, and from a cursor's line to take it.
constexpr int ClickSlack = 4;
// One wheel notch or + / - zooms by this factor.
constexpr double ZoomStep = 1.25;

} // namespace

TLogPlot::TLogPlot(QWidget* Parent) : QWidget(Parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
}

// LogGrew runs at once, so a log that is already loaded shows without waiting for it to grow.
void TLogPlot::SetLog(std::shared_ptr<const TLogFile> Log) {
    FLog = std::move(Log);
    LogGrew();
}

void TLogPlot::SetDecimalSeparator(char Separator) {
    FRenderer.SetDecimalSeparator(Separator);
    update();
}

void TLogPlot::LogGrew() {
    if (!FLog)
        return;
    const TLogSummary Summary = FLog->Summary();
    if (Summary.Rows == 0)
        return;
    FFileFrom = Summary.FirstTime;
    // The file span is at least 1 µs: a log with one row gives FirstTime to FirstTime + 1, which
    // keeps divisions by the span finite.
    FFileTo = std::max(Summary.LastTime + 1, Summary.FirstTime + 1);
    // The axis origin is set only once, from the first rows seen, and the wall-clock choice made
    // before is kept.
    if (!FOriginSet) {
        const bool WallClock = FRenderer.TimeAxis().WallClock();
        FRenderer.TimeAxis().SetOrigin(FFileFrom,
                                       StartFromLogName(QString::fromStdString(FLog->Name())));
        FRenderer.TimeAxis().SetWallClock(WallClock);
        FOriginSet = true;
    }
    if (Summary.Segments != FSegmentsShown) {
        FRenderer.TimeAxis().SetSegments(FLog->Segments());
        FSegmentsShown = Summary.Segments;
    }
    // In whole-file mode the view stretches with the file. While following, the view keeps its
    // width and slides to the new end.
    if (FWholeFile) {
        FState.From = FFileFrom;
        FState.To = FFileTo;
    } else if (FFollowing) {
        const int64_t Span = FState.To - FState.From;
        FState.To = FFileTo;
        FState.From = FFileTo - Span;
    }
    Changed();
}

int64_t TLogPlot::MinSpan() const {
    const uint64_t Step = FLog ? FLog->Summary().Step : 0;
    // The narrowest view is ten sample steps and never under 10 µs: a step of 1000 µs gives 10000
    // µs.
    return std::max<int64_t>(10, 10 * static_cast<int64_t>(Step));
}

void TLogPlot::SetView(int64_t From, int64_t To) {
    const int64_t FileSpan = FFileTo - FFileFrom;
    // The span is clamped between MinSpan and the file's length, or to the file's length if the
    // file is shorter than MinSpan: asking for 5 s in a 3 s file gives 3 s.
    int64_t Span = std::clamp<int64_t>(To - From, std::min(MinSpan(), FileSpan), FileSpan);
    // Centred where it was asked, then kept inside the file.
    From = From + (To - From - Span) / 2;
    From = std::clamp(From, FFileFrom, FFileTo - Span);
    FState.From = From;
    FState.To = From + Span;
    // A view that lands exactly on the file's extent turns whole-file mode back on, so it then
    // grows with the file.
    FWholeFile = FState.From == FFileFrom && FState.To == FFileTo;
    UserMoved();
    Changed();
}

void TLogPlot::ZoomAround(int64_t Time, double Factor) {
    const double From = static_cast<double>(FState.From), To = static_cast<double>(FState.To);
    const double T = static_cast<double>(Time);
    // Scales the distances from Time to both edges by Factor, so Time stays at the same place on
    // screen: 0–100 around 50 with 0.8 becomes 10–90.
    SetView(static_cast<int64_t>(std::llround(T - (T - From) * Factor)),
            static_cast<int64_t>(std::llround(T + (To - T) * Factor)));
}

void TLogPlot::PanBy(double Share) {
    const int64_t Move =
        static_cast<int64_t>(std::llround(Share * static_cast<double>(FState.To - FState.From)));
    const int64_t Span = FState.To - FState.From;
    const int64_t From = std::clamp(FState.From + Move, FFileFrom, FFileTo - Span);
    SetView(From, From + Span);
}

void TLogPlot::ShowAll() {
    // The y axis goes back to its chosen scale from a rectangle's.
    SetScale(FBaseScale);
    SetView(FFileFrom, FFileTo);
}

void TLogPlot::SetScale(std::optional<TVoltScale> Scale) {
    // An unchanged scale emits nothing, so ScaleChanged means a real change.
    if (FState.FixedScale == Scale)
        return;
    FState.FixedScale = Scale;
    emit ScaleChanged();
}

void TLogPlot::ShowEnd() {
    const int64_t Span = FState.To - FState.From;
    // SetView runs before SetFollowing. Because To is then at the file's end, UserMoved does not
    // turn following off.
    SetView(FFileTo - Span, FFileTo);
    SetFollowing(true);
}

void TLogPlot::SetFollowing(bool Following) {
    if (Following == FFollowing)
        return;
    FFollowing = Following;
    // Turning following on snaps the view to the file's end at its current width, never starting
    // before the file.
    if (Following && FState.To != FFileTo) {
        const int64_t Span = FState.To - FState.From;
        FState.To = FFileTo;
        FState.From = std::max(FFileFrom, FFileTo - Span);
        Changed();
    }
    emit FollowingChanged(Following);
}

void TLogPlot::UserMoved() {
    // A user move that leaves the view short of the file's end stops following; a move that stays
    // at the end keeps it.
    if (FFollowing && FState.To < FFileTo)
        SetFollowing(false);
}

void TLogPlot::SetChannelShown(int Channel, bool Shown) {
    if (FState.Shown[Channel] == Shown)
        return;
    FState.Shown[Channel] = Shown;
    emit ChannelsChanged();
    Changed();
}

void TLogPlot::SetBaseScale(std::optional<TVoltScale> Scale) {
    FBaseScale = Scale;
    SetScale(Scale);
    Changed();
}

void TLogPlot::SetCursor(int Index, std::optional<int64_t> Time) {
    FState.Cursors[Index] = Time;
    emit CursorsChanged();
    update();
}

void TLogPlot::ClearCursors() {
    FState.Cursors[0].reset();
    FState.Cursors[1].reset();
    emit CursorsChanged();
    update();
}

void TLogPlot::SetWallClock(bool WallClock) {
    FRenderer.TimeAxis().SetWallClock(WallClock);
    Changed();
}

void TLogPlot::Changed() {
    emit ViewChanged();
    update();
    // The pointer stays where it was while the view moves under it (a zoom, a key, a follow
    // step): the time there is new. The plot's edges may still move by a pixel or two when the
    // frame is drawn, which tells it again.
    ShowPointerTime();
}

void TLogPlot::ShowPointerTime() {
    std::optional<int64_t> Time;
    if (FLog && FPointer && FRenderer.PlotRect().contains(*FPointer)) {
        const QRect Plot = FRenderer.PlotRect();
        const double Share = (FPointer->x() - Plot.left()) / static_cast<double>(Plot.width());
        // Takes the floor of the pointer's share of the plot's width times the span: 100 px into a
        // 400 px plot over 0–8 s gives 2 s.
        Time = FState.From + static_cast<int64_t>(
                                 std::floor(Share * static_cast<double>(FState.To - FState.From)));
    }
    // PointerAt is emitted only when the time changes, and with none when the pointer is off the
    // plot.
    if (Time == FShownPointer)
        return;
    FShownPointer = Time;
    emit PointerAt(Time);
}

QImage TLogPlot::Picture(qreal Ratio) {
    // The picture is drawn by a copy of the renderer sized for Ratio, so the widget's own renderer
    // keeps its size.
    TLogPlotRenderer Renderer = FRenderer;
    Renderer.SetSize(size(), Ratio);
    if (!FLog || FLog->Rows() == 0) {
        QImage Empty(size() * Ratio, QImage::Format_RGB32);
        Empty.setDevicePixelRatio(Ratio);
        Empty.fill(palette().color(QPalette::Window));
        if (FLog) {
            QPainter Painter(&Empty);
            DrawEmpty(Renderer, Painter);
        }
        return Empty;
    }
    return Renderer.Picture(*FLog, FState);
}

void TLogPlot::DrawEmpty(TLogPlotRenderer& Renderer, QPainter& Painter) const {
    // The axes of the first ten seconds, as the scans would have them, and why there is nothing
    // on them: a log that holds only its header (a run that has just begun, or one that never
    // read a scan).
    TPlotState Nominal = FState;
    Nominal.From = Renderer.TimeAxis().Origin();
    Nominal.To = Nominal.From + 10'000'000;
    Nominal.Cursors[0].reset();
    Nominal.Cursors[1].reset();
    Renderer.Render(Painter, *FLog, Nominal);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(Renderer.PlotRect(), Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
}

void TLogPlot::paintEvent(QPaintEvent*) {
    // Size, font and palette are passed to the renderer at every paint, so a resize or a style
    // change reaches it without other hooks.
    FRenderer.SetSize(size(), devicePixelRatioF());
    FRenderer.SetFont(font());
    FRenderer.SetPalette(palette());
    QPainter Painter(this);
    if (!FLog) {
        Painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    if (FLog->Rows() == 0) {
        DrawEmpty(FRenderer, Painter);
        return;
    }
    FRenderer.Render(Painter, *FLog, FState);
    ShowPointerTime();
    if (FDrag == TDrag::Band) {
        QColor Fill = palette().color(QPalette::Highlight);
        Fill.setAlphaF(0.2f);
        const QRect Band = QRect(FPressAt, FDragAt).normalized().intersected(FRenderer.PlotRect());
        Painter.fillRect(Band, Fill);
        Painter.setPen(palette().color(QPalette::Highlight));
        Painter.drawRect(Band.adjusted(0, 0, -1, -1));
    }
}

int TLogPlot::CursorNear(qreal X) const {
    for (int Index = 0; Index < 2; ++Index)
        if (FState.Cursors[Index] &&
            std::abs(FRenderer.XOfTime(*FState.Cursors[Index]) - X) <= ClickSlack)
            return Index;
    return -1;
}

void TLogPlot::wheelEvent(QWheelEvent* Event) {
    // 120 units of angle delta make one notch, and the factor is ZoomStep to the minus notches:
    // one notch up gives 0.8, which zooms in.
    const double Notches = Event->angleDelta().y() / 120.0;
    if (Notches == 0 || !FLog)
        return;
    ZoomAround(FRenderer.TimeAtX(Event->position().x()), std::pow(ZoomStep, -Notches));
    Event->accept();
}

void TLogPlot::mousePressEvent(QMouseEvent* Event) {
    if (!FLog)
        return;
    FPressAt = FDragAt = Event->position().toPoint();
    FPressFrom = FState.From;
    FPressTo = FState.To;
    FShiftPress = Event->modifiers().testFlag(Qt::ShiftModifier);
    // The right button always starts a band. The left button stays pending until the pointer moves
    // more than ClickSlack, then becomes a pan, or a band with Shift.
    if (Event->button() == Qt::RightButton) {
        FDrag = TDrag::Band;
        return;
    }
    if (Event->button() != Qt::LeftButton)
        return;
    // A press on a legend key shows or hides that channel and starts no drag.
    if (const int Key = FRenderer.LegendKeyAt(FPressAt); Key >= 0) {
        SetChannelShown(Key, !FState.Shown[Key]);
        FDrag = TDrag::None;
        return;
    }
    FDraggedCursor = CursorNear(Event->position().x());
    FDrag = FDraggedCursor >= 0 ? TDrag::Cursor : TDrag::Pending;
}

void TLogPlot::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint At = Event->position().toPoint();
    FPointer = At;
    ShowPointerTime();
    if (FDrag == TDrag::Pending && (At - FPressAt).manhattanLength() > ClickSlack)
        FDrag = FShiftPress ? TDrag::Band : TDrag::Pan;
    FDragAt = At;
    switch (FDrag) {
    case TDrag::Pan: {
        // The pan is measured from the press, not from the last move: dragging 100 px left on a
        // 500 px plot moves a 10 s view 2 s later in time.
        const double Share =
            static_cast<double>(FPressAt.x() - At.x()) / std::max(1, FRenderer.PlotRect().width());
        const int64_t Span = FPressTo - FPressFrom;
        const int64_t From = std::clamp(
            FPressFrom + static_cast<int64_t>(std::llround(Share * static_cast<double>(Span))),
            FFileFrom, FFileTo - Span);
        SetView(From, From + Span);
        break;
    }
    case TDrag::Cursor:
        SetCursor(FDraggedCursor, FRenderer.TimeAtX(At.x()));
        break;
    case TDrag::Band:
        update();
        break;
    default:
        break;
    }
}

void TLogPlot::mouseReleaseEvent(QMouseEvent* Event) {
    // The drag state is cleared first, so the repaint below draws no band.
    const TDrag Drag = FDrag;
    FDrag = TDrag::None;
    const QPoint At = Event->position().toPoint();
    if (Drag == TDrag::Pending) {
        // A click: cursor 1, or with Shift cursor 2.
        if (FRenderer.PlotRect().contains(At))
            SetCursor(FShiftPress ? 1 : 0, FRenderer.TimeAtX(At.x()));
        return;
    }
    if (Drag != TDrag::Band)
        return;
    const QRect Band = QRect(FPressAt, At).normalized().intersected(FRenderer.PlotRect());
    update();
    // A band no wider than ClickSlack changes nothing.
    if (Band.width() <= ClickSlack)
        return;
    // The rectangle's volts become the fixed scale when it is tall enough to mean them.
    if (Band.height() > ClickSlack)
        SetScale(TVoltScale{FRenderer.VoltsAtY(Band.bottom()), FRenderer.VoltsAtY(Band.top())});
    // Adding one to Band.right() makes the time range include the band's last pixel column.
    SetView(FRenderer.TimeAtX(Band.left()), FRenderer.TimeAtX(Band.right() + 1));
}

void TLogPlot::keyPressEvent(QKeyEvent* Event) {
    if (!FLog) {
        QWidget::keyPressEvent(Event);
        return;
    }
    // While following, + and - keep the newest scan at the right edge.
    const int64_t Anchor = FFollowing ? FState.To : FState.From + (FState.To - FState.From) / 2;
    switch (Event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAround(Anchor, 1 / ZoomStep);
        break;
    case Qt::Key_Minus:
        ZoomAround(Anchor, ZoomStep);
        break;
    case Qt::Key_0:
        ShowAll();
        break;
    case Qt::Key_Left:
        PanBy(-0.1);
        break;
    case Qt::Key_Right:
        PanBy(0.1);
        break;
    case Qt::Key_PageUp:
        PanBy(-0.9);
        break;
    case Qt::Key_PageDown:
        PanBy(0.9);
        break;
    case Qt::Key_Home:
        SetView(FFileFrom, FFileFrom + (FState.To - FState.From));
        break;
    case Qt::Key_End:
        ShowEnd();
        break;
    case Qt::Key_Escape:
        ClearCursors();
        break;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void TLogPlot::leaveEvent(QEvent*) {
    FPointer.reset();
    ShowPointerTime();
}
