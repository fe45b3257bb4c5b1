// One frame of the chart as the window draws it, 800 × 400 at the 1 min span, on the simulator's
// signal at 1,000 scans per second, painted into an image the size of the chart as a backing
// store would be:
//
//   NewColumns  a frame every 33 ms of device time: the columns that arrived and the one that
//               was still filling, computed, drawn into the ring and painted where they changed
//   FullRedraw  everything again, as after a resize: the layout, axes and labels, all 800
//               columns from the 60,000 scans on screen, and the whole picture painted
//
// Besides the mean, each reports the median and the 99th percentile of single frames. Runs on
// Qt's offscreen platform.

#include "app/chart/ChartRenderer.h"
#include "device/SimulatedDevice.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int ScansPerFrame = 33; // 33 ms at 1,000 scans per second

struct TScene {
    TChartTrace Trace;
    TChartRenderer Renderer;
    QImage Target{800, 400, QImage::Format_ARGB32_Premultiplied};
    uint64_t NextScan = 0;

    TScene() {
        QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        Font.setPointSize(8);
        Renderer.SetFont(Font);
        Renderer.SetPalette(QGuiApplication::palette());
        Renderer.SetSize(Target.size(), 1);
        Renderer.SetSpanSeconds(60);
        Feed(70000); // more than the span
        Frame();
    }
    void Feed(int Count) {
        std::vector<TScanRecord> Scans;
        for (int I = 0; I < Count; ++I, ++NextScan)
            Scans.push_back(TSimulatedDevice::ScanAt(NextScan, 1, 1));
        Trace.Append(Scans);
    }
    void Frame() {
        const TScanRecord& Latest = Trace.Newest();
        const QRegion Changed = Renderer.Advance(Trace, Trace.NewestTime()) +
                                Renderer.SetLegend(std::array{Latest.Volts0, Latest.Volts1});
        QPainter Painter(&Target);
        for (const QRect& Rect : Changed) {
            Painter.setClipRect(Rect);
            Renderer.Paint(Painter, Rect);
        }
    }
};

template <class TBody> void Timed(benchmark::State& State, TBody Body) {
    std::vector<double> Micros;
    for (auto _ : State) {
        const auto Begin = std::chrono::steady_clock::now();
        Body();
        Micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Begin)
                .count());
    }
    std::sort(Micros.begin(), Micros.end());
    const auto At = [&](double Share) {
        return Micros[std::min(Micros.size() - 1, static_cast<size_t>(Share * Micros.size()))];
    };
    State.counters["p50_us"] = At(0.50);
    State.counters["p99_us"] = At(0.99);
}

void NewColumns(benchmark::State& State) {
    TScene Scene;
    Timed(State, [&] {
        Scene.Feed(ScansPerFrame);
        Scene.Frame();
    });
}

void FullRedraw(benchmark::State& State) {
    TScene Scene;
    Timed(State, [&] {
        Scene.Renderer.Restart();
        Scene.Frame();
    });
}

BENCHMARK(NewColumns)->Iterations(3000);
BENCHMARK(FullRedraw)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
