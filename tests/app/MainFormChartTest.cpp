// The menu bar and the chart pane beside the window's design: the controls keep their places with
// the chart shown or hidden, the chart's choices live in a file of their own, the menu's
// mnemonics and shortcuts, and a rendered chart of a known signal.

#include "app/FormFixture.h"
#include "app/RadioGroup.h"
#include "app/chart/ChartPane.h"
#include "app/chart/ChartView.h"
#include "core/Version.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <map>

namespace {

// Every control of the window's design.
const char* const DesignControls[] = {"DeviceGroup",    "DeviceCombo",    "DeviceDetectButton",
                                      "LogGroup",       "TimestampRadio", "Label1",
                                      "GivenNameRadio", "GivenNameEdit",  "NoLogRadio",
                                      "AD0RangeRadios", "AD1RangeRadios", "Panel1",
                                      "StartButton",    "StopButton",     "TimestampLabel",
                                      "ADCLabel0",      "ADCLabel1",      "LogMemo"};

TScanRecord Scan(double Ticks, double Volts0, double Volts1) {
    return {Volts0, Volts1, Ticks};
}

class MainFormChart : public TFormTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Library.Mask = 1;
        Library.Devices = {{0, VORDAX_PRODUCT_ID, "Scripted"}};
    }
    void Open() {
        CreateForm();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    QString ChartFile() const {
        return Settings.Dir() + QStringLiteral("/ZORVA/Questrovia-chart.conf");
    }
    std::map<std::string, QRect> Places() const {
        std::map<std::string, QRect> Result;
        for (const char* Name : DesignControls) {
            const auto* W = Form->findChild<QWidget*>(QLatin1String(Name));
            Result[Name] = QRect(W->mapTo(Form.get(), QPoint(0, 0)), W->size());
        }
        return Result;
    }
    bool WidthBecomes(int Width) {
        return QTest::qWaitFor([&] { return Form->width() == Width; }, 2000);
    }
    QAction* Action(const char* Name) const {
        return Form->findChild<QAction*>(QLatin1String(Name));
    }
    QString Memo() const { return Form->LogMemo()->toPlainText(); }

    QTemporaryDir FDir;
};

TEST_F(MainFormChart, ShowingAndHidingTheChartMovesNoControlAndGivesTheWidthBack) {
    Open();
    // A new user sees the chart beside the controls, which keep the design's client area.
    ASSERT_TRUE(Form->ChartPane()->isVisible());
    EXPECT_EQ(Form->ClientRect().size(), QSize(216, 448));
    EXPECT_EQ(Form->ChartPane()->x(), 216);
    const std::map<std::string, QRect> Shown = Places();
    const int ShownWidth = Form->width(), Height = Form->height();

    // F2 hides it: the window gives the pane's width back, nothing else moves.
    QTest::keyClick(Form.get(), Qt::Key_F2);
    ASSERT_TRUE(WidthBecomes(216));
    EXPECT_FALSE(Form->ChartPane()->isVisible());
    EXPECT_EQ(Places(), Shown);
    EXPECT_EQ(Form->height(), Height);

    // Alt+V, then C, shows it again at its width.
    QTest::keyClick(Form.get(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_C);
    ASSERT_TRUE(WidthBecomes(ShownWidth));
    EXPECT_TRUE(Form->ChartPane()->isVisible());
    EXPECT_EQ(Places(), Shown);

    // A window made wider while the chart is hidden keeps its wider controls when the chart
    // comes, and gets exactly that width back when it goes.
    Form->ShowChart(false);
    ASSERT_TRUE(WidthBecomes(216));
    Form->resize(266, Form->height());
    ASSERT_TRUE(WidthBecomes(266));
    const std::map<std::string, QRect> Wide = Places();
    Form->ShowChart(true);
    ASSERT_TRUE(WidthBecomes(266 + ShownWidth - 216));
    EXPECT_EQ(Places(), Wide);
    // With the chart shown, a wider window widens the chart, not the controls.
    Form->resize(Form->width() + 40, Form->height());
    ASSERT_TRUE(WidthBecomes(266 + ShownWidth - 216 + 40));
    EXPECT_EQ(Places(), Wide);
    Form->ShowChart(false);
    ASSERT_TRUE(WidthBecomes(266));
    EXPECT_EQ(Places(), Wide);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainFormChart, AMaximisedWindowKeepsItsSizeAndSharesItWithTheChart) {
    Open();
    const int PaneWidth = Form->ChartPane()->width();
    Form->ShowChart(false);
    Form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized() && Form->width() > 600; }, 2000));
    const QSize Maximised = Form->size();
    EXPECT_EQ(Form->ClientRect().width(), Maximised.width());
    Form->ShowChart(true);
    QApplication::processEvents();
    EXPECT_EQ(Form->size(), Maximised);
    EXPECT_EQ(Form->ChartPane()->width(), PaneWidth);
    EXPECT_EQ(Form->ClientRect().width(), Maximised.width() - PaneWidth);
    Form->ShowChart(false);
    QApplication::processEvents();
    EXPECT_EQ(Form->size(), Maximised);
    EXPECT_EQ(Form->ClientRect().width(), Maximised.width());
}

