/*
 * Carries out one checked matrixctl request on the Qt event loop and turns how it went into an
 * exit code. Run queues the command. A command without a link runs at once. The others first open
 * the serial port or a TCP connection, and then Start records the matrix in the store and calls
 * the step the command table names. Each step gives a new engine to Take, waits on its answer
 * through Await or WithSize, prints with Print and ends with Finish, which may run only once and
 * queues the loop's quit. The printed_ flag tells Finish whether a failure still has to be
 * reported in JSON.
 */
#include "CtlRunner.h"

#include "CtlCommands.h"

#include "CtlNames.h"
#include "CtlScenes.h"
#include "DeviceEngine.h"
#include "EdidEngine.h"
#include "EdidPresets.h"
#include "EdidStatusJson.h"
#include "FirmwareEngine.h"
#include "MacText.h"
#include "NetworkEngine.h"
#include "RoutingBatch.h"
#include "RoutingEngine.h"
#include "SceneBook.h"
#include "SceneOperations.h"
#include "SystemTransports.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {
// Chains the matrix answers without time-outs of their own end here.
constexpr int kConfigureWaitMs = 10000;

// A dotted address as it is; a host name looked up, its first IPv4 address.
QString ResolveIpv4(const QString& host)
{
    // A dotted address is passed through without a lookup.
    if (IsDottedIpv4(host))
        return host;
    // The lookup asks only for IPv4 stream addresses, and only the first result is used.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup or an empty result list gives an empty string, which OpenLink reports as an
    // address that cannot be resolved.
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    // INET_ADDRSTRLEN is enough for the longest dotted IPv4 address and its terminator.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text,
                sizeof text);
    ::freeaddrinfo(found);
    return QString::fromLatin1(text);
}

// Twelve hex digits as people read a MAC: "02:4D:58:53:00:01".
QString MacText(const QString& digits)
{
    // Digits that do not parse as a MAC are returned as given, so a search still shows what the
    // matrix sent.
    const auto mac = ParseMac(digits.toStdString());
    return mac ? QString::fromStdString(FormatMac(*mac)) : digits;
}

} // namespace

// link_ is built on the shared timer factory and the system transports. context_ bundles the link,
// notices, timers and settings that every engine of this runner receives.
CtlRunner::CtlRunner(const CtlRequest& request)
    : request_(request), link_(timers_, CreateSystemTransports),
      notices_(timers_), context_{link_, notices_, timers_, settings_}
{
    // The broadcast address goes both into the settings the engines share and onto the link
    // itself.
    settings_.broadcastAddress = request_.broadcast;
    link_.SetBroadcastAddress(request_.broadcast);
}

CtlRunner::~CtlRunner() = default;

int CtlRunner::Run()
{
    // The command is queued rather than run here, so that it starts only once exec is running and
    // its Finish can quit a live loop.
    QTimer::singleShot(0, this, [this] {
        // This relies on request_.command being a name in the command table; the returned pointer
        // is dereferenced without a check.
        const CtlCommand& command = *FindCtlCommand(request_.command);
        if (!command.opensLink)
            (this->*command.run)();
        else if (OpenLink())
            Start();
    });
    // exec returns when the quit that Finish queues is handled.
    if (!finished_)
        QCoreApplication::exec();
    return exitCode_;
}

QString CtlRunner::Peer() const
{
    return request_.tcpAddress.isEmpty() ? request_.serialPath
                                         : request_.tcpAddress + QStringLiteral(":8000");
}

