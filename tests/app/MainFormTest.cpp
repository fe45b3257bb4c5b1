#include "app/FormFixture.h"
#include "app/RadioGroup.h"
#include "app/chart/ChartPane.h"
#include "app/chart/ChartView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <set>

namespace {

// The caption or text a control shows (mnemonic ampersands included), and whether it is there.
std::optional<QString> Caption(const QWidget& Form, const char* Name) {
    const auto* W = Form.findChild<QWidget*>(QLatin1String(Name));
    if (W == nullptr)
        return std::nullopt;
    if (auto* B = qobject_cast<const QAbstractButton*>(W))
        return B->text();
    if (auto* G = qobject_cast<const QGroupBox*>(W))
        return G->title();
    if (auto* L = qobject_cast<const QLabel*>(W))
        return L->text();
    if (auto* E = qobject_cast<const QLineEdit*>(W))
        return E->text();
    if (auto* M = qobject_cast<const QPlainTextEdit*>(W))
        return M->toPlainText();
    if (auto* C = qobject_cast<const QComboBox*>(W))
        return QString::number(C->count());
    return QString();
}

class MainForm : public TFormTest {
  protected:
    void SetUp() override {
        CreateForm();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    // Names a focused control: its object name, or for a range item its group and caption.
    static QString Describe(const QWidget* W) {
        if (W == nullptr)
            return "none";
        if (!W->objectName().isEmpty())
            return W->objectName();
        if (auto* B = qobject_cast<const QAbstractButton*>(W))
            return W->parentWidget()->objectName() + ":" + B->text();
        return W->metaObject()->className();
    }
};

TEST_F(MainForm, HasEveryControlWithItsCaption) {
    const std::vector<std::pair<const char*, QString>> Expected = {
        {"DeviceGroup", "Device"},
        {"DeviceCombo", "0"},
        {"DeviceDetectButton", "Redetect"},
        {"LogGroup", "Log &File"},
        {"TimestampRadio", "Timestamped Unique Names"},
        {"Label1", "(Log YYYYMMDD_HHMMSS.csv)"},
        {"GivenNameRadio", "This Name"},
        {"GivenNameEdit", "Log.csv"},
        {"NoLogRadio", "Don't Log"},
        {"AD0RangeRadios", "A/D 0 &Range"},
        {"AD1RangeRadios", "A/D 1 &Range"},
        {"Panel1", ""},
        {"StartButton", "St&art"},
        {"StopButton", "St&op"},
        {"TimestampLabel", ""},
        {"ADCLabel0", ""},
        {"ADCLabel1", ""},
        {"LogMemo", ""},
    };
    for (const auto& [Name, Text] : Expected)
        EXPECT_EQ(Caption(*Form, Name), Text) << Name;
    EXPECT_EQ(Form->objectName(), "MainForm");
    EXPECT_EQ(Form->windowTitle(), "Questrovia");
    EXPECT_EQ(Form->findChild<QTimer*>("ReadTime"), Form->ReadTime());

    const QStringList Ranges = {
        "0-10V", QString::fromUtf8("±10V"), "0-5V", QString::fromUtf8("±5V"),
        "0-2V",  QString::fromUtf8("±2V"),  "0-1V", QString::fromUtf8("±1V")};
    for (TRadioGroup* Group : {Form->AD0RangeRadios(), Form->AD1RangeRadios()}) {
        ASSERT_EQ(Group->Count(), 8);
        for (int I = 0; I < 8; ++I)
            EXPECT_EQ(Group->Button(I)->text(), Ranges[I]);
    }
}

TEST_F(MainForm, StartsIdleWithTheLayoutsChoices) {
    EXPECT_TRUE(Form->TimestampRadio()->isChecked());
    EXPECT_FALSE(Form->GivenNameRadio()->isChecked());
    EXPECT_FALSE(Form->NoLogRadio()->isChecked());
    EXPECT_EQ(Form->AD0RangeRadios()->ItemIndex(), 1);
    EXPECT_EQ(Form->AD1RangeRadios()->ItemIndex(), 1);
    EXPECT_TRUE(Form->StartButton()->isEnabled());
    EXPECT_FALSE(Form->StopButton()->isEnabled());
    EXPECT_FALSE(Form->ReadTime()->isActive());
    EXPECT_EQ(Form->ReadTime()->interval(), 15);
    EXPECT_EQ(Form->ReadTime()->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(Form->DeviceCombo()->isEditable());
    EXPECT_FALSE(Form->LogMemo()->isReadOnly());
    EXPECT_EQ(Form->LogMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Form->LogMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(QApplication::focusWidget(), Form->StartButton());
    EXPECT_EQ(Form->font().pointSize(), 8);
}

TEST_F(MainForm, TabVisitsTheGroupsInTheWindowsOrder) {
    Form->DeviceCombo()->setFocus();
    QStringList Visited = {Describe(QApplication::focusWidget())};
    for (int Step = 0; Step < 11; ++Step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Visited.append(Describe(QApplication::focusWidget()));
    }
    // One stop per radio set, at its checked button; StopButton is disabled; the second range
    // group comes after the memo. The chart pane, shown at first, follows the window's controls.
    EXPECT_EQ(Visited,
              QStringList({"DeviceCombo", "DeviceDetectButton", "TimestampRadio", "GivenNameEdit",
                           QString::fromUtf8("AD0RangeRadios:±10V"), "StartButton", "LogMemo",
                           QString::fromUtf8("AD1RangeRadios:±10V"), "ChartSpanCombo",
                           "ChartFitCheck", "ChartPauseButton", "DeviceCombo"}));
    // Without the chart, the window's own order closes the circle.
    Form->ShowChart(false);
    Form->AD1RangeRadios()->Button(1)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Describe(QApplication::focusWidget()), "DeviceCombo");
    Form->ShowChart(true);

    // The stop of a radio set follows its choice.
    Form->NoLogRadio()->setChecked(true);
    Form->AD0RangeRadios()->SetItemIndex(6);
    Form->GivenNameEdit()->setFocus();
    QTest::keyClick(Form->GivenNameEdit(), Qt::Key_Tab);
    EXPECT_EQ(Describe(QApplication::focusWidget()), "NoLogRadio");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Describe(QApplication::focusWidget()), "AD0RangeRadios:0-1V");
}

TEST_F(MainForm, MnemonicsReachTheirControls) {
    // Start really starts a run (on the scripted device): no log file for it.
    Form->NoLogRadio()->setChecked(true);
    QSignalSpy StartClicks(Form->StartButton(), &QPushButton::clicked);
    QSignalSpy StopClicks(Form->StopButton(), &QPushButton::clicked);
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(StopClicks.wait(300)); // disabled while idle
    // A button's mnemonic clicks it after showing it pressed for a moment.
    QTest::keyClick(Form.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(StartClicks.wait(2000));
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier); // enabled by the run
    EXPECT_TRUE(StopClicks.wait(2000));
    EXPECT_EQ(StartClicks.count(), 1);

    // The log group's mnemonic enters it at the checked choice.
    QTest::keyClick(Form.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->NoLogRadio());
    // Both range groups mark R: the key moves between them.
    QTest::keyClick(Form.get(), Qt::Key_R, Qt::AltModifier);
    const QWidget* First = QApplication::focusWidget();
    QTest::keyClick(Form.get(), Qt::Key_R, Qt::AltModifier);
    const QWidget* Second = QApplication::focusWidget();
    EXPECT_EQ((std::set<const QWidget*>{First, Second}),
              (std::set<const QWidget*>{Form->AD0RangeRadios()->Button(1),
                                        Form->AD1RangeRadios()->Button(1)}));
}

TEST_F(MainForm, EditingTheGivenNameChoosesIt) {
    for (QRadioButton* Before : {Form->TimestampRadio(), Form->NoLogRadio()}) {
        Before->setChecked(true);
        QTest::keyClicks(Form->GivenNameEdit(), "x");
        EXPECT_TRUE(Form->GivenNameRadio()->isChecked());
        EXPECT_FALSE(Before->isChecked());
    }
    // Deleting all the text chooses it too.
    Form->NoLogRadio()->setChecked(true);
    Form->GivenNameEdit()->selectAll();
    QTest::keyClick(Form->GivenNameEdit(), Qt::Key_Delete);
    EXPECT_EQ(Form->GivenNameEdit()->text(), "");
    EXPECT_TRUE(Form->GivenNameRadio()->isChecked());
    // Text set by the program does not.
    Form->TimestampRadio()->setChecked(true);
    Form->GivenNameEdit()->setText("Other.csv");
    EXPECT_TRUE(Form->TimestampRadio()->isChecked());
}

TEST_F(MainForm, EnableGroupSetsTheGroupAndItsDirectChildren) {
    EnableGroup(Form->LogGroup(), false);
    for (QWidget* W : std::initializer_list<QWidget*>{Form->LogGroup(), Form->TimestampRadio(),
                                                      Form->Label1(), Form->GivenNameRadio(),
                                                      Form->GivenNameEdit(), Form->NoLogRadio()})
        EXPECT_TRUE(W->testAttribute(Qt::WA_ForceDisabled)) << W->objectName().toStdString();
    EXPECT_TRUE(Form->DeviceGroup()->isEnabled());
    EnableGroup(Form->LogGroup(), true);
    EXPECT_TRUE(Form->Label1()->isEnabled());
    EXPECT_TRUE(Form->GivenNameEdit()->isEnabled());

    // Children of children are not visited.
    QGroupBox Group;
    QWidget Child(&Group);
    QWidget Grandchild(&Child);
    Grandchild.setEnabled(false);
    EnableGroup(&Group, true);
    EXPECT_TRUE(Child.isEnabled());
    EXPECT_FALSE(Grandchild.isEnabled());
    EnableGroup(&Group, false);
    EXPECT_FALSE(Group.isEnabled());
    EXPECT_TRUE(Child.testAttribute(Qt::WA_ForceDisabled));
    Grandchild.setEnabled(true);
    EnableGroup(&Group, true);
    EXPECT_TRUE(Grandchild.isEnabled());
}

TEST_F(MainForm, OnlyTheMemoGrowsInHeightAndAnchoredControlsFollowTheWidth) {
    // The design's client area, below the menu bar and left of the chart.
    EXPECT_EQ(
        Form->ClientRect(),
        QRect(QPoint(0, Form->findChild<QMenuBar*>(QStringLiteral("MenuBar"))->geometry().bottom() +
                            1),
              QSize(216, 448)));
    // Centred before the first show, when the window manager's frame is not known yet: within
    // the frame's few pixels.
    const QRect Available = Form->screen()->availableGeometry();
    EXPECT_LE((Form->frameGeometry().center() - Available.center()).manhattanLength(), 6);

    // The top controls stack in the window's order, the memo below them.
    const std::vector<QWidget*> Stack = {Form->DeviceGroup(),    Form->LogGroup(),
                                         Form->AD0RangeRadios(), Form->AD1RangeRadios(),
                                         Form->Panel1(),         Form->LogMemo()};
    EXPECT_EQ(Stack.front()->y(), Form->ClientRect().top());
    for (size_t I = 1; I < Stack.size(); ++I)
        EXPECT_EQ(Stack[I]->y(), Stack[I - 1]->geometry().bottom() + 1);
    EXPECT_EQ(Form->LogMemo()->geometry().bottom(), Form->height() - 1);

    // The controls follow the window's width while the chart is hidden; with the chart shown,
    // the chart takes it (MainFormChart).
    Form->ShowChart(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->width() == 216; }, 2000));

