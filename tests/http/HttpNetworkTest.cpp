// Requests against the local server: what is sent, the events the observer
// gets, the queue, suspension, failures and the collector.
#include <QRegularExpression>
#include <map>

#include "FileStreams.h"
#include "HttpFixture.h"
#include "StreamHolder.h"

namespace {

using Http = HttpFixture;

constexpr HttpEvent kHeaders200{1, 200};
constexpr HttpEvent kData200{2, 200};
constexpr HttpEvent kDone200{3, 200};

TEST_F(Http, TheMethodFollowsTheBodyAndThePortTheRequest) {
    // The kind belongs to the form, so each request has its own.
    const TInt32 form = make(kCreateForm);
    run(kSetTextField, {form, str("a"), str("b c"), str(""), str("")});
    const TInt32 form2 = make(kCreateForm);
    run(kSetTextField, {form2, str("a"), str("b c"), str(""), str("")});
    const TInt32 emptyForm = make(kCreateForm);
    const TInt32 get = request(server.url("/echo/get"));
    const TInt32 bytes = request(server.url("/echo/bytes"), kCreateBytesRequest, {stack.newBytes({'x', 0, 'y'})});
    const TInt32 emptyBytes = request(server.url("/echo/none"), kCreateBytesRequest, {stack.newBytes({})});
    // Kind 1 puts the fields in the query only; kind 2 sends them as the body too.
    const TInt32 query = request(server.url("/echo/q"), kCreateFormRequest, {form, 1});
    const TInt32 posted = request(server.url("/echo/p"), kCreateFormRequest, {form2, 2});
    const TInt32 noFields = request(server.url("/echo/f"), kCreateFormRequest, {emptyForm, 2});
    // The port given with the request replaces the URL's; 80 leaves it.
    const TInt32 ported = make(kCreatePlainRequest, {observer(), str("http://127.0.0.1/echo/port"), 4096, server.port()});
    fetch({get, bytes, emptyBytes, query, posted, noFields, ported});
    ASSERT_TRUE(waitIdle());

    const std::vector<RecordedRequest> seen = server.requests();
    const struct {
        const char* method;
        const char* target;
        QByteArray body;
        const char* contentType;
    } expected[] = {
        {"GET", "/echo/get", "", ""},
        {"POST", "/echo/bytes", QByteArray("x\0y", 3), nullptr},
        {"GET", "/echo/none", "", ""},
        {"GET", "/echo/q?a=b+c", "", "application/x-www-form-urlencoded"},
        {"POST", "/echo/p?a=b+c", "a=b+c", "application/x-www-form-urlencoded"},
        {"GET", "/echo/f", "", "application/x-www-form-urlencoded"},
        {"GET", "/echo/port", "", ""},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].target);
        EXPECT_EQ(seen[i].method, expected[i].method);
        EXPECT_EQ(seen[i].target, expected[i].target);
        EXPECT_EQ(seen[i].body, expected[i].body);
        if (expected[i].contentType) {
            EXPECT_EQ(seen[i].header("Content-Type"), expected[i].contentType);
        }
    }
    // Every request ran to its end and told its observer.
    EXPECT_EQ(std::count(events.begin(), events.end(), kDone200), 7);
    EXPECT_EQ(observers, std::vector<TInt32>(events.size(), observer()));
}

