#include "app/DesktopEntry.h"

#include <QApplication>
#include <QIcon>

void TieToDesktopEntry() {
    const QString Id = QStringLiteral(QUESTROVIA_APP_ID);
    QGuiApplication::setDesktopFileName(Id);
    // The icon is an SVG: Qt's SVG icon engine (libqt6svg6) draws it at every size.
    QApplication::setWindowIcon(QIcon::fromTheme(Id));
}