TEST_F(MainFormChart, ChoicesLiveInTheirOwnFileAndBrenimIsNeverTouched) {
    for (const bool WithRanges : {true, false}) {
        SCOPED_TRACE(WithRanges);
        QFile::remove(ChartFile());
        QFile::remove(Settings.FilePath());
        const QByteArray Ranges = "[General]\nAD0Range=3\nAD1Range=5\n";
        if (WithRanges)
            Settings.Write(Ranges);
        Open();
        Form->ShowChart(false);
        Form->ChartPane()->SpanCombo->setCurrentIndex(Form->ChartPane()->SpanCombo->findData(60));
        Form->ChartPane()->FitCheck->setChecked(true);
        Form->ChartPane()->PauseButton->setChecked(true); // not a choice that is kept
        EXPECT_EQ(Settings.Read(), WithRanges ? std::optional(Ranges) : std::nullopt);
        ASSERT_TRUE(QFile::exists(ChartFile()));

        // The next window starts with them.
        Form.reset();
        Open();
        EXPECT_FALSE(Form->ChartPane()->isVisibleTo(Form.get()));
        EXPECT_FALSE(Action("ChartAction")->isChecked());
        EXPECT_EQ(Form->width(), 216);
        EXPECT_EQ(Form->ClientRect().size(), QSize(216, 448));
        EXPECT_EQ(Form->ChartPane()->SpanSeconds(), 60);
        EXPECT_TRUE(Form->ChartPane()->Fit());
        EXPECT_FALSE(Form->ChartPane()->PauseButton->isChecked());
        EXPECT_EQ(Settings.Read(), WithRanges ? std::optional(Ranges) : std::nullopt);
        EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), WithRanges ? 3 : 1);
        Form.reset();
    }
}

