/*
 * A no-op: native settings here are files under QSettings::setPath's directory.
 */
#include "app/NativeSettings.h"

void ForgetNativeSettings() {}