TEST_F(Http, AMultipartFormIsSentByteForByte) {
    writeFile("app/photo.jpg", QByteArray("\xff\xd8 binary\r\n--\0 data", 19));
    auto input = std::make_unique<VANTEL::FileInputStream>();
    ASSERT_TRUE(input->open(path("app/photo.jpg")));
    const TInt32 holder =
        stack.variable({stack.heap().createObject<StreamHolder>(StreamHolder::kHeapType, std::move(input))});

    const TInt32 form = make(kCreateForm);
    run(kSetTextField, {form, str("title"), str("Caf\xc3\xa9"), str(""), str("")});
    run(kSetStreamField, {form, str("photo"), holder, str("image/jpeg"), str("photo.jpg")});
    run(kSetTextField, {form, str("note"), str("n"), str("text/plain"), str("")});
    const TInt32 r = request(server.url("/echo/upload"), kCreateFormRequest, {form, 2});
    run(kSetHeader, {r, str("X-Custom"), str("kept")});
    fetch({r});
    ASSERT_TRUE(waitIdle());

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    const QByteArray contentType = seen[0].header("Content-Type");
    const QRegularExpressionMatch m =
        QRegularExpression("^multipart/form-data; boundary=([A-Z]{40})$").match(QString::fromLatin1(contentType));
    ASSERT_TRUE(m.hasMatch()) << contentType.toStdString();
    const QByteArray b = m.captured(1).toLatin1();
    const QByteArray expected = "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCaf\xe9\r\n"
                                "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"photo.jpg\"\r\n"
                                "Content-Type: image/jpeg\r\n\r\n" +
                                QByteArray("\xff\xd8 binary\r\n--\0 data", 19) +
                                "\r\n--" + b +
                                "\r\nContent-Disposition: form-data; name=\"note\"\r\nContent-Type: text/plain\r\n\r\n"
                                "n\r\n--" + b + "--";
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/echo/upload");  // no query for a multipart form
    EXPECT_EQ(seen[0].body, expected);
    EXPECT_EQ(seen[0].header("X-Custom"), "kept");

    // A changed form is built again; an unchanged one keeps its body.
    const QByteArray first = object<HttpForm>(form).body();
    run(kSetTextField, {form, str("note"), str("changed"), str("text/plain"), str("")});
    fetch({r});
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(server.requests().back().body.contains("\r\n\r\nchanged\r\n"));
    EXPECT_NE(object<HttpForm>(form).body(), first);
}

TEST_F(Http, ClientsThatStartAtOnceSendTheirBodies) {
    writeFile("app/body.txt", "from a file");
    auto input = std::make_unique<VANTEL::FileInputStream>();
    ASSERT_TRUE(input->open(path("app/body.txt")));
    const TInt32 holder =
        stack.variable({stack.heap().createObject<StreamHolder>(StreamHolder::kHeapType, std::move(input))});
    const TInt32 form = make(kCreateForm);
    run(kSetTextField, {form, str("k"), str("v"), str(""), str("")});
    // target, observer, URL, [body or form and kind], port, ignored
    make(kCreateClientAndStart, {observer(), str(server.url("/echo/34")), 80, 0});
    make(kCreateClientAndStartForm, {observer(), str(server.url("/echo/35")), form, 2, 80, 0});
    make(kCreateClientAndStartStream, {observer(), str(server.url("/echo/51")), holder, 80});
    make(kCreateClientAndStartBytes, {observer(), str(server.url("/echo/52")), stack.newBytes({'b', 'y'}), 80});
    ASSERT_TRUE(waitIdle());
    std::map<QByteArray, QByteArray> sent;
    for (const RecordedRequest& r : server.requests()) sent[r.method + " " + r.target] = r.body;
    EXPECT_EQ(sent, (std::map<QByteArray, QByteArray>{{"GET /echo/34", ""},
                                                      {"POST /echo/35?k=v", "k=v"},
                                                      {"POST /echo/51", "from a file"},
                                                      {"POST /echo/52", "by"}}));
    EXPECT_EQ(std::count(events.begin(), events.end(), kDone200), 4);
}

TEST_F(Http, TheReadBufferSizeBoundsWhatOneEventBrings) {
    std::vector<size_t> sizes;
    onEvent = [&](TInt32 response) { sizes.push_back(bodyOf(response).size()); };
    const TInt32 r = request(server.url("/size/200000"));
    run(kSetReadBufferSize, {r, 1000});
    fetch({r});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events.back(), kDone200);
    size_t total = 0;
    for (size_t n : sizes) total += n;
    EXPECT_EQ(total, 200000u);
    // The network layer may hold one buffer more than the reply's own.
    EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), 2000u);
    EXPECT_GE(sizes.size(), 100u);
}