TEST_F(MainFormChart, UnusableChartSettingsAreReportedAndDefaultsServe) {
    QDir(Settings.Dir()).mkpath(QStringLiteral("ZORVA"));
    {
        QFile File(ChartFile());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("[General]\nShown=perhaps\nSpan=7\nFit=true\n");
    }
    Open();
    EXPECT_TRUE(Form->ChartPane()->isVisible());     // the default
    EXPECT_EQ(Form->ChartPane()->SpanSeconds(), 10); // the default
    EXPECT_TRUE(Form->ChartPane()->Fit());           // a usable value is taken
    EXPECT_TRUE(Memo().contains(QStringLiteral("The chart settings in %1 could not all be used; "
                                               "the chart takes its defaults for those.")
                                    .arg(ChartFile())))
        << Memo().toStdString();
    Form.reset();

    // A settings file that cannot be read or written at all: a directory in its place.
    ASSERT_TRUE(QFile::remove(ChartFile()));
    ASSERT_TRUE(QDir().mkpath(ChartFile()));
    Open();
    EXPECT_TRUE(Memo().contains(QStringLiteral("could not all be used"))) << Memo().toStdString();
    Form->ShowChart(false);
    EXPECT_TRUE(Memo().contains(
        QStringLiteral("The chart settings could not be saved to %1.").arg(ChartFile())))
        << Memo().toStdString();
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainFormChart, MenuMnemonicsStayClearOfTheWindowsAndOfEachOther) {
    Open();
    QStringList Titles;
    for (QAction* Menu : Form->findChild<QMenuBar*>(QStringLiteral("MenuBar"))->actions())
        Titles << Menu->text();
    EXPECT_EQ(Titles, QStringList({"&Questrovia", "&View", "&Help"}));
    struct TItem {
        const char* Name;
        const char* Text;
        QKeySequence Shortcut;
    };
    for (const TItem& Item : {TItem{"OpenLogFolderAction", "Open Log &Folder", {}},
                              TItem{"QuitAction", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                              TItem{"ChartAction", "&Chart", QKeySequence(Qt::Key_F2)},
                              TItem{"AboutAction", "&About", {}}}) {
        ASSERT_NE(Action(Item.Name), nullptr) << Item.Name;
        EXPECT_EQ(Action(Item.Name)->text(), Item.Text);
        EXPECT_EQ(Action(Item.Name)->shortcut(), Item.Shortcut) << Item.Name;
    }
    EXPECT_TRUE(Action("ChartAction")->isCheckable());

    // Every Alt+letter of the window: the design's, the menu bar's and the chart pane's. Only the
    // two range groups share theirs, as they always did.
    std::multimap<QChar, QString> Letters;
    const auto Note = [&](const QString& Text, const QString& Owner) {
        const qsizetype At = Text.indexOf(QLatin1Char('&'));
        if (At >= 0 && At + 1 < Text.size())
            Letters.emplace(Text[At + 1].toUpper(), Owner);
    };
    for (QWidget* W : Form->findChildren<QWidget*>()) {
        if (auto* Button = qobject_cast<QAbstractButton*>(W))
            Note(Button->text(), W->objectName());
        else if (auto* Group = qobject_cast<QGroupBox*>(W))
            Note(Group->title(), W->objectName());
        else if (auto* Label = qobject_cast<QLabel*>(W); Label && Label->buddy())
            Note(Label->text(), W->objectName());
    }
    for (const QString& Title : Titles)
        Note(Title, Title);
    std::multimap<QChar, QString> Expected = {
        {'A', "StartButton"},    {'O', "StopButton"},      {'F', "LogGroup"},
        {'R', "AD0RangeRadios"}, {'R', "AD1RangeRadios"},  {'Q', "&Questrovia"},
        {'V', "&View"},          {'H', "&Help"},           {'S', "ChartSpanLabel"},
        {'T', "ChartFitCheck"},  {'P', "ChartPauseButton"}};
    EXPECT_EQ(Letters, Expected);
    // Within the View menu, C is the chart's.
    EXPECT_EQ(Action("ChartAction")->text(), "&Chart");
}

TEST_F(MainFormChart, QuitClosesTheWindowAndStopsARunFirst) {
    Open();
    Form->NoLogRadio()->setChecked(true);
    Form->StartButton()->click();
    ASSERT_TRUE(Form->Acquisition().Running());
    QTest::keyClick(Form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->Acquisition().Running());
    EXPECT_TRUE(Memo().contains(QStringLiteral("Stopped."))) << Memo().toStdString();
}

TEST_F(MainFormChart, AboutNamesTheVersionTheLibraryQtAndTheLicence) {
    Open();
    Form->SetDeviceLibrarySource("/opt/vordax/libVORDAX.so");
    Action("AboutAction")->trigger();
    auto* Box = Form->findChild<QMessageBox*>(QStringLiteral("AboutBox"));
    ASSERT_NE(Box, nullptr);
    const QString Text = Box->text();
    for (const QString& Part :
         {QStringLiteral("Questrovia " QUESTROVIA_VERSION),
          QStringLiteral("Device library: /opt/vordax/libVORDAX.so"),
          QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("Licence: MIT")})
        EXPECT_TRUE(Text.contains(Part)) << Text.toStdString();
    // The run and the timer go on behind it: it does not wait.
    EXPECT_TRUE(Box->isVisible());
    Box->close();
}

// Receives the URLs the program asks the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> Urls;
  public slots:
    void Open(const QUrl& Url) { Urls.append(Url); }
};

