/*
 * Checks the network-configuration and search datagrams against byte vectors worked out by hand,
 * and the form checks that decide whether a configuration request may be built at all. A form made
 * by Form goes through CheckNetConfig, which gives either a request or an error text. The request
 * is encoded with EncodeNetConfig and compared byte for byte, and the reference bytes are decoded
 * back with DecodeNetConfig. Search answers are decoded, re-encoded and matched, malformed ones
 * must be refused, and MAC text parsing and formatting are checked against the same target
 * address.
 */
#include "../support/HexFrames.h"

#include "MacText.h"
#include "NetConfigForm.h"
#include "NetDatagrams.h"

#include <QTest>

namespace {

// Worked out by hand from the datagram layouts: target 02:4D:58:53:00:01,
// new MAC 02:4D:58:53:00:02.
const QByteArray kStaticRequest =
    Hex("02 4D 58 53 00 01 C0 A8 01 32 C0 A8 01 01 FF FF FF 00 00 02 4D 58 53 00 02 17"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 0F");
// Same target and new MAC as the static request, but the thirteen bytes after the target, which
// the static case compares against its addresses, are all zero here.
const QByteArray kAutoRequest =
    Hex("02 4D 58 53 00 01 00 00 00 00 00 00 00 00 00 00 00 00 01 02 4D 58 53 00 02 16"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 0D");
// An answer as the matrix sends it: it decodes with status 0x00, where both requests decode with
// 0xFF.
const QByteArray kAcceptedAnswer =
    Hex("02 4D 58 53 00 01 C0 A8 01 32 C0 A8 01 01 FF FF FF 00 00 02 4D 58 53 00 02 17"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10");
const QByteArray kSearchAnswer =
    Hex("02 4D 58 53 00 01 C0 A8 01 32 FF FF FF 00 C0 A8 01 01 77 88 00 00 00 00 00 00 00 00 00"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

const MacAddress kTarget{0x02, 0x4D, 0x58, 0x53, 0x00, 0x01};
const MacAddress kNewMac{0x02, 0x4D, 0x58, 0x53, 0x00, 0x02};

// Builds a static or automatic form for the matrix whose MAC is kTarget, written as twelve hex
// digits; the new MAC defaults to kNewMac's fields, and tests spoil single fields of the result.
NetConfigForm Form(bool automatic, std::array<std::string, 4> octets,
                   std::array<std::string, 6> mac = {"02", "4D", "58", "53", "00", "02"})
{
    NetConfigForm form;
    form.matrixMac = "024D58530001";
    form.automatic = automatic;
    form.octets = std::move(octets);
    form.macBytes = std::move(mac);
    return form;
}

} // namespace

class TestNetDatagrams : public QObject {
    Q_OBJECT
private slots:
    void configurationRequestBothWays_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("static 192.168.1.50") << false << kStaticRequest;
        QTest::newRow("automatic") << true << kAutoRequest;
    }
    void configurationRequestBothWays()
    {
        QFETCH(bool, automatic);
        QFETCH(QByteArray, bytes);
        const NetConfigCheck check = CheckNetConfig(Form(automatic, {"192", "168", "1", "50"}));
        // On a refusal the check's error text becomes the failure message.
        QVERIFY2(check.request, check.error.c_str());
        const QByteArray encoded = AsByteView(EncodeNetConfig(*check.request)).toByteArray();
        // Comparing hex text rather than raw bytes makes a mismatch print the bytes that differ.
        QCOMPARE(encoded.toHex(' '), bytes.toHex(' '));
        if (!automatic)
            QCOMPARE(encoded.mid(6, 13), Hex("C0 A8 01 32 C0 A8 01 01 FF FF FF 00 00"));

        const auto decoded = DecodeNetConfig(AsBytes(bytes));
        QVERIFY(decoded);
        QVERIFY(decoded->target == kTarget);
        QVERIFY(decoded->newMac == kNewMac);
        QCOMPARE(decoded->automatic, automatic);
        // Requests decode with status 0xFF whether static or automatic; only the accepted answer
        // carries 0x00.
        QCOMPARE(int(decoded->status), 0xFF);
    }

    void answersDecode()
    {
        const auto accepted = DecodeNetConfig(AsBytes(kAcceptedAnswer));
        QVERIFY(accepted);
        QCOMPARE(int(accepted->status), 0x00);
        QVERIFY(accepted->target == kTarget);
        // The last byte, index 75, is set to zero and to its own value plus one; decoding must
        // still succeed with status 0x00, so the result does not depend on that byte's value.
        for (char trailer : {'\0', char(kAcceptedAnswer[75] + 1)}) {
            QByteArray otherTrailer = kAcceptedAnswer;
            otherTrailer[75] = trailer;
            const auto decoded = DecodeNetConfig(AsBytes(otherTrailer));
            QVERIFY(decoded);
            QCOMPARE(int(decoded->status), 0x00);
        }
        // The byte must still be present: the 75-byte prefix is refused.
        QVERIFY(!DecodeNetConfig(AsBytes(kAcceptedAnswer.left(75))));

        const auto found = DecodeSearchAnswer(AsBytes(kSearchAnswer));
        QVERIFY(found);
        QVERIFY(found->mac == kTarget);
        QVERIFY((found->ip == Ipv4Address{192, 168, 1, 50}));
        // Re-encoding the decoded answer must give back all 55 bytes, so no field is lost in the
        // round trip.
        QCOMPARE(AsByteView(EncodeSearchAnswer(*found)).toByteArray(), kSearchAnswer);
    }

    // Only a whole 55-byte answer with its marker is one.
    void searchAnswersRefused_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        // 0x61 alone is the search request, which DescribeDatagram calls a search.
        QTest::newRow("the request itself") << Hex("61");
        QTest::newRow("one byte short") << kSearchAnswer.left(54);
        QTest::newRow("one byte over") << kSearchAnswer + Hex("00");
        QByteArray noMarker = kSearchAnswer;
        // The length is still right here, so only the marker check can refuse it.
        noMarker[19] = 0x00;
        QTest::newRow("no marker") << noMarker;
        // 110 bytes: the decoder needs the exact length and does not read the first answer out of
        // a longer datagram.
        QTest::newRow("two answers in one") << kSearchAnswer + kSearchAnswer;
    }
    void searchAnswersRefused()
    {
        QFETCH(QByteArray, datagram);
        QVERIFY(!DecodeSearchAnswer(AsBytes(datagram)));
    }

    // Nothing unsafe is sent: each refusal names what is wrong.
    void formsRefused_data()
    {
        // 0 to 3 pick an IP octet, 4 to 9 pick MAC field (field minus 4), and -1 picks the first
        // octet.
        QTest::addColumn<int>("field"); // which octet or MAC field is spoiled
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("because");
        QTest::newRow("empty octet") << 0 << ""
                                     << "IP address field 1";
        QTest::newRow("octet 300") << 1 << "300"
                                   << "IP address field 2";
        QTest::newRow("octet with letters") << 3 << "5a"
                                            << "IP address field 4";
        // With 192.168.1 in front, a last octet of 0 or 255 gives an address the check does not
        // take.
        QTest::newRow("network address") << 3 << "0"
                                         << "not an address";
        QTest::newRow("broadcast address") << 3 << "255"
                                           << "not an address";
        QTest::newRow("multicast") << -1 << "224"
                                   << "not an address";
        QTest::newRow("zero network") << -1 << "0"
                                      << "not an address";
        QTest::newRow("loopback") << -1 << "127"
                                  << "not an address";
        QTest::newRow("MAC with one digit") << 4 << "0"
                                            << "MAC field 1";
        QTest::newRow("MAC with three digits") << 6 << "002"
                                               << "MAC field 3";
        QTest::newRow("MAC not hex") << 9 << "G1"
                                     << "MAC field 6";
        // A first MAC byte of 01 has the group bit set, so the new MAC would not be unicast.
        QTest::newRow("multicast MAC") << 4 << "01"
                                       << "unicast";
    }
    void formsRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, because);
        NetConfigForm form = Form(false, {"192", "168", "1", "50"});
        if (field < 0)
            form.octets[0] = value.toStdString(); // the first octet decides the kind
        else if (field < 4)
            form.octets[std::size_t(field)] = value.toStdString();
        else
            form.macBytes[std::size_t(field - 4)] = value.toStdString();
        const NetConfigCheck check = CheckNetConfig(form);
        QVERIFY(!check.request);
        // Only part of the error text is matched, so each refusal must name the field or the
        // reason.
        QVERIFY2(QString::fromStdString(check.error).contains(because), check.error.c_str());
    }

