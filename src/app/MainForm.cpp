/*
 * Builds the main window and routes its events: device and log-file groups, two range groups, a
 * Start/Stop panel over a three-line readout, and a message memo stacked top to bottom, with the
 * chart dock and menu bar beside them. Each user-event handler runs its body through RunGuarded,
 * so errors reach the shared TErrorReport instead of Qt. The device list's Chosen signal keeps
 * DeviceIndex current, StartOptions gathers it with the other choices when a run starts, and
 * TRunPanel's signals drive the chart, the menu, which inputs are enabled, and closing.
 * CreateControls builds the widgets, CreatePanels the dock, menu, device list and run panel,
 * ConnectPanels wires them, and FormCreate then restores the stored ranges and detects devices.
 */
#include "app/MainForm.h"

#include "app/AnchorPanel.h"
#include "app/ChartDock.h"
#include "app/DeviceList.h"
#include "app/DropDownWidth.h"
#include "app/MainMenu.h"
#include "app/RadioGroup.h"
#include "app/ReadoutLabel.h"
#include "app/RunPanel.h"
#include "app/chart/ChartPane.h"
#include "app/chart/ChartView.h"
#include "app/settings/RangeSettings.h"
#include "app/viewer/LogViewer.h"
#include "decimalseparator/DecimalSeparator.h"
#include "run/LibrarySource.h"
#include "run/Ranges.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The design's client area at 96 dpi; Qt scales logical pixels on denser screens.
constexpr int ClientWidth = 216;
constexpr int ClientHeight = 448;

