// A request to a local TLS server whose certificate the test makes and trusts.
#include <QProcess>
#include <QSslConfiguration>

#include "HttpFixture.h"

namespace {

using Https = HttpFixture;

TEST_F(Https, ARequestToATrustedLocalServerCompletes) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", qpath("key.pem"), "-out",
                              qpath("cert.pem")});
    if (!openssl.waitForStarted()) GTEST_SKIP() << "no openssl command to make a certificate";
    // Key generation gets up to 60 seconds.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    const QSslCertificate certificate(readFile("cert.pem"));
    const QSslKey key(readFile("key.pem"), QSsl::Rsa);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(key.isNull());

    TestHttpServer tls(certificate, key);
    // Kept so that the process-wide default can be put back once the trusting configuration is no
    // longer needed.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    // Before the certificate is trusted the request fails; afterwards it completes.
    fetch({request(tls.url("/status/200", "https"))});
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (HttpEvent{5, 0}));

    QSslConfiguration trusting = previous;
    // The certificate is added to a copy of the existing CA list, so the other trusted authorities
    // stay trusted.
    trusting.setCaCertificates(previous.caCertificates() << certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    events.clear();
    std::string body;
    // Collects the body bytes that each event carries.
    onEvent = [&](TInt32 response) { body += bodyOf(response); };
    fetch({request(tls.url("/status/200", "https"))});
    bool idle = waitIdle();
    ASSERT_TRUE(idle);
    EXPECT_EQ(events, (std::vector<HttpEvent>{{1, 200}, {2, 200}, {3, 200}}));
    EXPECT_EQ(body, "body");

    // Redirects stay on https: within it they are followed, to http never.
    events.clear();
    // Redirects from the TLS server to the plain fixture server; the check at the end proves the
    // plain server never got that request.
    const std::string downgrade = "/to/302?" + server.url("/echo/plain");
    fetch({request(tls.url("/to/302?/status/200", "https")), request(tls.url(downgrade.c_str(), "https"))});
    idle = waitIdle();
    // The default configuration is restored before the assertion on idle, so a failed wait does
    // not leave the certificate trusted for later tests.
    QSslConfiguration::setDefaultConfiguration(previous);
    ASSERT_TRUE(idle);
    EXPECT_EQ(events, (std::vector<HttpEvent>{{1, 200}, {2, 200}, {3, 200}, {5, 0}}));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