TEST_F(MainFormChart, OpenLogFolderShowsTheFolderOfTheLastLog) {
    Open();
    EXPECT_FALSE(Action("OpenLogFolderAction")->isEnabled()); // no log yet
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("logs")));
    Form->GivenNameRadio()->setChecked(true);
    Form->GivenNameEdit()->setText(FDir.path() + QStringLiteral("/logs/run.csv"));
    Form->StartButton()->click();
    StopRun();
    // A later run without a log leaves the last log where it was.
    Form->NoLogRadio()->setChecked(true);
    Form->StartButton()->click();
    StopRun();
    ASSERT_TRUE(Action("OpenLogFolderAction")->isEnabled());

    TUrlCatcher Catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Catcher, "Open");
    Action("OpenLogFolderAction")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(Catcher.Urls, QList<QUrl>({QUrl::fromLocalFile(FDir.path() + "/logs")}));
    EXPECT_TRUE(Reports.empty());

    // No file manager to ask (the offscreen platform has none): the error says which folder.
    Action("OpenLogFolderAction")->trigger();
    ASSERT_EQ(Reports.size(), 1u);
    // In the system's own spelling: backslashes on Windows.
    EXPECT_EQ(Reports[0].Text, QStringLiteral("Cannot open the folder %1 in the file manager.")
                                   .arg(QDir::toNativeSeparators(FDir.path() + "/logs")));
}

