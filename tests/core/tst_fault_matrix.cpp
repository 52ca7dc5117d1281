/*
 * Runs each engine operation against each line fault, on 4x4 and 8x8 matrices and over TCP and
 * serial, and checks the single outcome and its virtual time. Bench adds to ModelBench two logs,
 * the engines' operationEnded outcomes and the held answer's finished results, so Expect can
 * demand that both agree exactly once. Operations gives each operation's start, its bound in
 * milliseconds and an optional refusal set up on the model; Expected and Refusal turn a fault's
 * usual outcome into the one an operation's own rules give. A second test reads back what the
 * answers carry on an 8x8 over serial, and a third runs the broadcast search and configuration.
 */
#include "../support/EdidBytes.h"
#include "../support/ModelBench.h"
#include "DeviceEngine.h"
#include "EdidEngine.h"
#include "EdidStatusReader.h"
#include "FirmwareEngine.h"
#include "FirmwareImage.h"
#include "NetworkEngine.h"
#include "RoutingEngine.h"

#include <QTest>

#include <functional>
#include <memory>

// Every operation against every fault the line can show, on virtual time:
// each ends in exactly one outcome, the one expected, within the bound its
// resends and time-outs give; a failed operation never ends as done.
namespace {

// The two logs Expect compares: what the engine reported as ended and what the answer told whoever
// asked.
struct Bench : ModelBench {
    // Each outcome with the time it came.
    QList<std::pair<OutcomeKind, std::int64_t>> outcomes;
    // The matrix's size, known to the engines as a front end tells it.
    MatrixSize size;

    // The size goes into the model's state so the model matrix reports that many inputs and
    // outputs.
    explicit Bench(LineFault fault, MatrixSize size = {}) : ModelBench(fault), size(size)
    {
        // The configuration may go to a matrix reached over loopback.
        settings.broadcastAddress = QStringLiteral("127.255.255.255");
        model.State().inputs = size.inputs;
        model.State().outputs = size.outputs;
    }

    // Listens to an engine before its operation starts: an outcome may come
    // at once.
    template <typename Engine> Engine* Watch(Engine* engine)
    {
        // Each outcome is stamped with clock.Now(), the virtual time, for the bound check in
        // Expect.
        QObject::connect(engine, &Engine::operationEnded, engine, [this](const Outcome& outcome) {
            outcomes.append({outcome.kind, clock.Now()});
        });
        return engine;
    }

    // The operation's answer: it must end as its outcome says, once.
    void Hold(std::shared_ptr<Answer> asked)
    {
        // Kept on the bench so the answer outlives the start lambda and Expect can check that one
        // was given.
        answer = std::move(asked);
        QObject::connect(answer.get(), &Answer::finished, answer.get(),
                         [this](const Outcome& outcome) { answered.append(outcome.kind); });
        // An answer that already finished during the start won't reach the connection made just
        // now, so its result is read directly; either way it is added once.
        if (answer->IsFinished())
            answered.append(answer->Result().kind);
    }
    std::shared_ptr<Answer> answer;
    QList<OutcomeKind> answered;

    // Runs long enough for every late reply to have come and gone.
    void Settle(std::int64_t boundMs) { RunUntil(boundMs + 2 * ModelLink::kLateMs); }

    // Exactly one outcome, the one expected, within the bound.
    void Expect(OutcomeKind expected, std::int64_t boundMs) const
    {
        QVERIFY2(!outcomes.isEmpty(), "the operation never ended");
        // No entry means the operation never ended, and a second entry means it ended twice; both
        // fail here.
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].first, expected);
        // A late end fails even when the outcome is right.
        QVERIFY2(outcomes[0].second <= boundMs,
                 qPrintable(QStringLiteral("ended after %1 ms, bound %2 ms")
                                .arg(outcomes[0].second)
                                .arg(boundMs)));
        // Whoever asked reads the same end from the answer, told once.
        QVERIFY(answer);
        // The answer must report the same kind exactly once: none, a different kind or a repeat
        // all fail.
        QCOMPARE(answered, QList<OutcomeKind>{expected});
    }
};