TEST_F(Http, AFormWhoseFileCannotBeReadSendsNothing) {
    writeFile("app/gone.txt", "never sent");
    auto input = std::make_unique<VANTEL::FileInputStream>();
    ASSERT_TRUE(input->open(path("app/gone.txt")));
    input->close();
    const TInt32 holder =
        stack.variable({stack.heap().createObject<StreamHolder>(StreamHolder::kHeapType, std::move(input))});
    const TInt32 form = make(kCreateForm);
    run(kSetStreamField, {form, str("file"), holder, str("text/plain"), str("gone.txt")});
    fetch({request(server.url("/echo/form"), kCreateFormRequest, {form, 2}), request(server.url("/echo/after"))});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events, (std::vector<HttpEvent>{{5, 0}, kHeaders200, kData200, kDone200}));
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/echo/after");
}

TEST_F(Http, ABodyInThreeChunksGivesOneDataEventEach) {
    std::vector<std::string> taken;
    onEvent = [&](TInt32 response) { taken.push_back(bodyOf(response)); };
    fetch({request(server.url("/chunks"))});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events, (std::vector<HttpEvent>{kHeaders200, kData200, kData200, kData200, kDone200}));
    // Taking the body gives what came since the last take.
    EXPECT_EQ(taken, (std::vector<std::string>{"", "aaa", "bbb", "ccc", ""}));
}

TEST_F(Http, StatusReasonAndHeadersReachTheResponse) {
    TInt32 lastResponse = 0;
    onEvent = [&](TInt32 response) { lastResponse = response; };
    fetch({request(server.url("/status/201"))});
    ASSERT_TRUE(waitIdle());
    ASSERT_NE(lastResponse, 0);
    EXPECT_EQ(call(kStatusCode, {lastResponse}), 201);
    EXPECT_EQ(text(kReasonPhrase, {lastResponse}), "Custom Reason");
    EXPECT_EQ(call(kState, {lastResponse}), 3);
    EXPECT_EQ(text(kHeaderValue, {lastResponse, str("x-test")}), "yes");
    EXPECT_EQ(text(kHeaderValue, {lastResponse, str("content-length")}), "4");
    EXPECT_EQ(bodyOf(lastResponse), "body");
    // The response names its request.
    const TInt32 requestHandle = call(kRequestOf, {lastResponse});
    EXPECT_EQ(text(kUrl, {requestHandle}), server.url("/status/201"));
}

TEST_F(Http, EveryFailureEndsItsRequestAndTheNextOneRuns) {
    const TInt32 silent = request(server.url("/silent"));
    run(kSetTimeout, {silent, 300});
    const TInt32 stalled = request(server.url("/size/100000"));
    const struct {
        TInt32 request;
        std::vector<HttpEvent> events;
    } cases[] = {
        {silent, {{4, 0}}},
        {request(server.url("/reset")), {{5, 0}}},
        {request(server.url("/malformed")), {{5, 0}}},
        {request(server.url("/longhead")), {{5, 0}}},
        // A chunked body cut short: what arrived, then the error.
        {request(server.url("/cut")), {{1, 200}, {2, 200}, {5, 200}}},
        {request(server.url("/cutlength")), {{1, 200}, {2, 200}, {5, 200}}},
        // A redirect to itself ends when the hops run out.
        {request(server.url("/redirect")), {{5, 0}}},
        // No body: the headers still come before the end.
        {request(server.url("/empty")), {{1, 204}, {3, 204}}},
        // An HTTP error status ends with the error state, status kept.
        {request(server.url("/status/404")), {{1, 404}, {2, 404}, {5, 404}}},
        {request("http://127.0.0.1:1/refused"), {{5, 0}}},
        {stalled, {}},  // checked below: the body bound ends it, as it is not taken
        {request(server.url("/echo/last")), {kHeaders200, kData200, kDone200}},
    };
    http->context().bodyLimit = 50000;
    std::vector<TInt32> order;
    std::vector<std::vector<HttpEvent>> perRequest;
    std::map<TInt32, std::string> bodies;
    qint64 stalledHeld = 0;
    onEvent = [&](TInt32 response) {
        const TInt32 r = object<HttpResponse>(response).request;
        if (r != held(stalled)) bodies[r] += bodyOf(response);
        else stalledHeld = std::max<qint64>(stalledHeld, object<HttpResponse>(response).body.size());
        if (order.empty() || order.back() != r) {
            order.push_back(r);
            perRequest.emplace_back();
        }
        perRequest.back().push_back(events.back());
    };
    const TInt32 c = client();
    for (const auto& k : cases) run(kQueue, {c, k.request});
    run(kStartNext, {c});
    ASSERT_TRUE(waitIdle(20000));
    ASSERT_EQ(perRequest.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i], held(cases[i].request));
        if (cases[i].request == stalled) {
            EXPECT_EQ(perRequest[i].back(), (HttpEvent{5, 200}));
            continue;
        }
        EXPECT_EQ(perRequest[i], cases[i].events);
    }
    EXPECT_EQ(call(kQueuedCount, {c}), 0);
    EXPECT_EQ(bodies[held(cases[4].request)], "helloshort");
    EXPECT_EQ(bodies[held(cases[5].request)], "short");  // of the 100 bytes announced
    // The response never held more than the bound.
    EXPECT_GT(stalledHeld, 0);
    EXPECT_LE(stalledHeld, 50000);
}

