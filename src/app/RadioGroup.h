#pragma once

// A group box of radio buttons with one selected item index, the way the window's range choices
// work: the items fill the columns one after the other, top to bottom, and Click is raised on every
// change of the selected item, whether the user or the program made it, but never for a click on
// the item that is already selected. The columns share the group's width in proportion to their
// widest captions.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    TRadioGroup(const QString& Caption, const QStringList& Items, int Columns,
                QWidget* Parent = nullptr);

    // -1 when no item is selected.
    int ItemIndex() const { return FItemIndex; }
    // Values below -1 count as -1, values past the last item as the last item.
    void SetItemIndex(int Value);
    int Count() const { return static_cast<int>(FButtons.size()); }
    QRadioButton* Button(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }

  signals:
    void Click();

  protected:
    void changeEvent(QEvent* Event) override;

  private:
    void ButtonToggled(int Index, bool Checked);
    void ShareColumns();

    QGridLayout* FGrid;
    int FPerColumn;
    std::vector<QRadioButton*> FButtons;
    int FItemIndex = -1;
    bool FUpdating = false;
};

// Keeps the checked button of a set of exclusive radio buttons as the set's only tab stop (the
// first one while none is checked), so Tab enters the set at its choice and arrows move within.
void KeepCheckedAsTabStop(const std::vector<QRadioButton*>& Buttons);