// Returns true only when the serial port opened synchronously. For TCP it always returns false,
// and Start is called from the connect handler instead, so Run never starts a command twice.
bool CtlRunner::OpenLink()
{
    if (!request_.serialPath.isEmpty()) {
        link_.SelectTransport(Transport::Serial);
        if (!link_.ConnectSerial(request_.serialPath)) {
            // The port's own reason is appended after ": " only when the link gives one.
            const QString why = link_.SerialOpenProblem();
            Finish(kNoLink,
                   QStringLiteral("cannot open the serial port %1%2")
                       .arg(Peer(), why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            return false;
        }
        return true;
    }
    link_.SelectTransport(Transport::Tcp);
    const QString address = ResolveIpv4(request_.tcpAddress);
    if (address.isEmpty()) {
        Finish(kNoLink,
               QStringLiteral("cannot resolve %1 to an IPv4 address").arg(request_.tcpAddress));
        return false;
    }
    // The handler is connected before ConnectTcp is called, so the result is heard even if it
    // arrives during that call.
    connect(&link_, &Link::tcpConnectFinished, this, [this](bool connected) {
        if (!connected) {
            Finish(kNoLink, QStringLiteral("cannot connect to %1").arg(Peer()));
            return;
        }
        // The link is marked open before the command's engine starts using it.
        link_.SetTcpLinkOpen(true);
        Start();
    });
    link_.ConnectTcp(address);
    // False tells Run not to start; the tcpConnectFinished handler above does that.
    return false;
}

void CtlRunner::Start()
{
    // The matrix reached is remembered, for --matrix and the controller.
    QString ignored;
    // Store errors land in ignored and are not acted on; the command runs whether or not the
    // matrix could be remembered.
    store_.Remember(MatrixKey(request_), QString(), ignored);
    (this->*FindCtlCommand(request_.command)->run)();
}

template <typename Engine> Engine* CtlRunner::Take(Engine* engine)
{
    // Resetting engine_ deletes any earlier engine, so only one engine exists per runner at a
    // time.
    engine_.reset(engine);
    // Only engines derived from LinkEngine become the link's receiver; the check is made at
    // compile time.
    if constexpr (std::is_base_of_v<LinkEngine, Engine>)
        link_.SetReceiver(engine);
    return engine;
}

template <typename Kind>
void CtlRunner::Await(const std::shared_ptr<Kind>& answer, std::function<void(const Kind&)> then)
{
    // The lambda captures answer, which keeps the shared answer alive until it finishes. Any
    // outcome that did not succeed ends the request through Fail, so then runs only on success.
    answer->WhenFinished(this, [this, answer, then](const Outcome& outcome) {
        if (!outcome.Succeeded()) {
            Fail(outcome);
            return;
        }
        then(*answer);
    });
}

void CtlRunner::UseKnownSize(EdidEngine& edid)
{
    // Without a remembered size, the engine keeps its own input count.
    if (const auto size = store_.Size(MatrixKey(request_)))
        edid.UseInputCount(size->inputs);
}

void CtlRunner::Finish(int exitCode, const QString& problem, const QString& word)
{
    // Each answer ends once, and its end ends the request.
    Q_ASSERT(!finished_);
    // finished_ is set first, so the assertion above catches a second end of the same request.
    finished_ = true;
    exitCode_ = exitCode;
    if (!problem.isEmpty())
        ReportFailure(request_.json && !printed_, exitCode, problem, word);
    // The quit is queued on the application, so the handler that called Finish returns before the
    // loop stops.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void CtlRunner::Fail(const Outcome& outcome)
{
    // The outcome's kind picks both the exit code and the word for scripts; the message names the
    // peer.
    Finish(ExitCodeOf(outcome.kind), ProblemOf(outcome, Peer()), OutcomeWord(outcome.kind));
}

void CtlRunner::Print(const QJsonValue& json, const QString& text)
{
    // Marks that standard output holds a result, which Finish reads when it reports a failure.
    printed_ = true;
    PrintResult(request_.json, json, text);
}

void CtlRunner::WithSize(RoutingEngine& matrix, std::function<void()> then)
{
    const QString key = MatrixKey(request_);
    // A size the store remembers is used without asking the matrix.
    if (const auto size = store_.Size(key)) {
        matrix.UseSize(*size);
        then();
        return;
    }
    // Otherwise the size is read from the matrix; a failed read ends the request through Await,
    // and then never runs.
    Await<SizeAnswer>(matrix.ReadSize(), [this, key, then](const SizeAnswer& read) {
        // Not kept, it is asked again next time: nothing is lost.
        QString ignored;
        store_.RememberSize(key, read.size, ignored);
        then();
    });
}

void CtlRunner::Route()
{
    // Output 0 means every output.
    if (request_.output == 0) {
        RouteAll();
        return;
    }
    auto* matrix = Take(new RoutingEngine(context_));
    Await<RoutingAnswer>(
        matrix->Route(request_.output, request_.input), [this](const RoutingAnswer& switched) {
            const QString output = OutputLetter(request_.output);
            // value() gives 0 for an output that is missing from the answer, so a missing output
            // counts as a mismatch too.
            const int reported = switched.Routing().value(request_.output);
            // The switch itself succeeded, but the read-back disagrees. For example, asking for
            // input 3 and reading back 1 gives kRefusedOrTimedOut with the Refused word.
            if (reported != request_.input) {
                Finish(kRefusedOrTimedOut,
                       QStringLiteral("output %1 shows input %2, not %3")
                           .arg(output)
                           .arg(reported)
                           .arg(request_.input),
                       OutcomeWord(OutcomeKind::Refused));
                return;
            }
            Print(QJsonObject{{"ok", true}, {"output", output}, {"input", reported}},
                  QStringLiteral("%1 %2\n").arg(output).arg(reported));
            Finish(kDone);
        });
}

void CtlRunner::RouteAll()
{
    auto* matrix = Take(new RoutingEngine(context_));
    WithSize(*matrix, [this, matrix] {
        // Checks the input against the matrix's input count before anything is switched.
        if (!matrix->Size().Holds(true, request_.input)) {
            Finish(kBadUsage, QStringLiteral("input %1 is not on this %2 matrix")
                                  .arg(request_.input)
                                  .arg(matrix->Size().Text()));
            return;
        }
        // The batch is parented to the engine, so it is deleted along with the engine.
        auto* batch = new RoutingBatch(*matrix, matrix);
        connect(batch, &RoutingBatch::finished, this, [this, batch](const Outcome& outcome) {
            PrintBatch(*batch, outcome, QJsonObject{{"input", request_.input}});
        });
        QList<std::pair<int, int>> changes;
        // One change per output, all to the same input. With 4 outputs and input 2 the list is
        // (1,2), (2,2), (3,2), (4,2).
        for (int output = 1; output <= matrix->Size().outputs; ++output)
            changes.append({output, request_.input});
        batch->Run(changes);
    });
}

SceneOperations* CtlRunner::SceneOperationsOn(RoutingEngine& matrix)
{
    // The operations are parented to the engine and use the scene book kept under this matrix's
    // key.
    return new SceneOperations(matrix, SceneBook(store_, MatrixKey(request_)), &matrix);
}

void CtlRunner::SceneSave()
{
    auto* matrix = Take(new RoutingEngine(context_));
    WithSize(*matrix, [this, matrix] {
        auto* scenes = SceneOperationsOn(*matrix);
        connect(scenes, &SceneOperations::finished, this, [this, scenes](const Outcome& outcome) {
            if (!outcome.Succeeded()) {
                Fail(outcome);
                return;
            }
            // Current is the scene that Save just stored, and it is printed with the routing it
            // holds.
            const Scene& scene = scenes->Current();
            Print(QJsonObject{{"ok", true}, {"saved", SceneToJson(scene)}},
                  QStringLiteral("scene %1: %2\n").arg(scene.name, SceneText(scene)));
            Finish(kDone);
        });
        scenes->Save(request_.scene);
    });
}

void CtlRunner::SceneRecall()
{
    auto* matrix = Take(new RoutingEngine(context_));
    WithSize(*matrix, [this, matrix] {
        auto* scenes = SceneOperationsOn(*matrix);
        connect(scenes, &SceneOperations::finished, this, [this, scenes](const Outcome& outcome) {
            // A scene not found, or a routing not read: nothing was switched.
            if (scenes->Batch().Results().isEmpty() && !outcome.Succeeded()) {
                Fail(outcome);
                return;
            }
            PrintBatch(scenes->Batch(), outcome, QJsonObject{{"scene", scenes->Current().name}});
        });
        scenes->Recall(request_.scene);
    });
}

void CtlRunner::PrintBatch(const RoutingBatch& batch, const Outcome& outcome, QJsonObject json)
{
    QJsonObject outputs;
    QString lines;
    for (const OutputResult& result : batch.Results()) {
        // Outputs that did not take are left out of both the JSON and the text; the error and
        // message fields explain the rest.
        if (!result.Took())
            continue;
        outputs.insert(OutputLetter(result.output), result.wanted);
        lines += QStringLiteral("%1 %2\n").arg(OutputLetter(result.output)).arg(result.wanted);
    }
    json.insert(QStringLiteral("ok"), outcome.Succeeded());
    json.insert(QStringLiteral("outputs"), outputs);
    // What took and why the rest did not, in one object.
    if (!outcome.Succeeded()) {
        json.insert(QStringLiteral("error"), OutcomeWord(outcome.kind));
        json.insert(QStringLiteral("message"), outcome.reason);
    }
    Print(json, lines);
    // Print has set printed_ by now, so a failure's reason goes to Finish but is not repeated as
    // JSON.
    Finish(ExitCodeOf(outcome.kind), outcome.reason, OutcomeWord(outcome.kind));
}

void CtlRunner::Routing()
{
    auto* matrix = Take(new RoutingEngine(context_));
    WithSize(*matrix, [this, matrix] {
        Await<RoutingAnswer>(matrix->ReadRouting(), [this](const RoutingAnswer& read) {
            QJsonObject shown;
            QString lines;
            // One line per output, in the order the routing map yields them.
            for (auto it = read.Routing().begin(); it != read.Routing().end(); ++it) {
                const int output = it.key();
                const int input = it.value();
                shown.insert(OutputLetter(output), input);
                lines += QStringLiteral("%1 %2").arg(OutputLetter(output)).arg(input);
                // Named ports are shown by their names beside the letters.
                const QString outputName = request_.names.outputs.value(output);
                const QString inputName = request_.names.inputs.value(input);
                // With output 1 named "Hall" and input 2 unnamed, the line gains "  Hall <- 2"; a
                // port without a name falls back to its letter or number.
                if (!outputName.isEmpty() || !inputName.isEmpty())
                    lines +=
                        QStringLiteral("  %1 <- %2")
                            .arg(outputName.isEmpty() ? QString(OutputLetter(output)) : outputName,
                                 inputName.isEmpty() ? QString::number(input) : inputName);
                lines += QLatin1Char('\n');
            }
            Print(shown, lines);
            Finish(kDone);
        });
    });
}

void CtlRunner::Status()
{
    auto* general = Take(new DeviceEngine(context_));
    // Port counts the store remembers are given to the engine before the status sequence starts.
    if (const auto size = store_.Size(MatrixKey(request_)))
        general->UsePortCounts(size->inputs, size->outputs);
    // The counts are read after UsePortCounts and before the sequence starts, and they decide how
    // many ports are listed.
    const MatrixSize read{general->StatusInputs(), general->StatusOutputs()};
    Await<PortStatusAnswer>(
        general->StartStatusSequence(request_.serialPath, request_.tcpAddress),
        [this, read](const PortStatusAnswer& status) {
            QJsonObject inputs;
            QJsonObject outputs;
            QString lines;
            for (const bool input : {true, false}) {
                const int ports = input ? read.inputs : read.outputs;
                for (int number = 1; number <= ports; ++number) {
                    // A port missing from the answer is listed as disconnected.
                    const bool connected =
                        (input ? status.inputs : status.outputs).value(number, false);
                    const QString port = input ? QString::number(number) : OutputLetter(number);
                    (input ? inputs : outputs).insert(port, connected);
                    // Inputs come first and then outputs, as "IN1 connected" or "OUT" plus the
                    // output's letter.
                    lines += QStringLiteral("%1%2 %3\n")
                                 .arg(input ? QStringLiteral("IN") : QStringLiteral("OUT"), port,
                                      connected ? QStringLiteral("connected")
                                                : QStringLiteral("disconnected"));
                }
            }
            Print(QJsonObject{{"inputs", inputs}, {"outputs", outputs}}, lines);
            Finish(kDone);
        });
}

void CtlRunner::Edid()
{
    auto* edid = Take(new EdidEngine(context_));
    UseKnownSize(*edid);
    // After the change the matrix is asked what the inputs present; the
    // answer ends with that read, whatever it got.
    std::shared_ptr<EdidAnswer> changed;
    // Any command other than set or copy writes the EDID image loaded from request_.path.
    if (request_.command == QStringLiteral("edid set"))
        changed = edid->ApplyPreset(request_.preset, request_.input);
    else if (request_.command == QStringLiteral("edid copy"))
        changed = edid->CopyFromOutput(request_.output, request_.input);
    else
        changed = edid->WriteEdid(request_.edid, request_.path, request_.input);
    Await<EdidAnswer>(changed, [this](const EdidAnswer& done) {
        PrintEdidDone(PresentsJson(done));
        Finish(kDone);
    });
}

void CtlRunner::PrintEdidDone(const QJsonObject& presents)
{
    const QJsonValue target = TargetJson(request_.input);
    // Input 0 stands for all inputs, both in the text and in the target.
    const QString inputs = request_.input == 0 ? QStringLiteral("all inputs")
                                               : QStringLiteral("IN%1").arg(request_.input);
    if (request_.command == QStringLiteral("edid set")) {
        const QString preset = EdidPresetNames().value(request_.preset);
        Print(
            QJsonObject{
                {"ok", true}, {"target", target}, {"preset", preset}, {"presents", presents}},
            QStringLiteral("%1 EDID set to %2\n").arg(inputs, preset));
    } else if (request_.command == QStringLiteral("edid copy")) {
        const QString from = OutputLetter(request_.output);
        Print(QJsonObject{{"ok", true}, {"target", target}, {"from", from}, {"presents", presents}},
              QStringLiteral("%1 EDID copied from OUT%2\n").arg(inputs, from));
    } else {
        Print(
            QJsonObject{
                {"ok", true}, {"target", target}, {"file", request_.path}, {"presents", presents}},
            QStringLiteral("%1 EDID loaded from %2\n").arg(inputs, request_.path));
    }
}

void CtlRunner::EdidStatus()
{
    auto* edid = Take(new EdidEngine(context_));
    UseKnownSize(*edid);
    Await<EdidAnswer>(edid->ReadStatus(), [this](const EdidAnswer& read) {
        // One line an input, however often the matrix told it.
        QString text;
        for (auto it = read.presents.begin(); it != read.presents.end(); ++it)
            text += QStringLiteral("IN%1 %2\n").arg(it.key()).arg(it.value().text);
        Print(PresentsJson(read), text);
        Finish(kDone);
    });
}

void CtlRunner::Beep()
{
    auto* general = Take(new DeviceEngine(context_));
    // Prints the state that was asked for, whichever answer led here.
    const auto told = [this](const BeepAnswer&) {
        Print(QJsonObject{{"ok", true}, {"beep", request_.beepOn}},
              request_.beepOn ? QStringLiteral("beep on\n") : QStringLiteral("beep off\n"));
        Finish(kDone);
    };
    // The matrix's setting is read first; it is changed only if it differs.
    Await<BeepAnswer>(general->ReadSettings(), [this, general, told](const BeepAnswer& read) {
        // The matrix only toggles its beep, so the toggle is sent only when the state read differs
        // from the state wanted.
        if (read.on != request_.beepOn)
            Await<BeepAnswer>(general->ToggleBeep(), told);
        else
            told(read);
    });
}

void CtlRunner::FactoryReset()
{
    auto* general = Take(new DeviceEngine(context_));
    Await<Answer>(general->StartFactoryReset(), [this](const Answer&) {
        Print(QJsonObject{{"ok", true}, {"factoryReset", true}},
              QStringLiteral("factory reset done\n"));
        Finish(kDone);
    });
}

void CtlRunner::Info()
{
    auto* upgrade = Take(new FirmwareEngine(context_));
    const auto read = upgrade->ReadDeviceInfo();
    read->WhenFinished(this, [this, read](const Outcome& outcome) {
        // Routing, names and scenes use the size last read.
        QString ignored;
        // The size is kept before the outcome is checked, so a size read before a later failure is
        // still remembered.
        if (read->size.IsValid())
            store_.RememberSize(MatrixKey(request_), read->size, ignored);
        if (!outcome.Succeeded()) {
            Fail(outcome);
            return;
        }
        Print(QJsonObject{{"device", read->device}, {"version", read->version}},
              QStringLiteral("device %1\nversion %2\n").arg(read->device, read->version));
        Finish(kDone);
    });
}

void CtlRunner::Upgrade()
{
    auto* upgrade = Take(new FirmwareEngine(context_));
    // On a terminal, progress is one bar rewritten in place; otherwise it is one line per tenth.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // The maximum is shared between two handlers and held at 1 or more, so the percentage never
    // divides by zero.
    auto maximum = std::make_shared<int>(1);
    auto shownTenth = std::make_shared<int>(-1);
    connect(upgrade, &FirmwareEngine::progressRangeChanged, this,
            [maximum](int value) { *maximum = std::max(value, 1); });
    connect(upgrade, &FirmwareEngine::progressChanged, this,
            [terminal, maximum, shownTenth](int value) {
                // For value 37 out of 200 this gives 18 percent, and the bar is 3 '#' followed by
                // 17 spaces.
                const int percent = 100 * value / *maximum;
                QTextStream err(stderr);
                if (terminal) {
                    const int filled = percent / 5;
                    err << "\r[" << QString(filled, QLatin1Char('#'))
                        << QString(20 - filled, QLatin1Char(' ')) << "] " << percent << "%";
                } else if (percent / 10 != *shownTenth) {
                    *shownTenth = percent / 10;
                    err << "progress " << percent << "%\n";
                }
            });
    connect(upgrade, &FirmwareEngine::messageAdded, this, [terminal](QString text) {
        // Carriage returns are removed from the message. On a terminal, a leading one puts the
        // message over the progress bar line.
        text.remove(QLatin1Char('\r'));
        QTextStream(stderr) << (terminal ? "\r" : "") << text;
    });
    Await<Answer>(upgrade->Upgrade(request_.firmware, request_.path), [this](const Answer&) {
        Print(QJsonObject{{"ok", true}, {"upgraded", request_.path}},
              QStringLiteral("upgrade done\n"));
        Finish(kDone);
    });
}

void CtlRunner::Search()
{
    auto* network = Take(new NetworkEngine(link_, notices_, timers_, settings_));
    connect(network, &NetworkEngine::matrixFound, this, [this](const FoundMatrix& matrix) {
        // Text is printed as each matrix is found; JSON waits for the full list.
        if (!request_.json)
            QTextStream(stdout) << matrix.ip << " " << MacText(matrix.mac) << "\n";
        // A matrix met before learns its MAC; the others are not met yet.
        const QString key = MatrixStore::LinkKey(true, matrix.ip);
        QString ignored;
        // Only a matrix that already has a stored entry gets its MAC recorded; an empty or missing
        // entry is left alone.
        if (!store_.Matrix(key, ignored).value_or(QJsonObject{}).isEmpty())
            store_.Remember(key, MacText(matrix.mac), ignored);
    });
    const auto search = network->Search(request_.waitMs);
    search->WhenFinished(this, [this, search](const Outcome& outcome) {
        if (!outcome.Succeeded()) {
            // Fail reports the failure first, while nothing has been printed. With --json and a
            // time-out, an empty array follows on standard output.
            Fail(outcome);
            // Nothing found prints an empty list too.
            if (request_.json && outcome.kind == OutcomeKind::TimedOut)
                Print(QJsonArray{}, {});
            return;
        }
        if (request_.json) {
            QJsonArray found;
            for (const FoundMatrix& matrix : search->found)
                found.append(QJsonObject{{"ip", matrix.ip}, {"mac", MacText(matrix.mac)}});
            Print(found, {});
        }
        Finish(kDone);
    });
}

void CtlRunner::NetConfig()
{
    auto* network = Take(new NetworkEngine(link_, notices_, timers_, settings_));
    // kConfigureWaitMs limits how long the configuration waits for the matrix.
    Await<Answer>(network->Configure(request_.configuration, kConfigureWaitMs),
                  [this](const Answer&) {
                      const QString mac = QString::fromStdString(FormatMac(request_.target));
                      const NetConfigForm& form = request_.configuration;
                      const QString address =
                          form.automatic
                              ? QStringLiteral("dhcp")
                              : QString::fromStdString(form.octets[0] + "." + form.octets[1] + "." +
                                                       form.octets[2] + "." + form.octets[3]);
                      Print(QJsonObject{{"ok", true}, {"mac", mac}, {"address", address}},
                            QStringLiteral("%1 configured: %2\n").arg(mac, address));
                      Finish(kDone);
                  });
}