TEST_F(Http, AChunkedBodyCutShortNeverEndsAsComplete) {
    // The server closes right after the last byte each time, so how the end
    // of the connection and the last bytes meet varies from run to run.
    const struct {
        const char* path;
        TInt32 state;
        std::string body;
    } cases[] = {
        {"/cutlast", 5, "helloworld"},  // no terminating empty chunk
        {"/cut", 5, "helloshort"},      // in the middle of a chunk
        {"/cutsize", 5, "hello"},       // in the middle of a chunk size
        {"/chunked", 3, "helloworld"},  // whole: it must not look cut
    };
    constexpr int kRounds = 50;
    std::map<TInt32, size_t> caseOf;
    const TInt32 c = client();
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const TInt32 r = request(server.url(cases[i].path));
            caseOf[held(r)] = i;
            run(kQueue, {c, r});
        }
    }
    std::map<TInt32, std::string> bodies;
    std::map<TInt32, std::vector<TInt32>> states;
    onEvent = [&](TInt32 response) {
        const TInt32 r = object<HttpResponse>(response).request;
        bodies[r] += bodyOf(response);
        states[r].push_back(events.back().state);
    };
    run(kStartNext, {c});
    ASSERT_TRUE(waitIdle(60000));
    ASSERT_EQ(states.size(), caseOf.size());
    std::map<std::string, int> wrong;
    for (const auto& [r, seen] : states) {
        const auto& expected = cases[caseOf[r]];
        // Headers, the bytes that came (in one or more events), the end.
        const bool right = seen.front() == 1 && seen.back() == expected.state &&
                           std::count(seen.begin(), seen.end(), 2) == TInt32(seen.size()) - 2 &&
                           bodies[r] == expected.body;
        if (!right) ++wrong[expected.path];
    }
    EXPECT_TRUE(wrong.empty()) << "runs of " << kRounds << " that ended otherwise: " << ::testing::PrintToString(wrong);
}

