#pragma once

// A private settings location for one test: QSettings's user scope points into a fresh temporary
// directory for as long as the object lives.

#include "app/NativeSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

class TTestSettings {
  public:
    TTestSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path());
        ForgetNativeSettings();
    }
    ~TTestSettings() { ForgetNativeSettings(); }
    TTestSettings(const TTestSettings&) = delete;
    TTestSettings& operator=(const TTestSettings&) = delete;

    QString FilePath() const { return FDir.path() + QStringLiteral("/ZORVA/Brenim.conf"); }

    void Write(const QByteArray& Content) const {
        QDir(FDir.path()).mkpath(QStringLiteral("ZORVA"));
        QFile File(FilePath());
        if (!File.open(QIODevice::WriteOnly) || File.write(Content) != Content.size())
            throw std::runtime_error("cannot write the test settings file");
    }

    // The file's bytes, or nothing when it does not exist.
    std::optional<QByteArray> Read() const {
        QFile File(FilePath());
        if (!File.open(QIODevice::ReadOnly))
            return std::nullopt;
        return File.readAll();
    }

    QString Dir() const { return FDir.path(); }

  private:
    QTemporaryDir FDir;
};