// What an operation is: how it starts on a bench, and its longest run when
// every wait runs out, with what each port a side adds to it.
struct Operation {
    const char* name;
    std::function<std::unique_ptr<LinkEngine>(Bench&)> start;
    // The longest run in ms with every wait running out, before the share added per port.
    int boundMs;
    // The matrix can refuse it: set up the refusal on the model.
    std::function<void(MatrixModel&)> refuse;
    // Added once per output; zero where the length doesn't grow with the matrix.
    int perPortMs = 0;

    // For routing on an 8x8 this gives kFirstQueryMs − kNextQueryMs + 8 × (kNextQueryMs +
    // kQueryFinalMs), that is, kFirstQueryMs for the first output, kNextQueryMs for each of the
    // seven others, and kQueryFinalMs for all eight.
    int BoundMs(const MatrixSize& size) const { return boundMs + perPortMs * size.outputs; }
};

template <typename Engine> Engine* Make(Bench& bench)
{
    // Watched before Receive and before the caller starts an operation, so an outcome emitted at
    // once is still logged; the engine comes back raw, and callers either wrap it in a unique_ptr
    // or delete it.
    auto* engine = bench.Watch(new Engine(bench.context));
    bench.Receive(*engine);
    return engine;
}

// A fault, and how an operation ends under it unless its own rules say
// otherwise.
struct FaultCase {
    const char* name;
    LineFault fault;
    OutcomeKind expected;
};

// Two leading bytes, then 700 bytes cycling through 0 to 250: 702 bytes in all, which the
// upgrade's bound counts as three packets.
std::vector<std::uint8_t> SmallFirmware()
{
    std::vector<std::uint8_t> image{0xA4, 0x5B};
    for (int i = 0; i < 700; ++i)
        image.push_back(std::uint8_t(i % 251));
    return image;
}

