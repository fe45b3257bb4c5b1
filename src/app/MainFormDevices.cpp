#include "MainForm.h"
#include "Windows1252.h"

#include <QComboBox>
#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t DeviceSlots = 32;
constexpr uint32_t NameCapacity = 256;

// "[3] DEV(8180)": the entry's text is the only record of its device index.
QString EntryText(uint32_t Index, uint32_t ProductID, std::string_view Name) {
    // Concatenated rather than QString::arg, which would also expand a "%1" inside a name.
    return QLatin1Char('[') + QString::number(Index) + QStringLiteral("] ") +
           DecodeWindows1252(Name) + QLatin1Char('(') +
           QString::number(ProductID, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
           QLatin1Char(')');
}

} // namespace

void TMainForm::DeviceDetectButtonClick() {
    RunGuarded(FReport, [this] {
        DeviceIndex = -1;
        DeviceCombo->clear();
        for (uint32_t Index = 0; Index < DeviceSlots; ++Index)
            FLibrary.VORDAX_CloseDevice(Index);
        const uint32_t Mask = FLibrary.GetDevices();
        for (uint32_t Index = 0; Index < DeviceSlots; ++Index) {
            if ((Mask & (1u << Index)) == 0)
                continue;
            char Name[NameCapacity] = {};
            uint32_t ProductID = 0;
            uint32_t NameLength = NameCapacity;
            if (FLibrary.QueryDeviceInfo(Index, &ProductID, &NameLength, Name, nullptr, nullptr) !=
                    0 ||
                ProductID != VORDAX_PRODUCT_ID)
                continue;
            // A library that claims a longer name than the buffer holds gets no read past it. A
            // zero inside the name ends it, as a C string would: names padded with zeros up to
            // the length they report show plainly.
            std::string_view Bytes(Name, std::min(NameLength, NameCapacity));
            Bytes = Bytes.substr(0, Bytes.find('\0'));
            DeviceCombo->addItem(EntryText(Index, ProductID, Bytes));
            // Qt selects the first entry added to an empty list; until the list is complete
            // nothing is selected, so an error midway leaves no selection beside DeviceIndex -1.
            DeviceCombo->setCurrentIndex(-1);
        }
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
