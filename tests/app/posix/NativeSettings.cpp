#include "NativeSettings.h"

void ForgetNativeSettings() {}
