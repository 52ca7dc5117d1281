/*
 * Tests HttpRequestParser through its incremental cycle: bytes go in with Feed, Next says whether
 * a whole Request is ready, more bytes are needed, or the stream is Refused, and Request or
 * Refusal then gives the result. Each test builds its own parser, so no state is shared between
 * tests. The tests cover framing across arbitrary splits, the 100-continue handshake, and the
 * statuses given for ambiguous or oversized input.
 */
#include "HttpRequestParser.h"

#include <QTest>

class TestHttpRequestParser : public QObject {
    Q_OBJECT
private slots:
    // Requests come in pieces and several at once; each is read whole, in
    // order, however the bytes fall.
    void requestsAreReadWholeHoweverTheyArrive()
    {
        // The leading CRLF before the first request line is skipped, and the length list "5, 5" is
        // taken because its values agree. The second request starts right after the five body
        // bytes, so its start is found only by counting the body.
        const QByteArray two = "\r\nPUT /api/v1/routing/A?x=1 HTTP/1.1\r\nHost: h\r\n"
                               "Content-Length: 5, 5\r\n\r\nhello"
                               "GET /b%20c HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
        // Pieces of 1 byte split every CRLF and the percent escape, 7 cuts at uneven places, and
        // the whole size delivers both requests in one Feed.
        for (const int piece : {1, 7, int(two.size())}) {
            HttpRequestParser parser;
            QList<HttpRequest> read;
            for (qsizetype at = 0; at < two.size(); at += piece) {
                parser.Feed(two.mid(at, piece));
                // Next is drained after every Feed because one Feed can finish more than one
                // request. With the whole-size piece, both requests are read from a single call.
                while (parser.Next() == HttpRequestParser::Step::Request)
                    read << parser.Request();
            }
            QCOMPARE(read.size(), 2);
            QCOMPARE(read[0].method, QByteArray("PUT"));
            QCOMPARE(read[0].url.path(), QStringLiteral("/api/v1/routing/A"));
            QCOMPARE(read[0].url.query(), QStringLiteral("x=1"));
            QCOMPARE(read[0].body, QByteArray("hello"));
            QCOMPARE(read[0].Header("host"), QByteArray("h"));
            QVERIFY(read[0].KeepsAlive());
            QCOMPARE(read[1].url.path(), QStringLiteral("/b c"));
            QCOMPARE(read[1].minorVersion, 0);
            // Even with "Connection: keep-alive", the HTTP/1.0 request is expected not to keep the
            // connection alive.
            QVERIFY(!read[1].KeepsAlive());
        }
    }

    // A client that waits to be asked for its body is asked once.
    void aWaitingBodyIsAskedFor()
    {
        HttpRequestParser parser;
        parser.Feed(
            "PUT / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        // The head is complete but the body is not, so Next still reports NeedMore. TakeContinue
        // then reports that the client is waiting to be asked for its body.
        QCOMPARE(parser.Next(), HttpRequestParser::Step::NeedMore);
        QVERIFY(parser.TakeContinue());
        // The flag is cleared once taken, so a caller that checks after every Next sends the
        // interim reply only once.
        QVERIFY(!parser.TakeContinue());
        parser.Feed("{}");
        QCOMPARE(parser.Next(), HttpRequestParser::Step::Request);
        QCOMPARE(parser.Request().body, QByteArray("{}"));
    }

    // What could be read two ways, or is not HTTP/1.x, or is too large, is
    // refused for good, with the status that says why.
    void doubtfulRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        const QByteArray head = "PUT / HTTP/1.1\r\nHost: h\r\n";
        QTest::newRow("two lengths") << head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n"
                                     << 400;
        QTest::newRow("a length list that disagrees") << head + "Content-Length: 1, 2\r\n\r\n"
                                                      << 400;
        QTest::newRow("a negative length") << head + "Content-Length: -1\r\n\r\n" << 400;
        QTest::newRow("chunked") << head + "Transfer-Encoding: chunked\r\n\r\n" << 501;
        QTest::newRow("gzip, chunked") << head + "Transfer-Encoding: gzip, chunked\r\n\r\n" << 501;
        QTest::newRow("space before the colon") << head + "Content-Length : 1\r\n\r\nx" << 400;
        QTest::newRow("a folded line") << head + "X-A: 1\r\n  2\r\n\r\n" << 400;
        QTest::newRow("a bare LF") << QByteArray("GET / HTTP/1.1\nHost: h\r\n\r\n") << 400;
        QTest::newRow("a bare LF ending the head")
            << QByteArray("GET / HTTP/1.0\r\nHost: h\n\n") << 400;
        QTest::newRow("two Hosts") << head + "Host: other\r\n\r\n" << 400;
        QTest::newRow("HTTP/1.1 without a Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("a target that is not a path")
            << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("HTTP/9.9") << QByteArray("GET / HTTP/9.9\r\n\r\n") << 505;
        QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("lower case version") << QByteArray("GET / http/1.1\r\n\r\n") << 400;
        // The declared length alone brings the 413, before any body byte arrives.
        QTest::newRow("a body too large")
            << head +
                   "Content-Length: " + QByteArray::number(HttpRequestParser::kMostRequestBytes) +
                   "\r\n\r\n"
            << 413;
        // No blank line ends this head, so it is refused once its size passes kMostHeadBytes,
        // without waiting for the head to end.
        QTest::newRow("a head too large")
            << head + "X-A: " + QByteArray(HttpRequestParser::kMostHeadBytes, 'a') << 413;
    }
    void doubtfulRequestsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        HttpRequestParser parser;
        parser.Feed(bytes);
        QCOMPARE(parser.Next(), HttpRequestParser::Step::Refused);
        QCOMPARE(parser.Refusal().status, status);
        QVERIFY(!parser.Refusal().word.isEmpty());
        // A later, well-formed request is still refused, because a refusal holds for the rest of
        // the stream.
        parser.Feed("GET / HTTP/1.1\r\n\r\n");
        QCOMPARE(parser.Next(), HttpRequestParser::Step::Refused);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestHttpRequestParser)
#include "tst_http_request_parser.moc"
