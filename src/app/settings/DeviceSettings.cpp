/*
 * Reads one value: a stored boolean as is, the text true in any case as true, and anything else as
 * false.
 */
#include "app/settings/DeviceSettings.h"

#include "app/settings/SettingsFiles.h"

bool LibraryInProcessSetting() {
    const QSettings Settings = OpenDeviceSettingsFile();
    const QVariant Value = Settings.value("LibraryInProcess");
    return Value.typeId() == QMetaType::Bool ? Value.toBool()
                                             : Value.toString().toLower() == QStringLiteral("true");
}
