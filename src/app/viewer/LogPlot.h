#pragma once

// The log viewer's plot as a widget: draws a span of a log through TLogPlotRenderer and takes the
// user's hand on it. Zoom: the wheel around the pointer, a rectangle dragged with the right
// button or with Shift, + and -; pan: dragging, the arrow keys, Page Up and Down, Home and End;
// 0 shows the whole file. A click places cursor 1, Shift+click cursor 2, a cursor's line can be
// dragged, Esc clears them. A click on a channel's legend key hides or shows it. While following,
// the newest scan stays at the right edge (+ and - zoom about it); a move into the past ends
// following, End starts it.

#include "app/viewer/LogPlotRenderer.h"

#include <QWidget>
#include <memory>
#include <optional>

class TLogPlot : public QWidget {
    Q_OBJECT

  public:
    explicit TLogPlot(QWidget* Parent = nullptr);

    void SetLog(std::shared_ptr<const TLogFile> Log);
    // The log has more rows: the file's span grows, a following view moves with it.
    void LogGrew();
    void SetDecimalSeparator(char Separator);

    TLogPlotRenderer& Renderer() { return FRenderer; }
    const TLogPlotRenderer& Renderer() const { return FRenderer; }
    const std::shared_ptr<const TLogFile>& Log() const { return FLog; }
    const TPlotState& State() const { return FState; }
    // The whole file's span, [first row's time, last row's time + 1).
    int64_t FileFrom() const { return FFileFrom; }
    int64_t FileTo() const { return FFileTo; }

    void SetView(int64_t From, int64_t To);
    void ZoomAround(int64_t Time, double Factor);
    // Moves the view by Share of its width (negative: into the past).
    void PanBy(double Share);
    void ShowAll();
    void ShowEnd();
    void SetFollowing(bool Following);
    bool Following() const { return FFollowing; }
    void SetChannelShown(int Channel, bool Shown);
    // The scale the y axis keeps when not fitted; none: fitted to the visible data.
    void SetBaseScale(std::optional<TVoltScale> Scale);
    std::optional<TVoltScale> BaseScale() const { return FBaseScale; }
    void SetCursor(int Index, std::optional<int64_t> Time);
    void ClearCursors();
    void SetWallClock(bool WallClock);

    // The picture at Ratio times the widget's size, for Save Picture.
    QImage Picture(qreal Ratio);
    // What the plot says in place of traces when the log has no scans.
    static QString EmptyText() {
        return QStringLiteral("No scans in this log yet: it holds only its header line.");
    }

    QSize sizeHint() const override { return {900, 480}; }

  signals:
    void ViewChanged();
    void CursorsChanged();
    void FollowingChanged(bool Following);
    void ChannelsChanged();
    // The y scale became fixed (a range's span, a zoom rectangle's volts) or fitted again.
    void ScaleChanged();
    // The pointer is over the plot at Time; none when it left.
    void PointerAt(std::optional<int64_t> Time);

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

  private:
    // The narrowest span a view may have: ten scans.
    int64_t MinSpan() const;
    // A view that leaves the newest scan ends following.
    void UserMoved();
    void Changed();
    int CursorNear(qreal X) const;
    void SetScale(std::optional<TVoltScale> Scale);
    void DrawEmpty(TLogPlotRenderer& Renderer, QPainter& Painter) const;
    // Tells the time under the pointer when it differs from the one last told.
    void ShowPointerTime();

    std::shared_ptr<const TLogFile> FLog;
    TLogPlotRenderer FRenderer;
    TPlotState FState;
    std::optional<TVoltScale> FBaseScale;
    int64_t FFileFrom = 0, FFileTo = 1;
    bool FWholeFile = true; // the view shows the whole file, and keeps doing so as it grows
    bool FFollowing = true;
    bool FOriginSet = false;
    std::optional<QPoint> FPointer; // over the widget, none once it left
    std::optional<int64_t> FShownPointer;
    uint64_t FSegmentsShown = 0; // the time line's segments the time axis knows

    enum class TDrag { None, Pending, Pan, Band, Cursor };
    TDrag FDrag = TDrag::None;
    QPoint FPressAt;
    QPoint FDragAt;
    bool FShiftPress = false;
    int FDraggedCursor = -1;
    int64_t FPressFrom = 0, FPressTo = 1;
};