const std::vector<Operation>& Operations()
{
    using E = EdidEngine;
    using U = FirmwareEngine;
    // Built once and kept static, so the indices stored in the table rows point at the same
    // entries when the test runs.
    static const std::vector<Operation> operations{
        {"route",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* matrix = Make<RoutingEngine>(b);
             matrix->UseSize(b.size);
             // Output C on a 4x4, G on an 8x8.
             b.Hold(matrix->Route(b.size.outputs - 1, 2));
             return std::unique_ptr<LinkEngine>(matrix);
         },
         RoutingEngine::kSwitchFirstMs + RoutingEngine::kSwitchFinalMs,
         {}},
        {"routing",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* matrix = Make<RoutingEngine>(b);
             // Routing is read output by output, so its bound grows with the size set just above.
             matrix->UseSize(b.size);
             b.Hold(matrix->ReadRouting());
             return std::unique_ptr<LinkEngine>(matrix);
         },
         RoutingEngine::kFirstQueryMs - RoutingEngine::kNextQueryMs,
         {},
         RoutingEngine::kNextQueryMs + RoutingEngine::kQueryFinalMs},
        {"size",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* matrix = Make<RoutingEngine>(b);
             b.Hold(matrix->ReadSize());
             return std::unique_ptr<LinkEngine>(matrix);
         },
         RoutingEngine::kFirstQueryMs + RoutingEngine::kQueryFinalMs,
         {}},
        {"status",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* general = Make<DeviceEngine>(b);
             // Four waits of kStatusWaitMs per output, with no fixed part: 16 waits on a 4x4, 32
             // on an 8x8.
             general->UsePortCounts(b.size.inputs, b.size.outputs);
             b.Hold(
                 general->StartStatusSequence(b.link.State().comPortName, b.link.State().matrixIp));
             return std::unique_ptr<LinkEngine>(general);
         },
         0,
         {},
         4 * DeviceEngine::kStatusWaitMs},
        {"EDID status",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* edid = Make<E>(b);
             edid->UseInputCount(b.size.inputs);
             b.Hold(edid->ReadStatus());
             return std::unique_ptr<LinkEngine>(edid);
         },
         0,
         {},
         EdidStatusReader::kAnswerWaitMs},
        {"EDID preset",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* edid = Make<E>(b);
             edid->UseInputCount(b.size.inputs);
             // Preset 4 goes to input inputs − 2: input 2 on a 4x4, 6 on an 8x8.
             b.Hold(edid->ApplyPreset(4, b.size.inputs - 2));
             return std::unique_ptr<LinkEngine>(edid);
         },
         6 * E::kStepWaitMs, [](MatrixModel& model) { model.State().edidSetting = 0x0F; }},
        {"EDID default",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* edid = Make<E>(b);
             edid->UseInputCount(b.size.inputs);
             b.Hold(edid->ApplyPreset(E::kDefaultEdidIndex, 0));
             return std::unique_ptr<LinkEngine>(edid);
         },
         6 * E::kStepWaitMs,
         {}},
        {"EDID copy",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* edid = Make<E>(b);
             edid->UseInputCount(b.size.inputs);
             // Output 2's EDID goes to the last input; its refusal comes from the model's
             // copyRefused fault.
             b.Hold(edid->CopyFromOutput(2, b.size.inputs - 1));
             return std::unique_ptr<LinkEngine>(edid);
         },
         7 * E::kStepWaitMs, [](MatrixModel& model) { model.Faults().copyRefused = true; }},
        {"EDID file",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* edid = Make<E>(b);
             // The refusal comes from the model's downloadFails fault, and the bound adds one
             // kBlockDelayMs to seven step waits.
             b.Hold(edid->WriteEdid(*EdidFromFile(AsBytes(MakeEdid(true))),
                                    QStringLiteral("display.bin"), 0));
             return std::unique_ptr<LinkEngine>(edid);
         },
         7 * E::kStepWaitMs + E::kBlockDelayMs,
         [](MatrixModel& model) { model.Faults().downloadFails = true; }},
        {"beep setting",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* general = Make<DeviceEngine>(b);
             // Reading the setting may wait twice, 2 × kBeepWaitMs, while a toggle waits once.
             b.Hold(general->ReadSettings());
             return std::unique_ptr<LinkEngine>(general);
         },
         2 * DeviceEngine::kBeepWaitMs,
         {}},
        {"beep",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* general = Make<DeviceEngine>(b);
             b.Hold(general->ToggleBeep());
             return std::unique_ptr<LinkEngine>(general);
         },
         DeviceEngine::kBeepWaitMs,
         {}},
        {"info",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* upgrade = Make<FirmwareEngine>(b);
             b.Hold(upgrade->ReadDeviceInfo());
             return std::unique_ptr<LinkEngine>(upgrade);
         },
         3 * FirmwareEngine::kDeviceAnswerMs,
         {}},
        {"factory reset",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* general = Make<DeviceEngine>(b);
             b.Hold(general->StartFactoryReset());
             return std::unique_ptr<LinkEngine>(general);
         },
         14 * DeviceEngine::kResetWaitMs,
         {}},
        {"upgrade",
         [](Bench& b) -> std::unique_ptr<LinkEngine> {
             auto* upgrade = Make<U>(b);
             b.Hold(upgrade->Upgrade(SmallFirmware(), QStringLiteral("small.fw")));
             return std::unique_ptr<LinkEngine>(upgrade);
         },
         // Start, handshake and confirmation, three packets, the completion
         // and the reboot, each waited out in full.
         2 * U::kStartWaitMs + 2 * (U::kStartWaitMs + U::kHandshakeDelayMs) +
             2 * U::kConfirmWaitMs + 3 * (U::kPacketWaitMs + U::kPacketFinalWaitMs) +
             U::kPacketFinalWaitMs + U::kRebootPolls* U::kRebootPollMs,
         [](MatrixModel& model) {
             // The small image's three parts are all refused.
             model.Faults().refusedParts = {1, 2, 3};
         }},
    };
    return operations;
}

} // namespace

