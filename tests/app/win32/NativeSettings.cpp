/*
 * Deletes every value and subkey under the organisation's registry key for the current user.
 */
#include "app/NativeSettings.h"

#include <QSettings>

void ForgetNativeSettings() {
    QSettings Organisation(QStringLiteral("HKEY_CURRENT_USER\\Software\\ZORVA"),
                           QSettings::NativeFormat);
    Organisation.remove(QString());
    Organisation.sync();
}
