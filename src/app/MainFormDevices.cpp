#include "app/MainForm.h"
#include "run/DeviceDiscovery.h"

#include <QComboBox>

void TMainForm::DeviceDetectButtonClick() {
    RunGuarded(FReport, [this] {
        DeviceIndex = -1;
        DeviceCombo->clear();
        DiscoverDevices(FCalls, [this](const TDeviceEntry& Entry) {
            DeviceCombo->addItem(QString::fromStdString(Entry.Text));
            // Qt selects the first entry added to an empty list; until the list is complete
            // nothing is selected, so an error midway leaves no selection beside DeviceIndex -1.
            DeviceCombo->setCurrentIndex(-1);
        });
        if (DeviceCombo->count() > 0) {
            DeviceCombo->setCurrentIndex(0);
            DeviceComboChange();
        }
    });
}

void TMainForm::DeviceComboChange() {
    RunGuarded(FReport, [this] {
        DeviceIndex = -1;
        if (DeviceCombo->currentIndex() < 0)
            return;
        const QString Rest = DeviceCombo->currentText().mid(1);
        const qsizetype Close = Rest.indexOf(QLatin1Char(']'));
        const QString Number = Close >= 0 ? Rest.left(Close) : QString();
        bool Ok = false;
        const int Value = Number.toInt(&Ok, 10);
        if (!Ok)
            throw Exception("'" + Number.toStdString() + "' is not a valid integer value");
        DeviceIndex = Value;
    });
}