// Registered so these types can be table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(LineFault)
Q_DECLARE_METATYPE(MatrixSize)
Q_DECLARE_METATYPE(OutcomeKind)

class TestFaultMatrix : public QObject {
    Q_OBJECT
private slots:
    void everyOperationEndsOnce_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<MatrixSize>("size");
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<OutcomeKind>("expected");
        // Each fault's usual outcome; Expected changes it where an operation's own rules differ.
        const FaultCase faults[] = {
            {"no fault", LineFault::None, OutcomeKind::Done},
            {"no reply", LineFault::NoReply, OutcomeKind::TimedOut},
            {"first reply lost", LineFault::FirstReplyLost, OutcomeKind::Done},
            {"reply after the resend", LineFault::ReplyAfterResend, OutcomeKind::Done},
            {"every reply 7.95 s late", LineFault::ReplyJustInTime, OutcomeKind::Done},
            {"reply after the time-out", LineFault::ReplyAfterTimeOut, OutcomeKind::TimedOut},
            {"replies merged", LineFault::Merged, OutcomeKind::Done},
            {"replies split", LineFault::Split, OutcomeKind::Done},
            {"garbage first", LineFault::GarbageFirst, OutcomeKind::Done},
            {"standby during the wait", LineFault::StandbyDuringWait, OutcomeKind::Standby},
            {"link lost", LineFault::LinkLost, OutcomeKind::LinkDown},
            {"write refused", LineFault::WriteFails, OutcomeKind::LinkDown},
        };
        const auto& operations = Operations();
        // Rows: 2 sizes × 2 transports × (14 operations × 12 faults + 4 refusals) = 688.
        for (const MatrixSize size : {MatrixSize{4, 4}, MatrixSize{8, 8}}) {
            // Kept as a local so constData stays valid while the rows are named.
            const QByteArray sized = size.Text().toUtf8();
            for (int op = 0; op < int(operations.size()); ++op) {
                for (Transport transport : {Transport::Tcp, Transport::Serial}) {
                    const char* link = transport == Transport::Tcp ? "TCP" : "serial";
                    for (const auto& fault : faults)
                        QTest::addRow("%s, %s, %s, %s", sized.constData(), operations[op].name,
                                      link, fault.name)
                            << op << size << transport << fault.fault << false
                            << Expected(operations[op].name, transport, fault.fault,
                                        fault.expected);
                    // Only operations with a refuse setup get a refused row, which runs with no
                    // line fault.
                    if (operations[op].refuse)
                        QTest::addRow("%s, %s, %s, refused", sized.constData(), operations[op].name,
                                      link)
                            << op << size << transport << LineFault::None << true
                            << Refusal(operations[op].name, transport);
                }
            }
        }
    }

    void everyOperationEndsOnce()
    {
        QFETCH(int, operation);
        QFETCH(MatrixSize, size);
        QFETCH(Transport, transport);
        QFETCH(LineFault, fault);
        QFETCH(bool, refused);
        QFETCH(OutcomeKind, expected);
        const Operation& op = Operations()[std::size_t(operation)];

        Bench bench(fault, size);
        // Connected first, so that the refusal and the start both act on a live link.
        bench.Connect(transport);
        // The refusal goes on the model before the start, so the matrix already refuses the first
        // request.
        if (refused)
            op.refuse(bench.model);
        // Declared after the bench so it is destroyed first, while the bench that holds its
        // context still exists.
        const std::unique_ptr<LinkEngine> engine = op.start(bench);
        const int bound = op.BoundMs(size);
        bench.Settle(bound);
        bench.Expect(expected, bound);
    }

    // Each answer carries what its operation read, at the matrix's size.
    void answersCarryWhatWasRead()
    {
        Bench bench(LineFault::None, MatrixSize{8, 8});
        bench.Connect(Transport::Serial);
        // Each settle runs 60 s of virtual time from the current time.
        const auto settle = [&bench] { bench.RunUntil(bench.clock.Now() + 60000); };
        // Output n, counted from 1, carries input n + 1, and output 8 carries input 1; the
        // expected map below uses the same numbering.
        bench.model.State().routing = {2, 3, 4, 5, 6, 7, 8, 1};
        bench.model.State().inputConnected = {true, false, true, false, true, false, true, false};
        auto* matrix = Make<RoutingEngine>(bench);
        // The comma operator sets the size before ReadRouting is called.
        const auto routing = (matrix->UseSize(bench.size), matrix->ReadRouting());
        settle();
        QCOMPARE(routing->Routing(),
                 (QMap<int, int>{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 1}}));

        auto* general = Make<DeviceEngine>(bench);
        general->UsePortCounts(8, 8);
        const auto status = general->StartStatusSequence(bench.link.State().comPortName, {});
        settle();
        QCOMPARE(status->inputs.size(), 8);
        QCOMPARE(status->outputs.size(), 8);
        // Status keys count from 1: input 7 is the model's seventh entry, true, and input 8 its
        // last, false.
        QVERIFY(status->inputs.value(7) && !status->inputs.value(8));
        const auto beep = general->ReadSettings();
        settle();
        QCOMPARE(beep->on, bench.model.State().beep);

        auto* edid = Make<EdidEngine>(bench);
        edid->UseInputCount(8);
        const auto presents = edid->ReadStatus();
        settle();
        QCOMPARE(presents->presents.size(), 8);
        const auto set = edid->ApplyPreset(4, 6);
        settle();
        QVERIFY(set->IsFinished() && set->Result().Succeeded());
        // Only the input the preset went to, 6, appears in the answer.
        QCOMPARE(set->presents.keys(), QList<int>{6});
        QCOMPARE(set->presents.value(6).setting, 4);

        auto* upgrade = Make<FirmwareEngine>(bench);
        const auto device = upgrade->ReadDeviceInfo();
        settle();
        QCOMPARE(device->size, (MatrixSize{8, 8}));
        QVERIFY(device->device.endsWith(QStringLiteral("8x8")));
        // These engines came raw from Make and are deleted here by hand.
        for (LinkEngine* engine :
             std::initializer_list<LinkEngine*>{matrix, general, edid, upgrade})
            delete engine;
    }

    // The search and the configuration go by UDP broadcast: the faults a
    // datagram can show.
    void broadcastOperationsEndOnce_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<OutcomeKind>("expected");
        const FaultCase faults[] = {
            {"no fault", LineFault::None, OutcomeKind::Done},
            {"no answer", LineFault::NoReply, OutcomeKind::TimedOut},
            {"answer after the wait", LineFault::ReplyAfterTimeOut, OutcomeKind::TimedOut},
            {"echo and stray datagrams first", LineFault::GarbageFirst, OutcomeKind::Done},
            {"no socket", LineFault::WriteFails, OutcomeKind::LinkDown},
        };
        // Search and configure each meet all five faults: ten rows.
        for (bool search : {true, false}) {
            for (const auto& fault : faults)
                QTest::addRow("%s, %s", search ? "search" : "configure", fault.name)
                    << search << fault.fault << fault.expected;
        }
    }

    void broadcastOperationsEndOnce()
    {
        QFETCH(bool, search);
        QFETCH(LineFault, fault);
        QFETCH(OutcomeKind, expected);
        // Each bound is the wait passed to its operation: 3 s of listening, or 10 s for the
        // configuration.
        constexpr int kListenMs = 3000;
        constexpr int kConfigureWaitMs = 10000;
        Bench bench(fault);
        // Built from the bench's parts directly rather than through Make, then watched before it
        // starts.
        const auto network =
            std::make_unique<NetworkEngine>(bench.link, bench.notices, bench.clock, bench.settings);
        bench.Watch(network.get());
        if (search) {
            bench.Hold(network->Search(kListenMs));
        } else {
            NetConfigForm form;
            form.matrixMac = "024D58530001";
            form.automatic = true;
            // The MAC is given both as whole text and as six two-character pieces.
            form.macBytes = {"02", "4D", "58", "53", "00", "01"};
            bench.Hold(network->Configure(form, kConfigureWaitMs));
        }
        const int bound = search ? kListenMs : kConfigureWaitMs;
        bench.Settle(bound);
        bench.Expect(expected, bound);
        // Only a successful search has something found; under a fault the list goes unchecked.
        if (search && expected == OutcomeKind::Done) {
            const auto& found = static_cast<const FoundMatricesAnswer&>(*bench.answer).found;
            QCOMPARE(found.size(), 1);
            QCOMPARE(found[0].mac, QStringLiteral("024D58530001"));
        }
    }

