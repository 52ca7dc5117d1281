#include "RackConfig.h"
#include "RateLimiter.h"
#include "ServiceOptions.h"
#include "TokenFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString TokenFile(const QTemporaryDir& dir, const QByteArray& token, QFile::Permissions permissions)
{
    const QString path = dir.filePath(QStringLiteral("token"));
    QFile file(path);
    file.remove();
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(token + "\n");
    file.close();
    file.setPermissions(permissions);
    return path;
}
} // namespace

class TestServiceOptions : public QObject {
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::newRow("TCP, the defaults") << QStringList{"--tcp", "127.0.0.9"} << "";
        QTest::newRow("serial, any free port")
            << QStringList{"--serial", "/dev/ttyUSB0", "--listen", "127.0.0.3:0"} << "";
        QTest::newRow("no matrix") << QStringList{} << "give a matrix";
        QTest::newRow("a rack of two")
            << QStringList{"--tcp", "127.0.0.9", "--serial", "/dev/ttyUSB0"} << "";
        QTest::newRow("a name before its matrix")
            << QStringList{"--name", "bar", "--tcp", "127.0.0.9"} << "names no matrix";
        QTest::newRow("one matrix named twice")
            << QStringList{"--tcp", "127.0.0.9", "--name", "bar", "--name", "hall"}
            << "names no matrix";
        QTest::newRow("two matrices of one name")
            << QStringList{"--tcp",    "127.0.0.9",    "--name", "bar",
                           "--serial", "/dev/ttyUSB0", "--name", "bar"}
            << "two matrices are called 'bar'";
        QTest::newRow("a name with a slash")
            << QStringList{"--tcp", "127.0.0.9", "--name", "bar/1"} << "--name takes";
        QTest::newRow("a rack's file not there yet")
            << QStringList{"--config", "/nonexistent/rack.json"} << "";
        QTest::newRow("a rack's file that is no rack")
            << QStringList{"--config", QStringLiteral(__FILE__)} << "matrices";
        QTest::newRow("an MQTT id for a rack")
            << QStringList{"--tcp",  "127.0.0.9", "--serial",  "/dev/ttyUSB0",
                           "--mqtt", "mqtt://b",  "--mqtt-id", "x"}
            << "--mqtt-id";
        QTest::newRow("a host name") << QStringList{"--tcp", "matrix.local"} << "dotted IPv4";
        QTest::newRow("a matrix not remembered") << QStringList{"--matrix", "Stage"} << "Stage";
        QTest::newRow("no port") << QStringList{"--tcp", "127.0.0.9", "--listen", "127.0.0.1"}
                                 << "ADDR:PORT";
        QTest::newRow("not an address")
            << QStringList{"--tcp", "127.0.0.9", "--listen", "here:80"} << "ADDR:PORT";
        QTest::newRow("every network, no token")
            << QStringList{"--tcp", "127.0.0.9", "--listen", "0.0.0.0:8080"} << "--token-file";
        QTest::newRow("another machine's address, no token")
            << QStringList{"--tcp", "127.0.0.9", "--listen", "192.168.1.20:8080"} << "--token-file";
        QTest::newRow("a negative rate")
            << QStringList{"--tcp", "127.0.0.9", "--rate", "-1"} << "--rate";
        QTest::newRow("follow not a number")
            << QStringList{"--tcp", "127.0.0.9", "--follow-ms", "often"} << "--follow-ms";
        QTest::newRow("connections per address for a proxy")
            << QStringList{"--tcp", "127.0.0.9", "--connections-per-address", "64"} << "";
        QTest::newRow("more per address than in all")
            << QStringList{"--tcp", "127.0.0.9", "--connections-per-address", "129"} << "1..128";
        QTest::newRow("no connections per address")
            << QStringList{"--tcp", "127.0.0.9", "--connections-per-address", "0"} << "1..128";
        QTest::newRow("a stray word") << QStringList{"--tcp", "127.0.0.9", "now"} << "'now'";
        QTest::newRow("names and origins for browsers")
            << QStringList{"--tcp",          "127.0.0.9",          "--host",
                           "matrix.local",   "--allow-origin",     "http://panel.local:8000",
                           "--allow-origin", "https://hub.example"}
            << "";
        QTest::newRow("a host with its port")
            << QStringList{"--tcp", "127.0.0.9", "--host", "matrix.local:8080"} << "--host";
        QTest::newRow("an origin with a path")
            << QStringList{"--tcp", "127.0.0.9", "--allow-origin", "http://panel.local/x"}
            << "--allow-origin";
        QTest::newRow("an origin without a scheme")
            << QStringList{"--tcp", "127.0.0.9", "--allow-origin", "panel.local"}
            << "--allow-origin";
        const QStringList tcp{"--tcp", "127.0.0.9"};
        QTest::newRow("a broker") << tcp + QStringList{"--mqtt", "mqtt://broker.local"} << "";
        QTest::newRow("a broker over TLS with its CA")
            << tcp + QStringList{"--mqtt", "mqtts://broker.local", "--mqtt-ca", "/etc/passwd"}
            << "";
        QTest::newRow("a CA file not there")
            << tcp + QStringList{"--mqtt", "mqtts://broker.local", "--mqtt-ca", "/nowhere/ca.pem"}
            << "cannot read /nowhere/ca.pem";
        QTest::newRow("a password without a user")
            << tcp + QStringList{"--mqtt", "mqtt://broker.local", "--mqtt-password-file",
                                 "/nowhere/password"}
            << "--mqtt-password-file needs --mqtt-user";
        QTest::newRow("credentials in the address")
            << tcp + QStringList{"--mqtt", "mqtt://hub:secret@broker.local"} << "--mqtt-user";
        QTest::newRow("not an MQTT address")
            << tcp + QStringList{"--mqtt", "http://broker.local"} << "mqtt://HOST";
        QTest::newRow("a topic in the address")
            << tcp + QStringList{"--mqtt", "mqtt://broker.local/matrix"} << "mqtt://HOST";
        QTest::newRow("MQTT options without a broker")
            << tcp + QStringList{"--mqtt-user", "hub"} << "--mqtt-user needs --mqtt";
        QTest::newRow("a CA without TLS")
            << tcp + QStringList{"--mqtt", "mqtt://broker.local", "--mqtt-ca", "/etc/ca.pem"}
            << "mqtts://";
        QTest::newRow("a wildcard in the prefix")
            << tcp + QStringList{"--mqtt", "mqtt://b", "--mqtt-prefix", "matrix/#"}
            << "--mqtt-prefix";
        QTest::newRow("a level separator in the id")
            << tcp + QStringList{"--mqtt", "mqtt://b", "--mqtt-id", "a/b"} << "--mqtt-id";
        QTest::newRow("a wildcard in the discovery prefix")
            << tcp + QStringList{"--mqtt", "mqtt://b", "--ha-prefix", "+"} << "--ha-prefix";
    }

    // Ids and scene keys made of a link or a name never carry a wildcard or
    // a level separator into a topic.
    void topicLevels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::newRow("a TCP link") << "tcp:192.168.1.50"
                                    << "tcp-192-168-1-50";
        QTest::newRow("a serial link") << "serial:/dev/ttyUSB0"
                                       << "serial-dev-ttyUSB0";
        QTest::newRow("wildcards and separators") << "a/b+#c"
                                                  << "a-b-c";
        QTest::newRow("letters beyond ASCII") << "Séance"
                                              << "S-ance";
        QTest::newRow("long") << QString(100, 'x') << QString(64, 'x');
    }
    void topicLevels()
    {
        QFETCH(QString, text);
        QFETCH(QString, level);
        QCOMPARE(TopicLevel(text), level);
    }

    // The matrices keep the order given, each with the name after it.
    void rackInOrder()
    {
        const auto parsed = ParseServiceArguments(
            {"matrix-service", "--listen", "127.0.0.1:0", "--serial=/dev/ttyUSB1", "--name", "bar",
             "--rate", "5", "--tcp", "127.0.0.9", "--serial", "/dev/ttyUSB0", "--name=hall"});
        QVERIFY2(parsed.options, qPrintable(parsed.output));
        const QList<NamedTarget>& matrices = parsed.options->matrices;
        QCOMPARE(matrices.size(), 3);
        QCOMPARE(matrices[0].name, QStringLiteral("bar"));
        QCOMPARE(matrices[0].target.where, QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(matrices[1].name, QStringLiteral("tcp-127-0-0-9"));
        QCOMPARE(matrices[1].target.transport, Transport::Tcp);
        QCOMPARE(matrices[2].name, QStringLiteral("hall"));
        QCOMPARE(parsed.options->ratePerSecond, 5);
    }

    // The rack's file: what is written is read back the same, and a file
    // that is not a rack is refused whole.
    void rackFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("matrices"); // -1: refused
        QTest::newRow("two") << QByteArray(
                                    R"({"matrices": [{"name": "bar", "serial": "/dev/ttyUSB0"},
            {"name": "hall", "tcp": "192.168.1.50"}]})")
                             << 2;
        QTest::newRow("none") << QByteArray(R"({"matrices": []})") << 0;
        QTest::newRow("not JSON") << QByteArray("matrices: bar") << -1;
        QTest::newRow("both links")
            << QByteArray(
                   R"({"matrices": [{"name": "bar", "serial": "/dev/x", "tcp": "10.0.0.1"}]})")
            << -1;
        QTest::newRow("a host name")
            << QByteArray(R"({"matrices": [{"name": "bar", "tcp": "matrix.local"}]})") << -1;
        QTest::newRow("a name with a slash")
            << QByteArray(R"({"matrices": [{"name": "a/b", "tcp": "10.0.0.1"}]})") << -1;
        QTest::newRow("one name twice")
            << QByteArray(
                   R"({"matrices": [{"name": "a", "tcp": "10.0.0.1"}, {"name": "a", "tcp": "10.0.0.2"}]})")
            << -1;
    }
    void rackFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, matrices);
        QString problem;
        const auto read = ParseRackConfig(json, problem);
        QCOMPARE(read ? int(read->size()) : -1, matrices);
        QCOMPARE(problem.isEmpty(), bool(read));
        if (read) {
            const auto again = ParseRackConfig(RackConfigJson(*read), problem);
            QVERIFY(again);
            QCOMPARE(RackConfigJson(*again), RackConfigJson(*read));
        }
    }

    void brokerDefaults()
    {
        const auto plain = ParseServiceArguments(
            {"matrix-service", "--tcp", "127.0.0.9", "--mqtt", "mqtt://broker.local"});
        QVERIFY(plain.options && plain.options->mqtt);
        QCOMPARE(plain.options->mqtt->port, 1883);
        QVERIFY(!plain.options->mqtt->tls);
        QCOMPARE(plain.options->mqtt->prefix, QStringLiteral("matrix"));
        QVERIFY(!plain.options->mqtt->homeAssistant);
        const auto tls = ParseServiceArguments({"matrix-service", "--tcp", "127.0.0.9", "--mqtt",
                                                "mqtts://broker.local", "--ha-discovery",
                                                "--mqtt-id", "rack-1"});
        QVERIFY(tls.options && tls.options->mqtt);
        QCOMPARE(tls.options->mqtt->port, 8883);
        QVERIFY(tls.options->mqtt->tls);
        QVERIFY(tls.options->mqtt->homeAssistant);
        QCOMPARE(tls.options->mqtt->id, QStringLiteral("rack-1"));
        QVERIFY(!ParseServiceArguments({"matrix-service", "--tcp", "127.0.0.9"}).options->mqtt);
    }
    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const ServiceParse parsed =
            ParseServiceArguments(QStringList{"matrix-service"} + arguments);
        QCOMPARE(parsed.options.has_value(), problem.isEmpty());
        if (!problem.isEmpty()) {
            QCOMPARE(parsed.exitCode, 2);
            QVERIFY2(parsed.output.contains(problem), qPrintable(parsed.output));
        }
    }

    // A token opens other addresses than loopback only from a file no one
    // else may read.
    void tokenFiles_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("problem");
        const int ownerOnly = int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("the owner's alone") << QByteArray("0123456789abcdef0123") << ownerOnly << "";
        QTest::newRow("group may read") << QByteArray("0123456789abcdef0123")
                                        << int(ownerOnly | QFile::ReadGroup) << "chmod 600";
        QTest::newRow("anyone may read") << QByteArray("0123456789abcdef0123")
                                         << int(ownerOnly | QFile::ReadOther) << "chmod 600";
        QTest::newRow("too short") << QByteArray("secret") << ownerOnly << "shorter";
    }
    void tokenFiles()
    {
        QFETCH(QByteArray, token);
        QFETCH(int, permissions);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = TokenFile(dir, token, QFile::Permissions(permissions));
        const ServiceParse parsed =
            ParseServiceArguments({"matrix-service", "--tcp", "127.0.0.9", "--listen",
                                   "0.0.0.0:8080", "--token-file", path});
        QCOMPARE(parsed.options.has_value(), problem.isEmpty());
        if (parsed.options)
            QCOMPARE(parsed.options->token, token);
        else
            QVERIFY2(parsed.output.contains(problem), qPrintable(parsed.output));
    }

    void tokensMatchWhole_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<bool>("match");
        QTest::newRow("the same") << QByteArray("0123456789abcdef") << true;
        QTest::newRow("one byte off") << QByteArray("0123456789abcdeF") << false;
        QTest::newRow("a prefix") << QByteArray("0123456789abcde") << false;
        QTest::newRow("longer") << QByteArray("0123456789abcdef0") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void tokensMatchWhole()
    {
        QFETCH(QByteArray, given);
        QFETCH(bool, match);
        QCOMPARE(TokensMatch("0123456789abcdef", given), match);
    }

    // Each address has its own allowance, which grows back with time.
    void rateLimitPerClient()
    {
        RateLimiter limiter(2);
        for (int i = 0; i < 4; ++i)
            QVERIFY(limiter.Allow("a", 0));
        QVERIFY(!limiter.Allow("a", 0));
        QVERIFY(limiter.Allow("b", 0));
        QVERIFY(!limiter.Allow("a", 400));
        QVERIFY(limiter.Allow("a", 500));
        QVERIFY(!limiter.Allow("a", 500));
        RateLimiter unlimited(0);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(unlimited.Allow("a", 0));
    }
};

QTEST_GUILESS_MAIN(TestServiceOptions)
#include "tst_service_options.moc"
