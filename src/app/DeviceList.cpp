#include "app/DeviceList.h"

#include "core/Exceptions.h"
#include "run/DeviceDiscovery.h"
#include "run/LibraryCalls.h"

#include <QComboBox>

TDeviceList::TDeviceList(TLibraryCalls& Calls, QComboBox* Combo, QObject* Parent)
    : QObject(Parent), FCalls(Calls), FCombo(Combo) {}

void TDeviceList::Detect() {
    emit Chosen(-1);
    FCombo->clear();
    // After a crash of the device library, a fresh host is asked.
    FCalls.RenewHost();
    DiscoverDevices(FCalls, [this](const TDeviceEntry& Entry) {
        FCombo->addItem(QString::fromStdString(Entry.Text));
        // Qt selects the first entry added to an empty list; until the list is complete nothing is
        // selected, so an error midway leaves no selection beside no device.
        FCombo->setCurrentIndex(-1);
    });
    if (FCombo->count() > 0) {
        FCombo->setCurrentIndex(0);
        TakeSelection();
    }
}

void TDeviceList::TakeSelection() {
    emit Chosen(-1);
    if (FCombo->currentIndex() < 0)
        return;
    const QString Rest = FCombo->currentText().mid(1);
    const qsizetype Close = Rest.indexOf(QLatin1Char(']'));
    const QString Number = Close >= 0 ? Rest.left(Close) : QString();
    bool Ok = false;
    const int Value = Number.toInt(&Ok, 10);
    if (!Ok)
        throw Exception("'" + Number.toStdString() + "' is not a valid integer value");
    emit Chosen(Value);
}