private:
    // Where an operation's own rules make a fault end otherwise.
    static OutcomeKind Expected(const QString& operation, Transport transport, LineFault fault,
                                OutcomeKind usual)
    {
        // The rules are checked in order and the first one that matches wins; for example, beep
        // under FirstReplyLost ends TimedOut, and EDID copy under FirstReplyLost ends Done over
        // serial but TimedOut over TCP.
        const bool serial = transport == Transport::Serial;
        const bool edid = operation.startsWith(QStringLiteral("EDID"));
        // Under a standby, EDID preset, default, copy and file over serial end Done, EDID status
        // and any EDID operation over TCP keep Standby, and the upgrade ends Done over TCP but
        // Standby over serial.
        if (fault == LineFault::StandbyDuringWait) {
            // The EDID switch query (serial only) and the factory reset run
            // on through a standby; the upgrade over TCP heeds none before
            // the device query.
            if ((edid && serial && operation != QStringLiteral("EDID status")) ||
                operation == QStringLiteral("factory reset") ||
                (operation == QStringLiteral("upgrade") && !serial))
                return OutcomeKind::Done;
        }
        // The beep setting, the device questions and the EDID status
        // questions are sent once, never again.
        const bool sentOnce = operation.startsWith(QStringLiteral("beep")) ||
                              operation == QStringLiteral("info") ||
                              operation == QStringLiteral("EDID status");
        // For these operations, a lost first reply, a reply only after the resend, or every reply
        // 7.95 s late all end TimedOut.
        if (sentOnce &&
            (fault == LineFault::FirstReplyLost || fault == LineFault::ReplyAfterResend ||
             fault == LineFault::ReplyJustInTime))
            return OutcomeKind::TimedOut;
        // Whether a display is on the output is asked once, without a resend;
        // so is the EDID block sent once.
        if (operation == QStringLiteral("EDID copy") &&
            (fault == LineFault::ReplyAfterResend ||
             (fault == LineFault::FirstReplyLost && !serial)))
            return OutcomeKind::TimedOut;
        // A reply that only comes after a resend ends EDID file TimedOut on either link.
        if (operation == QStringLiteral("EDID file") && fault == LineFault::ReplyAfterResend)
            return OutcomeKind::TimedOut;
        // Waits shorter than 7.95 s: the output check and the EDID block (5 s
        // once), the firmware part's start (3 s twice).
        if (fault == LineFault::ReplyJustInTime &&
            (operation == QStringLiteral("EDID copy") || operation == QStringLiteral("EDID file") ||
             operation == QStringLiteral("upgrade")))
            return OutcomeKind::TimedOut;
        // Every other pairing of operation and fault keeps the fault's usual outcome.
        return usual;
    }
    // Refused in every case except EDID preset over TCP, which ends Done because the refused
    // switch is asked over serial only.
    static OutcomeKind Refusal(const QString& operation, Transport transport)
    {
        // The EDID switch is asked over the serial link only.
        if (operation == QStringLiteral("EDID preset") && transport == Transport::Tcp)
            return OutcomeKind::Done;
        return OutcomeKind::Refused;
    }
};

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
