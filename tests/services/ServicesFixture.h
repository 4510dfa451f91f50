#pragma once
// Headless services over an application directory "app" inside a fresh
// temporary directory, so that paths escaping the application directory still
// land in the test's own space. Log lines written to standard error are
// collected in `errorOutput`.
#include <QDirIterator>
#include <QMap>
#include <memory>
#include <sstream>

#include "../io/FileFixture.h"
#include "Services/HeadlessServices.h"

class ServicesFixture : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(qpath("app")));
        headless = std::make_unique<HeadlessServices>(path("app"), errorOutput);
        services = headless.get();
    }
    void TearDown() override {
        headless.reset();
        FileFixture::TearDown();
    }

    // Every file and directory under the temporary directory with the
    // contents of the files; directories map to "<dir>".
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> entries;
        QDir root(qpath("."));
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString entry = it.next();
            entries[root.relativeFilePath(entry)] =
                it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(root.relativeFilePath(entry));
        }
        return entries;
    }

    std::ostringstream errorOutput;
    std::unique_ptr<HeadlessServices> headless;
    FrameworkServices* services = nullptr;
};
