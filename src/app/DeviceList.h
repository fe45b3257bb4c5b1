#pragma once

// The window's device list: discovery fills DeviceCombo, and the entry chosen, by the user or as
// the first of a fresh list, names the device of the next run.

#include <QObject>
#include <cstdint>

class QComboBox;
class TLibraryCalls;

class TDeviceList : public QObject {
    Q_OBJECT

  public:
    // Calls must outlive the list; Combo is the window's DeviceCombo.
    TDeviceList(TLibraryCalls& Calls, QComboBox* Combo, QObject* Parent = nullptr);

    // Lists the supported devices the library finds and chooses the first. An error midway leaves
    // the entries found so far, none of them selected, and no device chosen.
    void Detect();
    // Chooses the device of the selected entry, whose text begins "[index]".
    void TakeSelection();

  signals:
    // The device of the selected entry, -1 when none; it reaches the library unchanged (as
    // 0xFFFFFFFF). Told as soon as it is known, before anything that may fail.
    void Chosen(int32_t DeviceIndex);

  private:
    TLibraryCalls& FCalls;
    QComboBox* FCombo;
};