    void formsNeedAFoundMatrix()
    {
        NetConfigForm form = Form(true, {});
        form.matrixMac.clear();
        // With no matrix MAC, the error points the user at Search.
        QVERIFY(QString::fromStdString(CheckNetConfig(form).error).contains("Search"));
        form.matrixMac = "024D5853000"; // eleven digits
        QVERIFY(!CheckNetConfig(form).request);
    }

    void loopbackOnlyForALoopbackMatrix()
    {
        // An address with 127 as its first octet is refused unless the form allows loopback.
        NetConfigForm form = Form(false, {"127", "0", "3", "9"});
        QVERIFY(!CheckNetConfig(form).request);
        form.allowLoopback = true;
        QVERIFY(CheckNetConfig(form).request);
    }

    // Automatic addressing does not look at the address fields.
    void automaticIgnoresTheAddressFields()
    {
        // Empty, out-of-range and non-numeric octets all pass, because automatic mode does not
        // look at them.
        QVERIFY(CheckNetConfig(Form(true, {"", "300", "x", ""})).request);
    }

    void macTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Colons, hyphens or no separators are accepted in either letter case, as long as only one
        // kind of separator is used.
        QTest::newRow("colons") << "02:4D:58:53:00:01" << true;
        QTest::newRow("hyphens, lower case") << "02-4d-58-53-00-01" << true;
        QTest::newRow("digits only") << "024d58530001" << true;
        QTest::newRow("mixed separators") << "02:4D-58:53:00:01" << false;
        QTest::newRow("not hex") << "024D5853000G" << false;
        QTest::newRow("eleven digits") << "024D5853000" << false;
        QTest::newRow("other separator") << "02.4D.58.53.00.01" << false;
    }
    void macTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto mac = ParseMac(text.toStdString());
        QCOMPARE(mac.has_value(), valid);
        if (valid)
            QVERIFY(*mac == kTarget);
        // The digits form is upper case without separators, the same form Form stores in
        // matrixMac.
        QCOMPARE(MacDigits(kTarget), std::string("024D58530001"));
        QCOMPARE(FormatMac(kTarget), std::string("02:4D:58:53:00:01"));
    }
};

QTEST_APPLESS_MAIN(TestNetDatagrams)
#include "tst_net_datagrams.moc"
