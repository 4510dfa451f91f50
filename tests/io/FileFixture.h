#pragma once
// A temporary directory for file tests, with helpers that use Qt directly so
// that the code under test does not check itself.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CAppsString.h"

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    QString qpath(const QString& relative) const { return mDir.filePath(relative); }
    CAppsString path(const QString& relative) const { return CAppsString::fromQString(qpath(relative)); }
    CAppsString root() const { return CAppsString::fromQString(mDir.path()); }

    void writeFile(const QString& relative, const QByteArray& contents) const {
        QString target = qpath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }
    QByteArray readFile(const QString& relative) const {
        QFile file(qpath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(qpath(relative)); }

    // Bytes 0, 1, ... 250, 0, 1, ...: no run repeats at a power of two.
    static QByteArray pattern(int size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i) bytes[i] = char(i % 251);
        return bytes;
    }

private:
    QTemporaryDir mDir;
};