// A run of one second at 1,000 scans per second: A/D 0 flat at 0 V with a spike of 5 V in scan
// 500, A/D 1 flat at -2 V, and scans 700 to 799 lost.
class MainFormChartSignal : public MainFormChart {
  protected:
    static constexpr double Period = 32000;
    void RunTheSignal() {
        Open();
        Form->NoLogRadio()->setChecked(true);
        Form->StartButton()->click();
        Form->ReadTime()->stop(); // the test ticks by hand
        std::vector<TScanRecord> Scans;
        for (int I = 0; I < 1000; ++I)
            if (I < 700 || I >= 800)
                Scans.push_back(Scan(I * Period, I == 500 ? 5 : 0, -2));
        for (size_t I = 0; I < Scans.size(); I += 42) {
            Library.Reads.push_back(
                {0, std::vector<TScanRecord>(Scans.begin() + I,
                                             Scans.begin() + std::min(Scans.size(), I + 42))});
            Form->ReadTimeTimer();
        }
        EXPECT_EQ(Form->ChartPane()->Trace().Appended(), Scans.size()); // every scan, once
    }
    // The picture as the window shows it, and where the renderer put things.
    QImage Picture() {
        Form->ChartPane()->View->Frame();
        QApplication::processEvents();
        return Form->ChartPane()->View->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    const TChartRenderer& Renderer() const { return Form->ChartPane()->View->Renderer(); }
    int X(double ScanNumber) const {
        const int64_t Time = static_cast<int64_t>(ScanNumber * Period);
        return static_cast<int>(Renderer().ColumnX(Renderer().Grid().ColumnOf(Time)));
    }
    static bool Has(const QImage& Image, int X, int Channel) {
        for (int Y = 0; Y < Image.height(); ++Y)
            if (Image.pixel(X, Y) == TChartRenderer::ChannelColors[Channel].rgb())
                return true;
        return false;
    }
};

TEST_F(MainFormChartSignal, TheSpikeShowsInItsColumnAndTheLostScansLeaveAGap) {
    RunTheSignal();
    for (const int Seconds : {1, 10}) {
        SCOPED_TRACE(Seconds);
        Form->ChartPane()->SpanCombo->setCurrentIndex(
            Form->ChartPane()->SpanCombo->findData(Seconds));
        const QImage Image = Picture();
        const QRgb Spike = TChartRenderer::ChannelColors[0].rgb();
        const int SpikeY = static_cast<int>(Renderer().VoltsY(5));
        ASSERT_GT(SpikeY, Renderer().PlotRect().top());
        // The spike's top is in the spike's column and nowhere else.
        std::vector<int> Tops;
        for (int X = Renderer().PlotRect().left(); X <= Renderer().PlotRect().right(); ++X)
            if (Image.pixel(X, SpikeY) == Spike)
                Tops.push_back(X);
        EXPECT_EQ(Tops, std::vector<int>({X(500)}));

        // Neither channel crosses the gap: the columns between the last scan before it and the
        // first after it are empty.
        const int GapFrom = X(699) + 1, GapTo = X(800) - 1;
        EXPECT_GE(GapTo, GapFrom + 2);
        for (int X = GapFrom; X <= GapTo; ++X)
            for (int Channel = 0; Channel < 2; ++Channel)
                EXPECT_FALSE(Has(Image, X, Channel)) << X;
        // Both channels are drawn on either side of it, up to the newest scan at the right edge
        // (the samples stay off the time grid, which tints what it crosses).
        for (const int X : {X(650), X(699), X(850), X(950)})
            for (int Channel = 0; Channel < 2; ++Channel)
                EXPECT_TRUE(Has(Image, X, Channel)) << X;
        EXPECT_EQ(X(999), Renderer().PlotRect().right());
    }
    StopRun();
}

TEST_F(MainFormChartSignal, PauseFreezesThePictureWhileTheLogGoesOn) {
    RunTheSignal();
    const QImage Before = Picture();
    const int64_t Right = Renderer().RightColumn();
    Form->ChartPane()->PauseButton->click();
    Library.Reads.push_back({0, {Scan(1000 * Period, 9, 9), Scan(1500 * Period, 9, 9)}});
    Form->ReadTimeTimer();
    EXPECT_EQ(Form->ChartPane()->Trace().Appended(), 902u); // still fed
    EXPECT_EQ(Picture(), Before);
    EXPECT_EQ(Renderer().RightColumn(), Right);
    // Un-pausing jumps to now.
    Form->ChartPane()->PauseButton->click();
    EXPECT_NE(Picture(), Before);
    EXPECT_EQ(Renderer().RightColumn(),
              Renderer().Grid().ColumnOf(static_cast<int64_t>(1500 * Period)));
    // After the run the chart keeps its trace; the next run starts a new one.
    StopRun();
    EXPECT_EQ(Form->ChartPane()->Trace().Size(), 902u);
    Form->StartButton()->click();
    EXPECT_TRUE(Form->ChartPane()->Trace().Empty());
    StopRun();
}

TEST_F(MainFormChart, TheLegendShowsTheReadoutsReadingAfterEveryRead) {
    Open();
    Form->NoLogRadio()->setChecked(true);
    Form->StartButton()->click();
    Form->ReadTime()->stop(); // the test reads by hand, faster than the chart draws frames
    const TChartView& View = *Form->ChartPane()->View;
    const auto Legend = [&](int Channel) {
        return QStringLiteral("ADC %1: ").arg(Channel) + View.Renderer().LegendText(Channel);
    };
    const auto Read = [&](double Ticks, double Volts0, double Volts1) {
        Library.Reads.push_back({0, {Scan(Ticks - 1000, 0, 0), Scan(Ticks, Volts0, Volts1)}});
        Form->ReadTimeTimer();
        QApplication::processEvents(); // the labels are set by the posted event
    };
    struct TStep {
        double Volts0, Volts1;
        bool Comma;
    };
    const TStep Steps[] = {
        {-3.373, 1.25, false}, {-2.655, 9.999, false}, {0.0005, -10, true}, {7.5, -0.001, true}};
    double Ticks = 1000;
    for (const TStep& Step : Steps) {
        Form->SystemLocale = [Comma = Step.Comma] {
            return Comma ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
        };
        Read(Ticks += 1000, Step.Volts0, Step.Volts1);
        SCOPED_TRACE(Form->ADCLabel0()->text().toStdString());
        EXPECT_EQ(Legend(0).toStdString(), Form->ADCLabel0()->text().toStdString());
        EXPECT_EQ(Legend(1).toStdString(), Form->ADCLabel1()->text().toStdString());
    }
    // The legend's repaints draw no frames of their own: the traces keep to their frame rate.
    QElapsedTimer Clock;
    Clock.start();
    const uint64_t FramesBefore = View.Frames();
    for (int I = 0; I < 20; ++I)
        Read(Ticks += 1000, I, -I);
    EXPECT_EQ(Legend(0), Form->ADCLabel0()->text());
    EXPECT_LE(View.Frames() - FramesBefore,
              2 + static_cast<uint64_t>(Clock.elapsed() * TChartRenderer::FramesPerSecond / 1000));

    // Paused, the legend keeps the frozen picture's values; un-paused, it shows the reading.
    const QString Frozen = Legend(0);
    Form->ChartPane()->PauseButton->click();
    Read(Ticks += 1000, 4.25, 4.5);
    EXPECT_EQ(Legend(0), Frozen);
    EXPECT_NE(Form->ADCLabel0()->text(), Frozen);
    Form->ChartPane()->PauseButton->click();
    EXPECT_EQ(Legend(0), Form->ADCLabel0()->text());
    EXPECT_EQ(Legend(1), Form->ADCLabel1()->text());

    // A new run starts with an empty legend, until its first reading.
    StopRun();
    Form->StartButton()->click();
    Form->ReadTime()->stop();
    EXPECT_TRUE(View.Renderer().LegendText(0).isEmpty());
    EXPECT_TRUE(View.Renderer().LegendText(1).isEmpty());
    Read(1000, 1, 2);
    EXPECT_EQ(Legend(1), Form->ADCLabel1()->text());
    StopRun();
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MainFormChartSignal, TheScaleSpansTheRangesOrFitsTheData) {
    RunTheSignal();
    StopRun();
    const auto Scale = [&] {
        Picture();
        return Renderer().Scale();
    };
    EXPECT_EQ(Scale(), (TVoltScale{-10, 10}));
    // Both channels' ranges, the wider reach on each side: 0-5V and ±2V.
    Form->AD0RangeRadios()->SetItemIndex(2);
    Form->AD1RangeRadios()->SetItemIndex(5);
    EXPECT_EQ(Scale(), (TVoltScale{-2, 5}));

    // Fit: around the data on screen, -2 V to the spike's 5 V, with a margin.
    Form->ChartPane()->FitCheck->setChecked(true);
    const TVoltScale Fitted = Scale();
    EXPECT_LT(Fitted.Low, -2);
    EXPECT_GE(Fitted.Low, -3);
    EXPECT_GT(Fitted.High, 5);
    EXPECT_LE(Fitted.High, 6);
    // The spike's top is still in its column.
    const QImage Image = Picture();
    EXPECT_EQ(Image.pixel(X(500), static_cast<int>(Renderer().VoltsY(5))),
              TChartRenderer::ChannelColors[0].rgb());
    Form->ChartPane()->FitCheck->setChecked(false);
    EXPECT_EQ(Scale(), (TVoltScale{-2, 5}));
}

} // namespace

#include "MainFormChartTest.moc"
