#pragma once
// A temporary directory for file tests, with helpers that use Qt directly so
// that the code under test does not check itself.
//
// The directory comes from mkdtemp rather than QTemporaryDir: after a
// QTemporaryDir, the error record that a thrown runtime error leaves in Qt
// thread storage is no longer freed at exit, and LeakSanitizer reports it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "CAppsString.h"

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/mcb-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = QString::fromLocal8Bit(pattern);
    }
    void TearDown() override {
        if (mRoot.isEmpty()) return;
        restoreWritePermissions(mRoot);
        QDir(mRoot).removeRecursively();
    }

    QString qpath(const QString& relative) const { return QDir(mRoot).filePath(relative); }
    CAppsString path(const QString& relative) const { return CAppsString::fromQString(qpath(relative)); }
    CAppsString root() const { return CAppsString::fromQString(mRoot); }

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
    // Files made read-only by a test must not stop the clean-up.
    static void restoreWritePermissions(const QString& directory) {
        for (const QFileInfo& entry :
             QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            QFile::setPermissions(entry.filePath(), entry.permissions() | QFile::WriteOwner);
            if (entry.isDir()) restoreWritePermissions(entry.filePath());
        }
    }

    QString mRoot;
};
