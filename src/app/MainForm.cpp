#include "app/MainForm.h"

#include "app/AnchorPanel.h"
#include "app/DropDownWidth.h"
#include "app/RadioGroup.h"
#include "app/RangeSettings.h"
#include "run/Ranges.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

template <class TControl, class... TArgs>
TControl* Make(const char* Name, QWidget* Parent, TArgs&&... Args) {
    auto* Control = new TControl(std::forward<TArgs>(Args)..., Parent);
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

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
    : QWidget(Parent), FLibrary(Library), FReport(Report), FCalls(Library) {
    CreateControls();
    CreateRun();
    FormCreate();
}

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Questrovia"));
    QFont Font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Font.setPointSize(8);
    setFont(Font);

    DeviceGroup = Make<QGroupBox>("DeviceGroup", this, QStringLiteral("Device"));
    DeviceCombo = Make<QComboBox>("DeviceCombo", DeviceGroup);
    DeviceCombo->setEditable(false);
    DeviceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DeviceCombo->setMinimumContentsLength(4);
    FitDropDownToEntries(DeviceCombo);
    DeviceDetectButton =
        Make<QPushButton>("DeviceDetectButton", DeviceGroup, QStringLiteral("Redetect"));
    DeviceDetectButton->setFixedWidth(80);
    auto* DeviceRow = new QHBoxLayout(DeviceGroup);
    DeviceRow->setContentsMargins(6, 2, 6, 6);
    DeviceRow->setSpacing(8);
    DeviceRow->addWidget(DeviceCombo, 1);
    DeviceRow->addWidget(DeviceDetectButton);

    LogGroup = Make<QGroupBox>("LogGroup", this, QStringLiteral("Log &File"));
    TimestampRadio =
        Make<QRadioButton>("TimestampRadio", LogGroup, QStringLiteral("Timestamped Unique Names"));
    TimestampRadio->setChecked(true);
    Label1 = Make<QLabel>("Label1", LogGroup, QStringLiteral("(Log YYYYMMDD_HHMMSS.csv)"));
    // Only the button shows; the caption stays its text for screen readers.
    GivenNameRadio = Make<QRadioButton>("GivenNameRadio", LogGroup, QStringLiteral("This Name"));
    GivenNameRadio->setFixedWidth(std::max(
        16, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, GivenNameRadio) + 2));
    GivenNameEdit = Make<QLineEdit>("GivenNameEdit", LogGroup, QStringLiteral("Log.csv"));
    NoLogRadio = Make<QRadioButton>("NoLogRadio", LogGroup, QStringLiteral("Don't Log"));
    KeepCheckedAsTabStop({TimestampRadio, GivenNameRadio, NoLogRadio});
    auto* LogGrid = new QGridLayout(LogGroup);
    LogGrid->setContentsMargins(6, 2, 6, 4);
    LogGrid->setHorizontalSpacing(0);
    LogGrid->setVerticalSpacing(1);
    LogGrid->addWidget(TimestampRadio, 0, 0, 1, 2);
    LogGrid->addWidget(Label1, 1, 1);
    LogGrid->addWidget(GivenNameRadio, 2, 0);
    LogGrid->addWidget(GivenNameEdit, 2, 1);
    LogGrid->addWidget(NoLogRadio, 3, 0, 1, 2);
    LogGrid->setColumnStretch(1, 1);

    AD0RangeRadios =
        Make<TRadioGroup>("AD0RangeRadios", this, QStringLiteral("A/D 0 &Range"), RangeItems(), 4);
    AD0RangeRadios->SetItemIndex(DefaultRangeIndex);
    AD1RangeRadios =
        Make<TRadioGroup>("AD1RangeRadios", this, QStringLiteral("A/D 1 &Range"), RangeItems(), 4);
    AD1RangeRadios->SetItemIndex(DefaultRangeIndex);

    auto* Panel = Make<TAnchorPanel>("Panel1", this, QSize(ClientWidth, 96));
    Panel1 = Panel;
    StartButton = Make<QPushButton>("StartButton", Panel1, QStringLiteral("St&art"));
    Panel->Place(StartButton, {8, 8, 96, 24}, TAnchorPanel::AnchorLeft);
    StopButton = Make<QPushButton>("StopButton", Panel1, QStringLiteral("St&op"));
    Panel->Place(StopButton, {112, 8, 96, 24}, TAnchorPanel::AnchorRight);
    StopButton->setEnabled(false);
    // One widget beneath the three lines draws them all.
    Readout = Make<TReadout>("Readout", Panel1, 16);
    Panel->Place(Readout, {8, 40, 200, 48}, TAnchorPanel::AnchorLeft | TAnchorPanel::AnchorRight);
    TimestampLabel = Make<TReadoutLabel>("TimestampLabel", Panel1, *Readout, 0);
    ADCLabel0 = Make<TReadoutLabel>("ADCLabel0", Panel1, *Readout, 1);
    ADCLabel1 = Make<TReadoutLabel>("ADCLabel1", Panel1, *Readout, 2);
    int Top = 40;
    for (TReadoutLabel* Label : {TimestampLabel, ADCLabel0, ADCLabel1}) {
        Panel->Place(Label, {8, Top, 200, 16},
                     TAnchorPanel::AnchorLeft | TAnchorPanel::AnchorRight);
        Top += 16;
    }

    LogMemo = Make<QPlainTextEdit>("LogMemo", this);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LogMemo->setTabChangesFocus(true);
    // However small the window, the last two lines of messages show whole: the lines, the
    // document's margin above and below them, the pixel the edit keeps free beneath before it
    // counts the last line as shown, and the frame.
    const QFontMetrics MemoMetrics(LogMemo->font());
    LogMemo->setMinimumHeight(
        2 * std::max(MemoMetrics.lineSpacing(), MemoMetrics.height()) +
        2 * static_cast<int>(std::ceil(LogMemo->document()->documentMargin())) + 1 +
        2 * LogMemo->frameWidth());

    ReadTime = new QTimer(this);
    ReadTime->setObjectName(QStringLiteral("ReadTime"));
    ReadTime->setInterval(15);
    ReadTime->setTimerType(Qt::PreciseTimer);

    auto* Stack = new QVBoxLayout;
    Stack->setContentsMargins(0, 0, 0, 0);
    Stack->setSpacing(0);
    for (QWidget* Top :
         {static_cast<QWidget*>(DeviceGroup), static_cast<QWidget*>(LogGroup),
          static_cast<QWidget*>(AD0RangeRadios), static_cast<QWidget*>(AD1RangeRadios), Panel1}) {
        FixHeight(Top);
        Stack->addWidget(Top);
    }
    Stack->addWidget(LogMemo, 1);
    CreateMenuAndChart(Stack);

    SetTabOrder();
    StartButton->setFocus();

    connect(DeviceDetectButton, &QPushButton::clicked, this, &TMainForm::DeviceDetectButtonClick);
    // activated comes from the user's pick only, never from a selection the program makes.
    connect(DeviceCombo, &QComboBox::activated, this, &TMainForm::DeviceComboChange);
    // textEdited, unlike textChanged, leaves out the text the program sets.
    connect(GivenNameEdit, &QLineEdit::textEdited, this, &TMainForm::GivenNameEditChange);

    ResizeClient(QSize(ClientWidth, ClientHeight));
    if (const QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

void TMainForm::SetTabOrder() {
    // The second range group comes last, after the memo, as the window always had it.
    std::vector<QWidget*> Chain = {DeviceCombo,    DeviceDetectButton, TimestampRadio,
                                   GivenNameRadio, GivenNameEdit,      NoLogRadio};
    for (int I = 0; I < AD0RangeRadios->Count(); ++I)
        Chain.push_back(AD0RangeRadios->Button(I));
    Chain.insert(Chain.end(), {StartButton, StopButton, LogMemo});
    for (int I = 0; I < AD1RangeRadios->Count(); ++I)
        Chain.push_back(AD1RangeRadios->Button(I));
    for (size_t I = 1; I < Chain.size(); ++I)
        QWidget::setTabOrder(Chain[I - 1], Chain[I]);
}

void TMainForm::FormCreate() {
    RunGuarded(FReport, [this] {
        // The C++ heap is always safe for several threads, so nothing needs switching on before
        // the log writer's thread can exist.

        // Restoring happens before the store handler is attached, so it writes nothing back.
        const TRangeSettings Stored = LoadRangeSettings();
        AD0RangeRadios->SetItemIndex(Stored.AD0Range.value_or(DefaultRangeIndex));
        AD1RangeRadios->SetItemIndex(Stored.AD1Range.value_or(DefaultRangeIndex));

        connect(AD0RangeRadios, &TRadioGroup::Click, this, &TMainForm::ADRangeRadiosClick);
        connect(AD1RangeRadios, &TRadioGroup::Click, this, &TMainForm::ADRangeRadiosClick);

        DeviceDetectButton->click();
    });
}

void TMainForm::ADRangeRadiosClick() {
    RunGuarded(FReport, [this] {
        StoreRangeSettings(AD0RangeRadios->ItemIndex(), AD1RangeRadios->ItemIndex());
    });
}

void TMainForm::GivenNameEditChange() {
    RunGuarded(FReport, [this] { GivenNameRadio->setChecked(true); });
}

void EnableGroup(QGroupBox* Group, bool Enabled) {
    Group->setEnabled(Enabled);
    for (QWidget* Child : Group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        Child->setEnabled(Enabled);
}
