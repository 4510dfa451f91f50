// Every file service refuses the empty path and any path containing "..", ":"
// or "|", and touches nothing. The fixture makes each refused path name
// something that exists, so a service that skipped the rules would succeed or
// change the tree.
#include <gtest/gtest.h>

#include <functional>

#include "FileStreams.h"
#include "OString.h"
#include "ServicesFixture.h"

namespace {

class PathRules : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        writeFile("outside.txt", "outside");
        writeFile("app/victim.txt", "keep");
        writeFile("app/victimdir/inner.txt", "inner");
        writeFile("app/sub/placeholder.txt", "");
        writeFile("app/a:b", "colon");
        writeFile("app/a|b", "bar");
        writeFile("app/d:ir/inner.txt", "colon dir");
        writeFile("app/d|ir/inner.txt", "bar dir");
    }
};

// Spellings that would reach an existing file or directory if they were let through.
const char* const kRefusedPaths[] = {
    "",                      // the application directory itself
    "..",                    // the directory above it
    "../outside.txt",        // a file above it
    "sub/../victim.txt",     // a file inside, reached through ".."
    "sub/../victimdir",      // a directory inside, reached through ".."
    "sub\\..\\victim.txt",   // ".." with the other separator
    "a:b",                   // existing names with ":" and "|"
    "d:ir",                  //
    "a|b",                   //
    "d|ir",                  //
    "victimdir/inner.txt|",  // the texts anywhere in the path
    ":victim.txt",           //
};

struct FileService {
    const char* name;
    // True when the service reported success.
    std::function<bool(FrameworkServices&, const CAppsString&)> call;
};

bool openedForWriting(FrameworkServices& s, const CAppsString& path, TInt32 mode) {
    std::unique_ptr<VANTEL::FileOutputStream> stream(s.openFileForWriting(path, mode));
    return stream != nullptr;
}

// The listing also must leave its output vectors alone.
bool listed(FrameworkServices& s, const CAppsString& path) {
    Vec<CAppsString> files, directories;
    files.append(CAppsString("seed"));
    directories.append(CAppsString("seed"));
    bool ok = s.listDirectory(path, files, directories);
    return ok || files.size() != 1 || directories.size() != 1;
}

const FileService kFileServices[] = {
    {"openFileForWriting(mode 0)",
     [](FrameworkServices& s, const CAppsString& p) { return openedForWriting(s, p, 0); }},
    {"openFileForWriting(mode 1)",
     [](FrameworkServices& s, const CAppsString& p) { return openedForWriting(s, p, 1); }},
    {"openFileForReading",
     [](FrameworkServices& s, const CAppsString& p) {
         std::unique_ptr<VANTEL::FileInputStream> stream(s.openFileForReading(p));
         return stream != nullptr;
     }},
    {"deleteFile", [](FrameworkServices& s, const CAppsString& p) { return s.deleteFile(p); }},
    {"fileExists", [](FrameworkServices& s, const CAppsString& p) { return s.fileExists(p); }},
    {"moveFile(from)", [](FrameworkServices& s, const CAppsString& p) { return s.moveFile(p, "moved"); }},
    {"moveFile(to)", [](FrameworkServices& s, const CAppsString& p) { return s.moveFile("victim.txt", p); }},
    {"listDirectory", listed},
    {"createDirectory", [](FrameworkServices& s, const CAppsString& p) { return s.createDirectory(p); }},
    {"deleteDirectory", [](FrameworkServices& s, const CAppsString& p) { return s.deleteDirectory(p); }},
    {"renameDirectory(old)",
     [](FrameworkServices& s, const CAppsString& p) { return s.renameDirectory(p, "renamed"); }},
    {"renameDirectory(new)",
     [](FrameworkServices& s, const CAppsString& p) { return s.renameDirectory("victimdir", p); }},
    {"directoryExists", [](FrameworkServices& s, const CAppsString& p) { return s.directoryExists(p); }},
};

TEST_F(PathRules, EveryFileServiceRefusesAndTouchesNothing) {
    const auto before = snapshot();
    for (const char* refused : kRefusedPaths) {
        for (const FileService& service : kFileServices) {
            EXPECT_FALSE(service.call(*services, CAppsString(refused))) << service.name << " \"" << refused << "\"";
            ASSERT_EQ(snapshot(), before) << service.name << " \"" << refused << "\"";
        }
    }
}

TEST_F(PathRules, SetLogFileRefusesAndCreatesNothing) {
    const auto before = snapshot();
    for (const char* refused : kRefusedPaths) {
        if (!*refused) continue;  // the empty path stops file logging instead
        OString path(refused);
        EXPECT_FALSE(services->setLogFile(&path)) << refused;
        services->log(OString("line"));
        EXPECT_EQ(snapshot(), before) << refused;
    }
}

TEST_F(PathRules, SameNamesWithoutTheForbiddenTextsPass) {
    // The control group: the rules refuse only what they name.
    EXPECT_TRUE(services->fileExists("victim.txt"));
    EXPECT_TRUE(services->fileExists("sub/./placeholder.txt"));
    EXPECT_TRUE(services->fileExists("./victim.txt"));
    EXPECT_FALSE(services->fileExists("victimdir/../victim.txt"));
    EXPECT_TRUE(services->directoryExists("victimdir"));
    EXPECT_TRUE(services->directoryExists("sub/."));
}

}  // namespace