    auto Geometry = [&](QWidget* W) { return W->mapTo(Form.get(), QPoint(0, 0)); };
    const QPoint StartAt = Geometry(Form->StartButton()), StopAt = Geometry(Form->StopButton()),
                 DetectAt = Geometry(Form->DeviceDetectButton());
    std::vector<int> Heights;
    for (QWidget* W : Stack)
        Heights.push_back(W->height());
    const int ComboWidth = Form->DeviceCombo()->width(), EditWidth = Form->GivenNameEdit()->width(),
              LabelWidth = Form->TimestampLabel()->width();

    Form->resize(Form->width() + 100, Form->height() + 100);
    QApplication::processEvents();
    for (size_t I = 0; I + 1 < Stack.size(); ++I) {
        EXPECT_EQ(Stack[I]->height(), Heights[I]);
        EXPECT_EQ(Stack[I]->width(), 316);
    }
    EXPECT_EQ(Form->LogMemo()->height(), Heights.back() + 100);
    EXPECT_EQ(Form->DeviceCombo()->width(), ComboWidth + 100);
    EXPECT_EQ(Form->GivenNameEdit()->width(), EditWidth + 100);
    EXPECT_EQ(Form->TimestampLabel()->width(), LabelWidth + 100);
    EXPECT_EQ(Geometry(Form->DeviceDetectButton()), DetectAt + QPoint(100, 0));
    EXPECT_EQ(Geometry(Form->StopButton()), StopAt + QPoint(100, 0));
    EXPECT_EQ(Geometry(Form->StartButton()), StartAt);
}

