#include "FileStreams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FileUtility.h"

namespace VANTEL {

namespace {

// Closes and deletes the device; the stream is closed afterwards.
void release(QFile*& device, bool& open) {
    open = false;
    if (!device) return;
    device->close();
    delete device;
    device = nullptr;
}

// Opens `path` (absolute, non-empty) in `mode`; null when that fails.
QFile* openDevice(const CAppsString& path, QIODevice::OpenMode mode) {
    if (path.isEmpty() || FileUtility::isRelative(path)) return nullptr;
    QFile* device = new QFile(FileUtility::convertSeparators(path).toQString());
    if (device->open(mode)) return device;
    delete device;
    return nullptr;
}

// `directory` and those of its parents that do not exist, deepest first.
QStringList missingDirectories(QString directory) {
    QStringList missing;
    while (!QFileInfo::exists(directory)) {
        missing.append(directory);
        const QString parent = QFileInfo(directory).absolutePath();
        if (parent == directory) break;
        directory = parent;
    }
    return missing;
}

// Length, position and seek work alike in both directions; a closed stream
// reports the failure through its own onError.
TInt64 deviceLength(Stream& stream, QFile* device) {
    if (!device) {
        stream.onError();
        return 0;
    }
    return device->size();
}

TInt64 devicePosition(Stream& stream, QFile* device) {
    if (!device) {
        stream.onError();
        return 0;
    }
    return device->pos();
}

// Positions from 0 up to the file size.
bool seekDevice(Stream& stream, QFile* device, TInt64 position) {
    if (!device || position < 0 || position > device->size()) {
        stream.onError();
        return false;
    }
    return device->seek(position);
}

}  // namespace

FileInputStream::~FileInputStream() {
    release(mDevice, mOpen);
}

bool FileInputStream::open(const CAppsString& path) {
    release(mDevice, mOpen);
    mDevice = openDevice(path, QIODevice::ReadOnly);
    mOpen = mDevice != nullptr;
    if (!mOpen) onError();
    return mOpen;
}

TInt32 FileInputStream::readByte() {
    char c;
    if (!mOpen || !mDevice->getChar(&c)) {
        onError();
        return -1;
    }
    return TUint8(c);
}

bool FileInputStream::read(void* buffer, TInt32 count) {
    if (!mOpen || count < 0) {
        onError();
        return false;
    }
    if (count == 0) return true;
    if (mDevice->read(static_cast<char*>(buffer), count) != count) {
        onError();
        return false;
    }
    return true;
}

TInt64 FileInputStream::length() {
    return deviceLength(*this, mDevice);
}

TInt64 FileInputStream::position() {
    return devicePosition(*this, mDevice);
}

bool FileInputStream::setPosition(TInt64 position) {
    return seekDevice(*this, mDevice, position);
}

bool FileInputStream::isEof() {
    return !mDevice || mDevice->atEnd();
}

void FileInputStream::close() {
    release(mDevice, mOpen);
}

FileOutputStream::~FileOutputStream() {
    release(mDevice, mOpen);
}

bool FileOutputStream::open(const CAppsString& path) {
    return attach(path, false);
}

bool FileOutputStream::openForAppending(const CAppsString& path) {
    return attach(path, true);
}

bool FileOutputStream::attach(const CAppsString& path, bool keepContents) {
    release(mDevice, mOpen);
    if (path.isEmpty() || FileUtility::isRelative(path)) {
        onError();
        return false;
    }
    const QString parent = QFileInfo(FileUtility::convertSeparators(path).toQString()).absolutePath();
    const QStringList made = missingDirectories(parent);
    // Write-only truncates; read-write is the mode that keeps the contents
    // and still lets the position move back over them.
    if (QDir().mkpath(parent))
        mDevice = openDevice(path, keepContents ? QIODevice::ReadWrite : QIODevice::WriteOnly);
    mOpen = mDevice != nullptr && (!keepContents || mDevice->seek(mDevice->size()));
    if (!mOpen) {
        // A failed open leaves no directories behind that were made for it.
        release(mDevice, mOpen);
        for (const QString& directory : made) QDir().rmdir(directory);
        onError();
    }
    return mOpen;
}

bool FileOutputStream::writeByte(TInt32 value) {
    if (!mOpen || !mDevice->putChar(static_cast<char>(value))) {
        onError();
        return false;
    }
    return true;
}

bool FileOutputStream::write(const void* buffer, TInt32 count) {
    if (!mOpen || count < 0) {
        onError();
        return false;
    }
    if (count == 0) return true;
    if (mDevice->write(static_cast<const char*>(buffer), count) != count) {
        onError();
        return false;
    }
    return true;
}

TInt64 FileOutputStream::length() {
    return deviceLength(*this, mDevice);
}

TInt64 FileOutputStream::position() {
    return devicePosition(*this, mDevice);
}

bool FileOutputStream::setPosition(TInt64 position) {
    return seekDevice(*this, mDevice, position);
}

void FileOutputStream::close() {
    release(mDevice, mOpen);
}

bool FileOutputStream::flush() {
    if (!mOpen || !mDevice->flush()) {
        onError();
        return false;
    }
    return true;
}

}  // namespace VANTEL
