// The viewer's plot on logs whose time stamps step backwards and whose values are infinite: no
// trace crosses a step backwards, which is drawn, and the time stamp under the pointer is the
// file's on both sides of it; an INF leaves the fitted scale to the finite values and is marked
// on the plot's edge.

#include "app/chart/ChartStyle.h"
#include "app/viewer/LogPlot.h"
#include "app/viewer/LogPlotRenderer.h"
#include "core/CsvFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace {

struct TRowSpec {
    uint32_t Stamp;
    double Volts0;
    double Volts1;
};

std::string WriteLog(const QTemporaryDir& Dir, const char* Name,
                     const std::vector<TRowSpec>& Rows) {
    std::string Text = CsvHeader('.');
    for (const TRowSpec& Row : Rows)
        AppendCsvRow(Text, Row.Stamp, Row.Volts0, Row.Volts1, '.');
    const std::string Path =
        QFile::encodeName(Dir.filePath(QString::fromLatin1(Name))).toStdString();
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
}

int ColorRows(const QImage& Image, int X, int From, int To, QColor Color) {
    int Count = 0;
    for (int Y = std::max(0, From); Y <= std::min(To, Image.height() - 1); ++Y)
        Count += Image.pixel(X, Y) == Color.rgb() ? 1 : 0;
    return Count;
}

// 5,000 rows at +2 V from @100000000, then the clock restarts at @0 for 5,000 rows at -2 V.
std::vector<TRowSpec> ResetRows() {
    std::vector<TRowSpec> Rows;
    for (uint32_t I = 0; I < 10000; ++I)
        Rows.push_back(
            {I < 5000 ? 100000000 + I * 1000 : (I - 5000) * 1000, I < 5000 ? 2.0 : -2.0, 0.5});
    return Rows;
}

} // namespace

TEST(LogPlotTimeLine, NoTraceCrossesAStepBackwardsAndItIsDrawn) {
    QTemporaryDir Dir;
    const auto Log = std::make_shared<TLogFile>(WriteLog(Dir, "reset.csv", ResetRows()));
    Log->Load();
    const TLogSummary Summary = Log->Summary();
    ASSERT_EQ(Summary.Segments, 2u);
    // The second segment follows the first one step later: the whole file is 10,000 rows.
    EXPECT_EQ(Summary.LastTime - Summary.FirstTime, 9999000);
    const int64_t Last = Log->RowAt(4999).Time;
    const int64_t First = Log->RowAt(5000).Time;

    TLogPlotRenderer Renderer;
    Renderer.SetSize(QSize(1600, 800), 1);
    TPlotState State;
    // 30 scans across: single scans, 50 pixels apart.
    State.From = Last - 15000;
    State.To = First + 15000;
    State.FixedScale = TVoltScale{-5, 5};
    const QImage Image = Renderer.Picture(*Log, State);
    ASSERT_TRUE(Renderer.DrewRawPoints());
    const QRect Plot = Renderer.PlotRect();
    const int Left = static_cast<int>(std::ceil(Renderer.XOfTime(Last))) + 3;
    const int Right = static_cast<int>(std::floor(Renderer.XOfTime(First))) - 3;
    const int Middle = static_cast<int>(std::floor(Renderer.XOfTime(Last + (First - Last) / 2)));
    ASSERT_LT(Left + 4, Right);
    const QColor Blue = ChartStyle::ChannelColors[0];
    for (int X = Left; X <= Right; ++X)
        ASSERT_EQ(ColorRows(Image, X, Plot.top(), Plot.bottom(), Blue), 0) << "a line at x " << X;
    // The traces on both sides, and the dotted line between them.
    EXPECT_GT(ColorRows(Image, Left - 20, Plot.top(), Plot.bottom(), Blue), 0);
    EXPECT_GT(ColorRows(Image, Right + 20, Plot.top(), Plot.bottom(), Blue), 0);
    const QColor Text = ChartStyle::ColorsOf(QPalette()).Text;
    int Dots = 0;
    for (int X = Middle - 1; X <= Middle + 1; ++X)
        Dots += ColorRows(Image, X, Plot.top(), Plot.bottom(), Text);
    EXPECT_GT(Dots, Plot.height() / 4);

    // The time stamp under the pointer is the file's, before and after the reset.
    TLogPlot Widget;
    Widget.SetLog(Log);
    const TLogTimeAxis& Axis = Widget.Renderer().TimeAxis();
    EXPECT_TRUE(Axis.PointerText(Last, '.').endsWith(QStringLiteral("@104999000 µs")))
        << Axis.PointerText(Last, '.').toStdString();
    EXPECT_TRUE(Axis.PointerText(First + 5000, '.').endsWith(QStringLiteral("@5000 µs")))
        << Axis.PointerText(First + 5000, '.').toStdString();
}