TEST_F(MainForm, ThisNameShowsOnlyItsButton) {
    EXPECT_LE(Form->GivenNameRadio()->width(), 20);
    EXPECT_EQ(Form->GivenNameRadio()->text(), "This Name");
    EXPECT_EQ(Form->GivenNameEdit()->x(), Form->GivenNameRadio()->geometry().right() + 1);
}

// Where a radio button's indicator and caption text are, in its group's coordinates.
struct TRadioParts {
    QRectF Indicator, Text;
};

TRadioParts PartsOf(const QRadioButton& Button) {
    QStyleOptionButton Option;
    Option.initFrom(&Button);
    Option.text = Button.text();
    const QStyle* Style = Button.style();
    const QRect Indicator =
        Style->subElementRect(QStyle::SE_RadioButtonIndicator, &Option, &Button);
    const QRect Contents = Style->subElementRect(QStyle::SE_RadioButtonContents, &Option, &Button);
    const qreal Advance = QFontMetricsF(Button.font()).horizontalAdvance(Button.text());
    return {
        QRectF(Indicator.translated(Button.pos())),
        QRectF(Contents.x() + Button.x(), Contents.y() + Button.y(), Advance, Contents.height())};
}

// The smallest size the window takes, with the chart beside the controls, still shows whole what
// it holds. Also run at twice the scale, in a child process (MainFormScaled).
TEST_F(MainForm, AtItsSmallestSizeEverythingShowsWhole) {
    const qreal Scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    EXPECT_EQ(Form->devicePixelRatioF(), Scale);
    ASSERT_TRUE(Form->ChartPane()->isVisible());
    Form->resize(1, 1);
    QApplication::processEvents();
    ASSERT_EQ(Form->size(), Form->minimumSize());
    EXPECT_EQ(Form->ClientRect().width(), 216);

    // Two whole lines of messages, the last ones appended, with no need to scroll.
    Form->LogMemo()->appendPlainText(QStringLiteral("Starting…"));
    Form->LogMemo()->appendPlainText(QStringLiteral("Started."));
    QApplication::processEvents();
    EXPECT_EQ(Form->LogMemo()->document()->lineCount(), 2);
    EXPECT_EQ(Form->LogMemo()->verticalScrollBar()->maximum(), 0);
    QTextCursor End(Form->LogMemo()->document());
    End.movePosition(QTextCursor::End);
    EXPECT_LE(Form->LogMemo()->cursorRect(End).bottom(), Form->LogMemo()->viewport()->height() - 1);

    // The legend, its widest values included, within the chart: the swatches, names and values
    // take no less than their texts' advances.
    TChartView& View = *Form->ChartPane()->View;
    Form->ChartPane()->ShowLatest(-10, -10);
    View.Frame();
    QApplication::processEvents();
    const TChartRenderer& Renderer = View.Renderer();
    const QRect Legend = Renderer.LegendExtent();
    EXPECT_TRUE(View.rect().contains(Legend))
        << Legend.right() << " beyond " << View.rect().right();
    EXPECT_TRUE(Form->rect().contains(QRect(View.mapTo(Form.get(), QPoint(0, 0)), View.size())));
    const QFontMetricsF Metrics(View.font());
    qreal Texts = 0;
    for (int Channel = 0; Channel < 2; ++Channel) {
        EXPECT_EQ(Renderer.LegendText(Channel), QStringLiteral("-10.000V"));
        Texts += Metrics.horizontalAdvance(QLatin1String(TChartRenderer::ChannelNames[Channel])) +
                 Metrics.horizontalAdvance(Renderer.LegendText(Channel));
    }
    EXPECT_GE(Legend.width(), Texts + 2 * 14);

    // Each range caption ends clear of the button of the column to its right (by a pixel at
    // least, where the circle's edge is drawn), and the last column's within the group.
    for (TRadioGroup* Group : {Form->AD0RangeRadios(), Form->AD1RangeRadios()}) {
        for (int I = 0; I < Group->Count(); ++I) {
            const QRadioButton& Button = *Group->Button(I);
            SCOPED_TRACE(Button.text().toStdString());
            const QRectF Text = PartsOf(Button).Text;
            std::optional<QRectF> Next;
            for (int J = 0; J < Group->Count(); ++J) {
                const QRadioButton& Other = *Group->Button(J);
                if (Other.y() == Button.y() && Other.x() > Button.x() &&
                    (!Next || Other.x() < Next->x()))
                    Next = PartsOf(Other).Indicator;
            }
            if (Next)
                EXPECT_LE(Text.right() + 1, Next->left());
            else
                EXPECT_LE(Text.right(), Group->contentsRect().right() + 1);
            EXPECT_GE(Text.left(), PartsOf(Button).Indicator.right());
        }
    }
}

TEST(MainFormScaled, AtTwiceTheScaleEverythingShowsWholeToo) {
    QProcess Child;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    Child.setProcessEnvironment(Environment);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MainForm.AtItsSmallestSizeEverythingShowsWhole")});
    ASSERT_TRUE(Child.waitForFinished(60000));
    const QString Output = QString::fromLocal8Bit(Child.readAll());
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Child.exitCode(), 0) << Output.toStdString();
    EXPECT_TRUE(Output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << Output.toStdString();
}

} // namespace
