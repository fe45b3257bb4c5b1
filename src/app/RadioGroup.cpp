#include "app/RadioGroup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

namespace {

void UpdateTabStops(const std::vector<QRadioButton*>& Buttons) {
    const auto Checked = std::find_if(Buttons.begin(), Buttons.end(),
                                      [](const QRadioButton* B) { return B->isChecked(); });
    const QRadioButton* Stop = Checked != Buttons.end() ? *Checked : Buttons.front();
    for (QRadioButton* B : Buttons)
        B->setFocusPolicy(B == Stop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

void KeepCheckedAsTabStop(const std::vector<QRadioButton*>& Buttons) {
    if (Buttons.empty())
        return;
    UpdateTabStops(Buttons);
    for (QRadioButton* B : Buttons)
        QObject::connect(B, &QRadioButton::toggled, B, [Buttons] { UpdateTabStops(Buttons); });
}

TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, int Columns,
                         QWidget* Parent)
    : QGroupBox(Caption, Parent) {
    const int ItemCount = static_cast<int>(Items.size());
    FPerColumn = std::max(1, (ItemCount + std::max(1, Columns) - 1) / std::max(1, Columns));
    auto* Grid = new QGridLayout(this);
    FGrid = Grid;
    Grid->setContentsMargins(2, 0, 0, 2);
    Grid->setHorizontalSpacing(0);
    Grid->setVerticalSpacing(0);
    for (int I = 0; I < ItemCount; ++I) {
        auto* Button = new QRadioButton(Items[I], this);
        // The columns share the group's width instead of growing to each caption's comfortable
        // size: the window's narrow design needs the room.
        Button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        FButtons.push_back(Button);
        Grid->addWidget(Button, I % FPerColumn, I / FPerColumn);
        connect(Button, &QRadioButton::toggled, this,
                [this, I](bool Checked) { ButtonToggled(I, Checked); });
    }
    ShareColumns();
    if (!FButtons.empty())
        KeepCheckedAsTabStop(FButtons);
}

void TRadioGroup::ShareColumns() {
    // Each column's share follows its widest item, so that every caption leaves about the same
    // room before the next column's button; in equal shares a wide caption ("0-10V") would run
    // into it. Measured with the group's own font and style, which its items use.
    const int Button = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
    const QFontMetrics Metrics(font());
    std::vector<int> Widths;
    for (int I = 0; I < Count(); ++I) {
        const size_t Column = static_cast<size_t>(I / FPerColumn);
        Widths.resize(std::max(Widths.size(), Column + 1), 1);
        Widths[Column] =
            std::max(Widths[Column],
                     Button + Metrics.horizontalAdvance(FButtons[static_cast<size_t>(I)]->text()));
    }
    for (size_t Column = 0; Column < Widths.size(); ++Column)
        FGrid->setColumnStretch(static_cast<int>(Column), Widths[Column]);
}

void TRadioGroup::changeEvent(QEvent* Event) {
    QGroupBox::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        ShareColumns();
}

void TRadioGroup::SetItemIndex(int Value) {
    Value = std::clamp(Value, -1, Count() - 1);
    if (Value == FItemIndex)
        return;
    const int Previous = FItemIndex;
    FItemIndex = Value;
    FUpdating = true;
    if (Value >= 0) {
        Button(Value)->setChecked(true);
    } else if (Previous >= 0) {
        // An exclusive set refuses to uncheck its last checked button.
        QRadioButton* Old = Button(Previous);
        Old->setAutoExclusive(false);
        Old->setChecked(false);
        Old->setAutoExclusive(true);
    }
    FUpdating = false;
    emit Click();
}

void TRadioGroup::ButtonToggled(int Index, bool Checked) {
    if (FUpdating || !Checked || Index == FItemIndex)
        return;
    FItemIndex = Index;
    emit Click();
}