TEST_F(Http, RedirectsAreFollowedWithinBounds) {
    const std::vector<TUint8> payload{'x', 'y'};
    const struct {
        std::string path;
        bool post;
        std::vector<HttpEvent> events;
        const char* target;  // the request that answered, "" for none
        const char* method;
        QByteArray body;
    } cases[] = {
        {"/to/301?/echo/301", false, {kHeaders200, kData200, kDone200}, "/echo/301", "GET", ""},
        // 301 to 303 turn a POST into a GET without a body.
        {"/to/301?/echo/301p", true, {kHeaders200, kData200, kDone200}, "/echo/301p", "GET", ""},
        {"/to/302?/echo/302", true, {kHeaders200, kData200, kDone200}, "/echo/302", "GET", ""},
        {"/to/303?/echo/303", true, {kHeaders200, kData200, kDone200}, "/echo/303", "GET", ""},
        // 307 and 308 keep both.
        {"/to/307?/echo/307", true, {kHeaders200, kData200, kDone200}, "/echo/307", "POST", "xy"},
        {"/to/308?/echo/308", true, {kHeaders200, kData200, kDone200}, "/echo/308", "POST", "xy"},
        // A relative location, and one with the full address.
        {"/to/302?../echo/relative", false, {kHeaders200, kData200, kDone200}, "/echo/relative", "GET", ""},
        {"/to/302?" + server.url("/echo/full"), false, {kHeaders200, kData200, kDone200}, "/echo/full", "GET", ""},
        // Ten hops are followed, the eleventh is not.
        {"/hops/10", false, {kHeaders200, kData200, kDone200}, "/hops/0", "GET", ""},
        {"/hops/11", false, {{5, 0}}, "", "", ""},
        // Only to http and https.
        {"/to/302?file:///etc/passwd", false, {{5, 0}}, "", "", ""},
        {"/to/302?http:///no-host", false, {{5, 0}}, "", "", ""},
        // A 3xx without a location is an answer of its own.
        {"/to/302?", false, {{1, 302}, {3, 302}}, "", "", ""},
    };
    std::map<TInt32, std::vector<HttpEvent>> seen;
    onEvent = [&](TInt32 response) { seen[object<HttpResponse>(response).request].push_back(events.back()); };
    std::vector<TInt32> requests;
    const TInt32 c = client();
    for (const auto& k : cases) {
        const std::string url = server.url(k.path.c_str());
        requests.push_back(k.post ? request(url, kCreateBytesRequest, {stack.newBytes(payload)}) : request(url));
        run(kQueue, {c, requests.back()});
    }
    run(kStartNext, {c});
    ASSERT_TRUE(waitIdle(20000));
    const std::vector<RecordedRequest> recorded = server.requests();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(seen[held(requests[i])], cases[i].events);
        if (!*cases[i].target) continue;
        const auto answered = std::find_if(recorded.begin(), recorded.end(),
                                           [&](const RecordedRequest& r) { return r.target == cases[i].target; });
        ASSERT_NE(answered, recorded.end());
        EXPECT_EQ(answered->method, cases[i].method);
        EXPECT_EQ(answered->body, cases[i].body);
        EXPECT_EQ(answered->header("Content-Type").isEmpty(), answered->method == "GET");
    }
}

TEST_F(Http, ARedirectToAnotherSiteDropsCredentials) {
    TestHttpServer other;
    const TInt32 r = request(server.url(("/to/307?" + other.url("/echo/elsewhere")).c_str()), kCreateBytesRequest,
                             {stack.newBytes({'b'})});
    run(kSetHeader, {r, str("Authorization"), str("Basic c2VjcmV0")});
    run(kSetHeader, {r, str("Cookie"), str("session=1")});
    run(kSetHeader, {r, str("X-Kept"), str("yes")});
    fetch({r});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events.back(), kDone200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Basic c2VjcmV0");
    const std::vector<RecordedRequest> there = other.requests();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].method, "POST");
    EXPECT_EQ(there[0].body, "b");
    EXPECT_EQ(there[0].header("X-Kept"), "yes");
    EXPECT_EQ(there[0].header("Authorization"), "");
    EXPECT_EQ(there[0].header("Cookie"), "");
}

TEST_F(Http, AUserInTheUrlIsSentAsBasicCredentials) {
    // "user:pa ss" in the URL; a header the application sets wins.
    const std::string address = server.url("/echo/auth");
    const std::string withUser = "http://user:pa%20ss@" + address.substr(std::string("http://").size());
    const TInt32 fromUrl = request(withUser);
    const TInt32 ownHeader = request(withUser);
    run(kSetHeader, {ownHeader, str("Authorization"), str("Bearer t")});
    fetch({fromUrl, ownHeader});
    ASSERT_TRUE(waitIdle());
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("Authorization"), "Basic " + QByteArray("user:pa ss").toBase64());
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer t");
}