// Args come before Parent, the argument order of the Qt constructors used here; the object name
// set is the one findChild looks the control up by.
template <class TControl, class... TArgs>
TControl* Make(const char* Name, QWidget* Parent, TArgs&&... Args) {
    auto* Control = new TControl(std::forward<TArgs>(Args)..., Parent);
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

// One item per entry of RangeNames, in order, so a group's item index is an index into RangeNames.
QStringList RangeItems() {
    QStringList Items;
    for (const char* Name : RangeNames)
        Items << QString::fromUtf8(Name);
    return Items;
}

// Top-aligned controls keep their natural height and only the memo grows.
void FixHeight(QWidget* Control) {
    Control->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace

TMainForm::TMainForm(const TVordaxLibrary& Library, TErrorReport& Report, QWidget* Parent)
    : TMainForm(Library, nullptr, Report, Parent) {}

TMainForm::TMainForm(TLibrarySource& Source, TErrorReport& Report, QWidget* Parent)
    : TMainForm(Source.Table(), &Source, Report, Parent) {}

// FormCreate needs what CreateControls builds: it sets the range groups and clicks the detect
// button, and that click reaches Detect only once ConnectPanels has wired it.
TMainForm::TMainForm(const TVordaxLibrary& Library, TLibrarySource* Source, TErrorReport& Report,
                     QWidget* Parent)
    : QWidget(Parent), FLibrary(Library), FReport(Report), FCalls(Library, Source) {
    CreateControls();
    FormCreate();
}

// The run goes first (FRun is the last member), before any control it drives.
TMainForm::~TMainForm() = default;

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Questrovia"));
    QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Font.setPointSize(8);
    setFont(Font);

    FDeviceGroup = Make<QGroupBox>("DeviceGroup", this, QStringLiteral("Device"));
    FDeviceCombo = Make<QComboBox>("DeviceCombo", FDeviceGroup);
    FDeviceCombo->setEditable(false);
    // The closed box asks for room for only 4 characters; FitDropDownToEntries widens the open
    // list to the longest entry instead.
    FDeviceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FDeviceCombo->setMinimumContentsLength(4);
    FitDropDownToEntries(FDeviceCombo);
    FDeviceDetectButton =
        Make<QPushButton>("DeviceDetectButton", FDeviceGroup, QStringLiteral("Redetect"));
    FDeviceDetectButton->setFixedWidth(80);
    auto* DeviceRow = new QHBoxLayout(FDeviceGroup);
    DeviceRow->setContentsMargins(6, 2, 6, 6);
    DeviceRow->setSpacing(8);
    DeviceRow->addWidget(FDeviceCombo, 1);
    DeviceRow->addWidget(FDeviceDetectButton);

    FLogGroup = Make<QGroupBox>("LogGroup", this, QStringLiteral("Log &File"));
    FTimestampRadio =
        Make<QRadioButton>("TimestampRadio", FLogGroup, QStringLiteral("Timestamped Unique Names"));
    FTimestampRadio->setChecked(true);
    FLabel1 = Make<QLabel>("Label1", FLogGroup, QStringLiteral("(Log YYYYMMDD_HHMMSS.csv)"));
    // Only the button shows; the caption stays its text for screen readers.
    FGivenNameRadio = Make<QRadioButton>("GivenNameRadio", FLogGroup, QStringLiteral("This Name"));
    // Indicator width plus 2, at least 16: a 13-pixel indicator gives 15, raised to 16.
    FGivenNameRadio->setFixedWidth(std::max(
        16,
        style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, FGivenNameRadio) + 2));
    FGivenNameEdit = Make<QLineEdit>("GivenNameEdit", FLogGroup, QStringLiteral("Log.csv"));
    FNoLogRadio = Make<QRadioButton>("NoLogRadio", FLogGroup, QStringLiteral("Don't Log"));
    KeepCheckedAsTabStop({FTimestampRadio, FGivenNameRadio, FNoLogRadio});
    auto* LogGrid = new QGridLayout(FLogGroup);
    LogGrid->setContentsMargins(6, 2, 6, 4);
    LogGrid->setHorizontalSpacing(0);
    LogGrid->setVerticalSpacing(1);
    // Column 0 holds the indicators; column 1, which takes all spare width, holds the sample name
    // and the edit. The first and last radios span both columns so their captions show.
    LogGrid->addWidget(FTimestampRadio, 0, 0, 1, 2);
    LogGrid->addWidget(FLabel1, 1, 1);
    LogGrid->addWidget(FGivenNameRadio, 2, 0);
    LogGrid->addWidget(FGivenNameEdit, 2, 1);
    LogGrid->addWidget(FNoLogRadio, 3, 0, 1, 2);
    LogGrid->setColumnStretch(1, 1);

    FAD0RangeRadios =
        Make<TRadioGroup>("AD0RangeRadios", this, QStringLiteral("A/D 0 &Range"), RangeItems(), 4);
    // The default stands until FormCreate restores a stored choice, and stays if loading that
    // fails.
    FAD0RangeRadios->SetItemIndex(DefaultRangeIndex);
    FAD1RangeRadios =
        Make<TRadioGroup>("AD1RangeRadios", this, QStringLiteral("A/D 1 &Range"), RangeItems(), 4);
    FAD1RangeRadios->SetItemIndex(DefaultRangeIndex);

    // Places are in design coordinates of a ClientWidth × 96 panel; as it widens, Start keeps to
    // the left edge, Stop to the right, and the readout and labels stretch.
    auto* Panel = Make<TAnchorPanel>("Panel1", this, QSize(ClientWidth, 96));
    FPanel1 = Panel;
    FStartButton = Make<QPushButton>("StartButton", FPanel1, QStringLiteral("St&art"));
    Panel->Place(FStartButton, {8, 8, 96, 24}, TAnchorPanel::AnchorLeft);
    FStopButton = Make<QPushButton>("StopButton", FPanel1, QStringLiteral("St&op"));
    Panel->Place(FStopButton, {112, 8, 96, 24}, TAnchorPanel::AnchorRight);
    FStopButton->setEnabled(false);
    // One widget beneath the three lines draws them all.
    FReadout = Make<TReadout>("Readout", FPanel1, 16);
    Panel->Place(FReadout, {8, 40, 200, 48}, TAnchorPanel::AnchorLeft | TAnchorPanel::AnchorRight);
    FTimestampLabel = Make<TReadoutLabel>("TimestampLabel", FPanel1, *FReadout, 0);
    FADCLabel0 = Make<TReadoutLabel>("ADCLabel0", FPanel1, *FReadout, 1);
    FADCLabel1 = Make<TReadoutLabel>("ADCLabel1", FPanel1, *FReadout, 2);
    // Sixteen pixels each within the readout's 48: the timestamp at 40, A/D 0 at 56, A/D 1 at 72.
    int Top = 40;
    for (TReadoutLabel* Label : {FTimestampLabel, FADCLabel0, FADCLabel1}) {
        Panel->Place(Label, {8, Top, 200, 16},
                     TAnchorPanel::AnchorLeft | TAnchorPanel::AnchorRight);
        Top += 16;
    }

    FLogMemo = Make<QPlainTextEdit>("LogMemo", this);
    FLogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FLogMemo->setTabChangesFocus(true);
    // However small the window, the last two lines of messages show whole: the lines, the
    // document's margin above and below them, the pixel the edit keeps free beneath before it
    // counts the last line as shown, and the frame.
    const QFontMetrics MemoMetrics(FLogMemo->font());
    // With a line spacing of 13, a margin of 4 and a frame of 1: 2 × 13 + 2 × 4 + 1 + 2 × 1 = 37
    // pixels.
    FLogMemo->setMinimumHeight(
        2 * std::max(MemoMetrics.lineSpacing(), MemoMetrics.height()) +
        2 * static_cast<int>(std::ceil(FLogMemo->document()->documentMargin())) + 1 +
        2 * FLogMemo->frameWidth());

    FReadTime = new QTimer(this);
    FReadTime->setObjectName(QStringLiteral("ReadTime"));
    // A read every 15 ms; a precise timer keeps Qt from shifting that interval as it may for a
    // coarse one.
    FReadTime->setInterval(15);
    FReadTime->setTimerType(Qt::PreciseTimer);

    // Handed to TChartDock in CreatePanels rather than set on the window.
    auto* Stack = new QVBoxLayout;
    Stack->setContentsMargins(0, 0, 0, 0);
    Stack->setSpacing(0);
    for (QWidget* Top : {static_cast<QWidget*>(FDeviceGroup), static_cast<QWidget*>(FLogGroup),
                         static_cast<QWidget*>(FAD0RangeRadios),
                         static_cast<QWidget*>(FAD1RangeRadios), FPanel1}) {
        FixHeight(Top);
        Stack->addWidget(Top);
    }
    Stack->addWidget(FLogMemo, 1);
    CreatePanels(Stack);

    SetTabOrder();
    FStartButton->setFocus();
    ConnectPanels();

    // The window is sized around the design's client area, then centred in its screen's available
    // area.
    FChart->FitWindow(QSize(ClientWidth, ClientHeight));
    if (const QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

void TMainForm::CreatePanels(QLayout* Controls) {
    // Beside the design: the chart pane to the right of the controls, the menu bar above both.
    // Neither changes the controls' client area.
    FChart = new TChartDock(this, Controls, FLogMemo, this);
    // A function, not a value: the view asks for the separator when it needs it, so later changes
    // reach it.
    FChart->Pane()->View->DecimalSeparator = [this] { return DecimalSeparator(); };
    FMenu = new TMainMenu(this, FLogMemo, FReport, this);
    FChart->SetMenuBar(FMenu->Bar());
    // The menu's check starts out matching whether the dock is shown.
    FMenu->CheckChart(FChart->Shown());
    setAcceptDrops(true);
    // The scale follows the range choices, restored ones included.
    const auto Ranges = [this] {
        FChart->SetRanges(FAD0RangeRadios->ItemIndex(), FAD1RangeRadios->ItemIndex());
    };
    Ranges();
    // The chart is the context object, so these connections end when the chart is destroyed.
    connect(FAD0RangeRadios, &TRadioGroup::Click, FChart, Ranges);
    connect(FAD1RangeRadios, &TRadioGroup::Click, FChart, Ranges);

    // The device list's Chosen reaches DeviceIndex only through ConnectPanels, which runs before
    // FormCreate's first detection, so that detection's choice is not lost.
    FDevices = new TDeviceList(FCalls, FDeviceCombo, this);
    FRun = std::make_unique<TRunPanel>(FCalls, FReport,
                                       TRunControls{FStartButton, FStopButton, FReadTime, FReadout,
                                                    FTimestampLabel, FADCLabel0, FADCLabel1,
                                                    FLogMemo, this});
}

void TMainForm::ConnectPanels() {
    connect(FDeviceDetectButton, &QPushButton::clicked, this, &TMainForm::DeviceDetectButtonClick);
    // activated comes from the user's pick only, never from a selection the program makes.
    connect(FDeviceCombo, &QComboBox::activated, this, &TMainForm::DeviceComboChange);
    // textEdited, unlike textChanged, leaves out the text the program sets.
    connect(FGivenNameEdit, &QLineEdit::textEdited, this, &TMainForm::GivenNameEditChange);
    connect(FStartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(FStopButton, &QPushButton::clicked, this, &TMainForm::StopButtonClick);
    connect(FReadTime, &QTimer::timeout, this, &TMainForm::ReadTimeTimer);

    // The only writer of DeviceIndex: every Detect and TakeSelection first sends -1, so it is -1
    // whenever no entry is selected or the entry's index did not parse.
    connect(FDevices, &TDeviceList::Chosen, this, [this](int32_t Index) { DeviceIndex = Index; });

    connect(FRun.get(), &TRunPanel::LogStarted, FMenu, &TMainMenu::NoteLog);
    connect(FRun.get(), &TRunPanel::Started, FChart, &TChartDock::NewRun);
    // The inputs that set up a run are locked while it runs.
    connect(FRun.get(), &TRunPanel::RunningChanged, this,
            [this](bool Running) { EnableInputs(!Running); });
    connect(FRun.get(), &TRunPanel::ScansRead, FChart, &TChartDock::Feed);
    // Posted, not called: the reading is shown from the event loop after the emitting code has
    // returned, through event() and WMShowReadings.
    connect(FRun.get(), &TRunPanel::ReadingDue, this,
            [this] { QCoreApplication::postEvent(this, new QEvent(WM_SHOWREADINGS)); });
    connect(FRun.get(), &TRunPanel::ReadingShown, FChart, &TChartDock::ShowReading);
    // Queued, so close runs after the code that emitted Stopped has returned; closeEvent then runs
    // as for any other close.
    connect(FRun.get(), &TRunPanel::Stopped, this, [this](bool CloseWindow) {
        if (CloseWindow)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });

    connect(FMenu, &TMainMenu::ChartChosen, this, &TMainForm::ShowChart);
    connect(FMenu, &TMainMenu::OpenLogAsked, this, &TMainForm::OpenLog);
}

void TMainForm::SetTabOrder() {
    // The second range group comes last, after the memo, as the window always had it.
    std::vector<QWidget*> Chain = {FDeviceCombo,    FDeviceDetectButton, FTimestampRadio,
                                   FGivenNameRadio, FGivenNameEdit,      FNoLogRadio};
    for (int I = 0; I < FAD0RangeRadios->Count(); ++I)
        Chain.push_back(FAD0RangeRadios->Button(I));
    Chain.insert(Chain.end(), {FStartButton, FStopButton, FLogMemo});
    for (int I = 0; I < FAD1RangeRadios->Count(); ++I)
        Chain.push_back(FAD1RangeRadios->Button(I));
    // Links each widget to the next, from the device combo to the last A/D 1 button.
    for (size_t I = 1; I < Chain.size(); ++I)
        QWidget::setTabOrder(Chain[I - 1], Chain[I]);
}

void TMainForm::FormCreate() {
    RunGuarded(FReport, [this] {
        // The C++ heap is always safe for several threads, so nothing needs switching on before
        // the log writer's thread can exist.

        // Restoring happens before the store handler is attached, so it writes nothing back.
        const TRangeSettings Stored = LoadRangeSettings();
        FAD0RangeRadios->SetItemIndex(Stored.AD0Range.value_or(DefaultRangeIndex));
        FAD1RangeRadios->SetItemIndex(Stored.AD1Range.value_or(DefaultRangeIndex));

        connect(FAD0RangeRadios, &TRadioGroup::Click, this, &TMainForm::ADRangeRadiosClick);
        connect(FAD1RangeRadios, &TRadioGroup::Click, this, &TMainForm::ADRangeRadiosClick);

        // Clicking runs detection through DeviceDetectButtonClick, its own guarded handler, so a
        // detection error is reported there, after the rest of this body has already run.
        FDeviceDetectButton->click();
    });
}

// A click in either group stores both choices.
void TMainForm::ADRangeRadiosClick() {
    RunGuarded(FReport, [this] {
        StoreRangeSettings(FAD0RangeRadios->ItemIndex(), FAD1RangeRadios->ItemIndex());
    });
}

// Typing a name picks the given-name option.
void TMainForm::GivenNameEditChange() {
    RunGuarded(FReport, [this] { FGivenNameRadio->setChecked(true); });
}

void TMainForm::DeviceDetectButtonClick() {
    RunGuarded(FReport, [this] { FDevices->Detect(); });
}

void TMainForm::DeviceComboChange() {
    RunGuarded(FReport, [this] { FDevices->TakeSelection(); });
}

// SystemLocale, when set, names the locale whose separator is used; otherwise the user's own
// setting decides.
char TMainForm::DecimalSeparator() const {
    return SystemLocale ? DecimalSeparatorOf(SystemLocale()) : UserDecimalSeparator();
}

// Read from the controls each time it is called, so it reflects the window as it is at that
// moment.
TStartOptions TMainForm::StartOptions() const {
    TStartOptions Options;
    Options.DeviceIndex = DeviceIndex;
    // Anything but the first two radios counts as no log.
    Options.Naming = FTimestampRadio->isChecked()   ? TLogNaming::Timestamped
                     : FGivenNameRadio->isChecked() ? TLogNaming::GivenName
                                                    : TLogNaming::None;
    // QFile::encodeName gives the name in the local 8-bit encoding that the file system uses, as
    // bytes for the core.
    Options.GivenName = QFile::encodeName(FGivenNameEdit->text()).toStdString();
    Options.LocalTime = LocalTime();
    Options.AD0RangeIndex = FAD0RangeRadios->ItemIndex();
    Options.AD1RangeIndex = FAD1RangeRadios->ItemIndex();
    Options.DecimalSeparator = DecimalSeparator();
    return Options;
}

void TMainForm::StartButtonClick() {
    RunGuarded(FReport, [this] { FRun->Start([this] { return StartOptions(); }); });
}

void TMainForm::StopButtonClick() {
    RunGuarded(FReport, [this] { FRun->Stop(); });
}

// The range groups are set directly; the two group boxes go through EnableGroup, which sets their
// direct children as well.
void TMainForm::EnableInputs(bool Enabled) {
    FAD0RangeRadios->setEnabled(Enabled);
    FAD1RangeRadios->setEnabled(Enabled);
    EnableGroup(FDeviceGroup, Enabled);
    EnableGroup(FLogGroup, Enabled);
}

void TMainForm::ReadTimeTimer() {
    RunGuarded(FReport, [this] { FRun->Tick(DecimalSeparator()); });
}

void TMainForm::WMShowReadings() {
    RunGuarded(FReport, [this] { FRun->ShowReading(DecimalSeparator()); });
}

// WM_SHOWREADINGS is the event that ReadingDue posts; every other type goes to QWidget.
bool TMainForm::event(QEvent* Event) {
    if (Event->type() == WM_SHOWREADINGS) {
        WMShowReadings();
        return true;
    }
    return QWidget::event(Event);
}

TAcquisition& TMainForm::Acquisition() const {
    return FRun->Acquisition();
}

TExitStatus TMainForm::ExitStatus() const {
    return FRun->ExitStatus();
}

TLogCloseDialog* TMainForm::LogCloseDialog() const {
    return FRun->LogCloseDialog();
}

void TMainForm::AbandonLog() {
    FRun->AbandonLog();
}

void TMainForm::WatchStopRequests(TWaitHandle Requests) {
    FRun->WatchStopRequests(Requests);
}

void TMainForm::EndSession() {
    RunGuarded(FReport, [this] { FRun->EndSession(); });
}

void TMainForm::CloseFromOutside() {
    if (FRun->EndFromOutside())
        close();
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    if (!FRun->Close()) {
        // The window closes once the log is closed (TRunPanel::Stopped).
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
    // Closing the window ends the program (Quit, or from outside), even with a writer's box
    // still open beside it: the box said its piece, and the message list had the line too.
    QCoreApplication::quit();
}

TChartPane* TMainForm::ChartPane() const {
    return FChart->Pane();
}

// Runs from the device group's top to the memo's last pixel row; geometry().bottom() is the last
// row inside, hence the + 1. With the group at 0 and the memo's bottom at 447, the height is 448.
QRect TMainForm::ClientRect() const {
    const int Top = FDeviceGroup->y();
    return QRect(FDeviceGroup->x(), Top, FDeviceGroup->width(),
                 FLogMemo->geometry().bottom() + 1 - Top);
}

void TMainForm::ShowChart(bool Shown) {
    RunGuarded(FReport, [this, Shown] {
        FMenu->CheckChart(Shown); // comes back here through the menu
        FChart->Show(Shown, ClientRect().width());
    });
}

void TMainForm::SetDeviceLibrarySource(const std::string& Source) {
    FMenu->SetDeviceLibrarySource(Source);
}

void TMainForm::OpenLog(const QString& FileName) {
    RunGuarded(FReport, [this, &FileName] {
        TLogViewer* Viewer = FMenu->OpenViewer(FileName);
        Viewer->SetDecimalSeparator(DecimalSeparator());
    });
}

void TMainForm::OpenCurrentLog() {
    FMenu->OpenCurrentLog();
}

// Only drags that carry files the menu would open are accepted.
void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    if (!TMainMenu::DroppedFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* Event) {
    const QStringList Files = TMainMenu::DroppedFiles(Event->mimeData());
    if (Files.isEmpty())
        return;
    Event->acceptProposedAction();
    // Each file goes through OpenLog, guarded on its own, so an error with one does not keep the
    // rest from opening.
    for (const QString& File : Files)
        OpenLog(File);
}

// Each direct child is set as well: Qt does not re-enable, along with its parent, a child that was
// disabled on its own.
void EnableGroup(QGroupBox* Group, bool Enabled) {
    Group->setEnabled(Enabled);
    for (QWidget* Child : Group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        Child->setEnabled(Enabled);
}
