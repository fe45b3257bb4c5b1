#include "RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>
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
    const int PerColumn =
        std::max(1, (ItemCount + std::max(1, Columns) - 1) / std::max(1, Columns));
    auto* Grid = new QGridLayout(this);
    Grid->setContentsMargins(2, 0, 0, 2);
    Grid->setHorizontalSpacing(0);
    Grid->setVerticalSpacing(0);
    for (int I = 0; I < ItemCount; ++I) {
        auto* Button = new QRadioButton(Items[I], this);
        // Columns share the width equally, as in a classic radio group, instead of growing to
        // each caption's comfortable size: the window's narrow design needs the room.
        Button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        FButtons.push_back(Button);
        Grid->addWidget(Button, I % PerColumn, I / PerColumn);
        connect(Button, &QRadioButton::toggled, this,
                [this, I](bool Checked) { ButtonToggled(I, Checked); });
    }
    for (int Column = 0; Column < Grid->columnCount(); ++Column)
        Grid->setColumnStretch(Column, 1);
    if (!FButtons.empty())
        KeepCheckedAsTabStop(FButtons);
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