TEST_F(Http, SuspendHoldsTheQueueAndStartNextResumesIt) {
    const TInt32 slow = request(server.url("/chunks"));
    const TInt32 next = request(server.url("/echo/next"));
    TInt32 c = 0;
    onEvent = [&](TInt32) {
        if (events.size() == 2) run(kSuspend, {c});  // after the first data
    };
    c = fetch({slow, next});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events, (std::vector<HttpEvent>{kHeaders200, kData200}));
    EXPECT_EQ(call(kQueuedCount, {c}), 2);
    spin(400);  // nothing runs by itself
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(server.requests().size(), 1u);

    // Resuming sends the suspended request again, then the next one.
    onEvent = nullptr;
    events.clear();
    run(kStartNext, {c});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events, (std::vector<HttpEvent>{kHeaders200, kData200, kData200, kData200, kDone200, kHeaders200,
                                              kData200, kDone200}));
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].target, "/chunks");
    EXPECT_EQ(seen[2].target, "/echo/next");

    // Removing from the queue drops every occurrence.
    run(kQueue, {c, next});
    run(kQueue, {c, slow});
    run(kQueue, {c, next});
    run(kRemoveQueued, {c, next});
    EXPECT_EQ(call(kQueuedCount, {c}), 1);
}

// A machine whose "main" turns the event loop for a while, as a native that
// waits for something could.
class SpinningMachine final : public TestMachine {
public:
    static constexpr TInt32 kSpin = 99;
    std::function<void()> whileRunning;
    void nativeCall(TInt32 group, TInt32 index) override {
        if (group == TInt32(NativeGroup::Debug) && index == kSpin) {
            whileRunning();
            return;
        }
        TestMachine::nativeCall(group, index);
    }
};

TEST_F(Http, NoEventIsDeliveredWhileTheMachineRunsBytecode) {
    SpinningMachine machine;
    machine.loadImage(mainImage("  NATIVE Debug 99"));
    http->context().vm = &machine;
    size_t duringMain = 0;
    machine.whileRunning = [&] {
        spin(800);  // the whole reply arrives meanwhile
        duringMain = events.size();
    };
    std::string body;
    onEvent = [&](TInt32 response) { body += bodyOf(response); };
    fetch({request(server.url("/chunks"))});
    machine.invoke("main");
    EXPECT_EQ(duringMain, 0u);
    EXPECT_TRUE(events.empty());
    // Afterwards, in order: what arrived meanwhile is one data event.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events, (std::vector<HttpEvent>{kHeaders200, kData200, kDone200}));
    EXPECT_EQ(body, "aaabbbccc");
}

TEST_F(Http, ARunningClientOutlivesTheApplicationsReferences) {
    const TInt32 c = make(kCreateClientAndStart, {observer(), str(server.url("/chunks")), 80, 0});
    const TInt32 client = held(c);
    ASSERT_TRUE(http->hasPendingWork());
    // Nothing of the application refers to the client, its request or its response now.
    HeapEntry::ofReference(c)->words()[0] = 0;
    stack.heap().collect();
    ASSERT_TRUE(stack.vm.isLive(client));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back(), kDone200);
    // Once its request has ended the client is the collector's like any object.
    stack.heap().collect();
    EXPECT_FALSE(stack.vm.isLive(client));
}

TEST_F(Http, ASuspendedClientIsNoRoot) {
    // A suspended client waits for the application: once the application
    // drops it, it goes with its queued requests.
    const TInt32 first = request(server.url("/silent"));
    const TInt32 second = request(server.url("/echo"));
    const TInt32 c = fetch({first, second});
    run(kSuspend, {c});
    EXPECT_FALSE(http->hasPendingWork());
    const TInt32 client = held(c);
    const TInt32 queued[] = {held(first), held(second)};
    stack.heap().addRoot(client);
    stack.heap().collect();
    for (TInt32 r : queued) EXPECT_TRUE(stack.vm.isLive(r));
    EXPECT_EQ(call(kQueuedCount, {stack.variable({client})}), 2);
    stack.heap().removeRoot(client);
    stack.heap().collect();
    EXPECT_FALSE(stack.vm.isLive(client));
    for (TInt32 r : queued) EXPECT_FALSE(stack.vm.isLive(r));
}

}  // namespace