TEST(LogPlotTimeLine, AnInfiniteValueIsLeftOutOfTheFitAndMarked) {
    QTemporaryDir Dir;
    // A/D 0 within ±3 V, A/D 1 a ramp up to 8 V with one INF (and one -INF) in it.
    std::vector<TRowSpec> Rows;
    constexpr uint32_t Count = 100000;
    for (uint32_t I = 0; I < Count; ++I)
        Rows.push_back({I * 1000, 3 * std::sin(I * 0.001),
                        I == 40000   ? INFINITY
                        : I == 60000 ? -INFINITY
                                     : 8.0 * I / Count});
    const auto Log = std::make_shared<TLogFile>(WriteLog(Dir, "inf.csv", Rows));
    Log->Load();
    for (const bool Raw : {false, true}) {
        SCOPED_TRACE(Raw ? "single scans" : "envelope");
        TLogPlotRenderer Renderer;
        Renderer.SetSize(QSize(1600, 800), 1);
        TPlotState State;
        State.From = Raw ? 39990000 : 0;
        State.To = Raw ? 60010000 : int64_t{Count} * 1000;
        if (Raw) {
            // Two views of single scans, around each infinite value.
            for (const int64_t Around : {int64_t{40000000}, int64_t{60000000}}) {
                State.From = Around - 200000;
                State.To = Around + 200000;
                const QImage Image = Renderer.Picture(*Log, State);
                ASSERT_TRUE(Renderer.DrewRawPoints());
                const bool Top = Around == 40000000;
                const QRect Plot = Renderer.PlotRect();
                const int X = static_cast<int>(std::floor(Renderer.XOfTime(Around)));
                const int Edge = Top ? Plot.top() : Plot.bottom() - 4;
                int Marked = 0;
                for (int Column = X - 2; Column <= X + 2; ++Column)
                    Marked +=
                        ColorRows(Image, Column, Edge, Edge + 4, ChartStyle::ChannelColors[1]);
                EXPECT_GT(Marked, 3) << (Top ? "INF" : "-INF");
                // Fitted to the finite values near it, not to an edge.
                EXPECT_LT(Renderer.Scale().High - Renderer.Scale().Low, 10);
            }
            continue;
        }
        const QImage Image = Renderer.Picture(*Log, State);
        EXPECT_FALSE(Renderer.DrewRawPoints());
        EXPECT_GE(Renderer.Scale().High, 8.0);
        EXPECT_LE(Renderer.Scale().High, 10.0);
        EXPECT_LE(Renderer.Scale().Low, -3.0);
        const QRect Plot = Renderer.PlotRect();
        for (const auto& [Time, Top] :
             {std::pair{int64_t{40000000}, true}, std::pair{int64_t{60000000}, false}}) {
            const int X = static_cast<int>(std::floor(Renderer.XOfTime(Time)));
            const int Edge = Top ? Plot.top() : Plot.bottom() - 4;
            int Marked = 0;
            for (int Column = X - 2; Column <= X + 2; ++Column)
                Marked += ColorRows(Image, Column, Edge, Edge + 4, ChartStyle::ChannelColors[1]);
            EXPECT_GT(Marked, 3) << (Top ? "INF" : "-INF");
        }
    }
}
