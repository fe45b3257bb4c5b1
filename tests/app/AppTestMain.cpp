// Window tests run on Qt's offscreen platform and never see the user's own settings: the settings
// location points into a temporary directory before anything can read it, and every test that
// touches settings moves it to a fresh directory of its own (TTestSettings).

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir ConfigHome;
    if (!ConfigHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigHome.path());
    QApplication Application(argc, argv);
    return RUN_ALL_TESTS();
}
