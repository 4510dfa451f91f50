// An assembled application on the client machine and the headless services,
// with the event loop turned as the headless runner turns it: "main" queues a
// GET, a url-encoded form and a multipart form with a file field, and the
// observer method logs the state and status code of every event.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include "ClientVMFixture.h"
#include "HttpFixture.h"
#include "McbexecRun.h"

namespace {

// Main's code, written with its locals addressed by number whatever the
// stack holds above them.
class MainCode {
public:
    static constexpr int kLocals = 6;

    void op(const std::string& line, int delta) {
        text += "  " + line + "\n";
        depth += delta;
    }
    void address(int local) { op("PUSH_SLOTADDR8 " + std::to_string(local - kLocals - 1 - depth), 1); }
    void value(int local) { op("PUSH_SLOT8 " + std::to_string(local - kLocals - 1 - depth), 1); }
    void string(const std::string& name) { op("PUSH_STRING " + name, 1); }
    void number(int n) { op("PUSH_I32 " + std::to_string(n), 1); }
    void http(int opcode, int arguments, int results = 0) {
        op("EXT_NATIVE 19 " + std::to_string(opcode), results - arguments);
    }

    std::string text;
    int depth = 0;
};

// Locals of main.
enum Local { Observer = 1, UrlForm, MultipartForm, Client, Request, File };

std::string application(const TestHttpServer& server) {
    MainCode m;
    m.op("ADJUST8 " + std::to_string(MainCode::kLocals), 0);
    // The observer: an object of its own class.
    m.address(Observer);
    m.op("NEW 1 1", 1);
    m.op("DUP", 1);
    m.op("SET_CLASS Watcher", -1);
    m.op("STORE_W", -2);
    m.address(Client);
    m.number(0);
    m.http(33, 2);
    // A GET.
    m.address(Request);
    m.value(Observer);
    m.string("getUrl");
    m.number(4096);
    m.number(80);
    m.http(15, 5);
    m.address(Client);
    m.address(Request);
    m.http(36, 2);
    // A url-encoded form, sent as the body.
    m.address(UrlForm);
    m.http(39, 1);
    m.address(UrlForm);
    m.string("nameField");
    m.string("nameValue");
    m.string("empty");
    m.string("empty");
    m.http(40, 5);
    m.address(Request);
    m.value(Observer);
    m.string("formUrl");
    m.address(UrlForm);
    m.number(2);
    m.number(4096);
    m.number(80);
    m.http(16, 7);
    m.address(Client);
    m.address(Request);
    m.http(36, 2);
    // A multipart form with a file of the application directory.
    m.address(File);
    m.string("fileName");
    m.op("NATIVE FileReader 1", -2);
    m.address(MultipartForm);
    m.http(39, 1);
    m.address(MultipartForm);
    m.string("fileField");
    m.address(File);
    m.string("textPlain");
    m.string("fileName");
    m.http(43, 5);
    m.address(Request);
    m.value(Observer);
    m.string("uploadUrl");
    m.address(MultipartForm);
    m.number(2);
    m.number(4096);
    m.number(80);
    m.http(16, 7);
    m.address(Client);
    m.address(Request);
    m.http(36, 2);
    m.address(Client);
    m.http(38, 1);
    EXPECT_EQ(m.depth, 0);
    m.op("RETURN 6 7", 0);

    return R"(image "httpapp"
export "main" main main
export "<*httpobserver>.handle event<*httpresponse>" handle handle
class Watcher
method main locals 6
method handle params 2
string getUrl ")" + server.url("/echo/get") + R"("
string formUrl ")" + server.url("/echo/form") + R"("
string uploadUrl ")" + server.url("/echo/upload") + R"("
string nameField "name"
string nameValue "J. Doe & co"
string fileField "file"
string fileName "upload.txt"
string textPlain "text/plain"
string empty ""
main:
)" + m.text + R"(
# handle(observer, response): logs the state and the status code.
handle:
  PUSH_SLOT8 -2
  EXT_NATIVE 19 9
  INT_TO_STRING
  NATIVE Debug 1
  PUSH_SLOT8 -2
  EXT_NATIVE 19 7
  INT_TO_STRING
  NATIVE Debug 1
  RETURN 0 3
)";
}

class HttpApplication : public ClientVMFixture {
protected:
    static void SetUpTestSuite() { HttpFixture::ensureApplication(); }

    // Turns the event loop as the headless runner does: while an extension
    // has work under way.
    bool runEventLoop(int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (headless->extensions().hasPendingWork()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    TestHttpServer server;
};

TEST_F(HttpApplication, FetchesPostsFormsAndLogsEveryEvent) {
    writeFile("app/upload.txt", "line one\r\nline two\n");
    loadApplication(application(server));
    headless->extensions().setVirtualMachine(vm.get());
    vm->runMain();
    EXPECT_TRUE(takeLog().empty());
    ASSERT_TRUE(runEventLoop());

    // State and status of each event: headers, data, finished for each request.
    const std::vector<std::string> oneRequest{"1", "200", "2", "200", "3", "200"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), oneRequest.begin(), oneRequest.end());
    EXPECT_EQ(takeLog(), expected);

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/echo/get");
    EXPECT_EQ(seen[1].method, "POST");
    // The URL writes an escaped unreserved character as itself.
    EXPECT_EQ(seen[1].target, "/echo/form?name=J.+Doe+%26+co");
    EXPECT_EQ(seen[1].body, "name=J%2e+Doe+%26+co");
    EXPECT_EQ(seen[2].method, "POST");
    const QRegularExpressionMatch m = QRegularExpression("boundary=([A-Z]{40})$")
                                          .match(QString::fromLatin1(seen[2].header("Content-Type")));
    ASSERT_TRUE(m.hasMatch());
    const QByteArray b = m.captured(1).toLatin1();
    EXPECT_EQ(seen[2].body, "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upload.txt\"\r\n"
                                "Content-Type: text/plain\r\n\r\nline one\r\nline two\n\r\n--" +
                                b + "--");

    EXPECT_FALSE(headless->extensions().hasPendingWork());
}

// The same application through the headless runner, whose event loop runs
// while requests are under way.
TEST_F(HttpApplication, TheHeadlessRunnerWaitsForTheRequests) {
    writeFile("app/upload.txt", "line one\r\nline two\n");
    writeImage("index.mcb", application(server));
    const McbexecOutcome r = runMcbexec({qpath("app")});
    EXPECT_EQ(r.status, 0);
    const QStringList oneRequest{"1", "200", "2", "200", "3", "200"};
    EXPECT_EQ(r.logLines(), oneRequest + oneRequest + oneRequest);
    EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
