/*
 * Serves one matrix by passing every operation through one RequestQueue on one link. Submit
 * refuses a request straight away when the link is down, the service is finishing or the queue is
 * full. Otherwise it arms a wait bound and enqueues two parts: a start, which gives the request a
 * fresh QObject and a snapshot of blocks sent, and an end, which retires the request's objects,
 * emits events and answers once. Operations use either the long-lived RoutingEngine (UseMatrix) or
 * a per-request engine (Fresh). Routing reports collect in `changes_` during a request and are
 * told together when it ends. The follow timer re-reads the routing whenever the queue is idle.
 */
#include "MatrixService.h"

#include "DeviceEngine.h"
#include "EdidEngine.h"
#include "EdidPresets.h"
#include "EdidStatusJson.h"
#include "FirmwareEngine.h"
#include "PortLetters.h"
#include "SceneBook.h"
#include "SceneOperations.h"

#include <QJsonArray>

// QMap iterates by output number, so the keys come out in output order, lettered.
QJsonObject RoutingJson(const QMap<int, int>& routing)
{
    QJsonObject json;
    for (auto it = routing.begin(); it != routing.end(); ++it)
        json.insert(OutputLetter(it.key()), it.value());
    return json;
}

namespace {
// The outputs that show what was asked of them afterwards, by letter.
QJsonObject TookJson(const QList<OutputResult>& results)
{
    QJsonObject took;
    for (const OutputResult& result : results) {
        // Only outputs that took are listed, each with the input asked of it.
        if (result.Took())
            took.insert(OutputLetter(result.output), result.wanted);
    }
    return took;
}
} // namespace

MatrixService::MatrixService(EngineContext context, ServiceTarget target, MatrixStore& store,
                             int followMs, QObject* parent)
    : QObject(parent), context_(context), store_(store),
      link_(context.link, context.timers, std::move(target)),
      matrix_(std::make_unique<RoutingEngine>(context)), timers_(context.timers.CreateTimerHost()),
      follow_(
          *timers_, [this] { Follow(); }, Timer::Standby::Survives),
      followMs_(followMs)
{
    connect(matrix_.get(), &RoutingEngine::inputReported, this, &MatrixService::OnInputReported);
    // Each time the link comes up, the device is read unless its size is already known.
    connect(&link_, &ServiceLink::upChanged, this, [this](bool up, const QString& reason) {
        emit linkChanged(up, reason);
        if (up)
            ReadDeviceOnce();
    });
    // A size remembered by the store spares the device read at link-up.
    if (const auto size = store_.Size(Key())) {
        matrix_->UseSize(*size);
        sizeKnown_ = true;
    }
    model_ = store_.Model(Key());
}

MatrixService::~MatrixService()
{
    // The link is left holding no engine of this service while its members are destroyed.
    context_.link.SetReceiver(nullptr);
}

void MatrixService::Start()
{
    link_.Open();
    // A followMs_ of 0 leaves the routing unread while idle.
    if (followMs_ > 0)
        follow_.Start(followMs_);
}

void MatrixService::Finish(std::function<void()> done)
{
    finishing_ = true;
    follow_.Stop();
    // With nothing pending, `done` is queued rather than called, so it runs after Finish returns.
    // Otherwise the end of a request calls it.
    if (queue_.Pending() == 0)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    else
        finished_ = std::move(done);
}

QString MatrixService::DownReason() const
{
    // Once finishing, every refusal gives the stop as its reason instead of the link's.
    return finishing_ ? QStringLiteral("the service is stopping") : link_.DownReason();
}

QString MatrixService::Key() const
{
    return MatrixStore::LinkKey(Target().transport == Transport::Tcp, Target().where);
}

namespace {
// A request on its way through the queue: answered once, by the queue or
// by its wait bound, whichever comes first.
struct Queued {
    // Nulled when it is used, so the queue's end and the bound cannot both answer.
    MatrixService::Respond answer;
    std::unique_ptr<Timer> bound;
};
} // namespace

void MatrixService::Submit(Operation operation, Respond answer, std::shared_ptr<QJsonValue> value,
                           const QByteArray& told)
{
    // Nothing waits for a link that is down: it is tried again on its own.
    if (!link_.IsUp() || finishing_) {
        // Answered synchronously, before Submit returns.
        answer(Outcome{OutcomeKind::LinkDown, DownReason()}, QJsonValue());
        return;
    }
    // With 256 already pending, the next request is refused as Busy.
    if (queue_.Pending() >= kMostWaiting) {
        answer(Outcome{OutcomeKind::Busy,
                       QStringLiteral("%1 requests are waiting already").arg(queue_.Pending())},
               QJsonValue());
        return;
    }
    auto waiting = std::make_shared<Queued>();
    waiting->answer = std::move(answer);
    // The timer holds only a weak_ptr: a strong one would keep alive the very Queued that owns the
    // timer.
    waiting->bound = std::make_unique<Timer>(
        *timers_,
        [weak = std::weak_ptr<Queued>(waiting)] {
            // Once the queue has dropped the request, the lock fails and nothing is answered.
            // Otherwise the answer is taken, so the queue's start later finds it empty and does
            // not send.
            if (const auto held = weak.lock())
                std::exchange(held->answer, nullptr)(
                    Outcome{OutcomeKind::QueueTimedOut,
                            QStringLiteral("the matrix had not got to it after %1 s")
                                .arg(kMostQueueWaitMs / 1000)},
                    QJsonValue());
        },
        Timer::Standby::Survives);
    // 20000 ms, which the message gives as 20 s.
    waiting->bound->Start(kMostQueueWaitMs);
    queue_.Enqueue(
        [this, waiting, operation = std::move(operation)](RequestQueue::Done ended) {
            waiting->bound->Stop();
            // Answered already, or the link went while it waited: not sent.
            if (!waiting->answer || !link_.IsUp() || finishing_) {
                ended(Outcome{OutcomeKind::LinkDown, DownReason()});
                return;
            }
            // The previous request's QObject and engine are freed here, outside their own
            // handlers.
            retired_ = {};
            // Connections made with Request() as their context end when this object is destroyed.
            request_ = std::make_unique<QObject>();
            // Snapshot so the end can tell whether anything left on the link during this request.
            sentBefore_ = context_.link.BlocksSent();
            operation(ended);
        },
        [this, waiting, value, told](const Outcome& outcome) {
            // Handlers of the engine's own signal may still be on the stack:
            // they go when the next request starts.
            if (current_)
                context_.link.SetReceiver(nullptr);
            // The request's objects stay alive in `retired_` until the next start clears them.
            retired_ = {std::move(request_), std::move(current_)};
            if (outcome.kind == OutcomeKind::Standby)
                emit standbyReported();
            // All routing changes seen during the request go out as one signal, together with the
            // whole routing.
            if (!changes_.isEmpty()) {
                const QJsonObject changes = std::exchange(changes_, QJsonObject());
                emit routingChanged(changes, RoutingJson(routing_));
            }
            // A value that is not an object is sent as an empty object.
            if (outcome.Succeeded() && !told.isEmpty())
                emit changed(told, value->toObject());
            // It is cleared for the next request. A request ended at the start without sending
            // never set it, so its LinkDown stays LinkDown. If BlocksSent was 10 at the start and
            // 11 at a LinkDown end, the answer becomes TimedOut.
            const auto sentBefore = std::exchange(sentBefore_, std::nullopt);
            // The answer is empty when the wait bound already answered; the outcome then goes to
            // no one.
            if (waiting->answer) {
                Outcome answered = outcome;
                // A link lost once the request had left may have carried it:
                // the matrix was not heard, which is not "nothing was sent".
                if (answered.kind == OutcomeKind::LinkDown && sentBefore &&
                    context_.link.BlocksSent() > *sentBefore)
                    answered = Outcome{OutcomeKind::TimedOut,
                                       QStringLiteral("the link to %1 went down after the "
                                                      "request was sent; the matrix may have "
                                                      "carried it out")
                                           .arg(Target().Text())};
                // The engines word a lost link for the controller's operator.
                else if (answered.kind == OutcomeKind::LinkDown)
                    answered.reason = DownReason();
                std::exchange(waiting->answer, nullptr)(answered, *value);
            }
            // The ending request still counts as pending, so at most one means it is the last. The
            // waiting ones drain quickly because each start ends at once with LinkDown while
            // finishing. The exchange calls `done` only once.
            if (finished_ && queue_.Pending() <= 1)
                QMetaObject::invokeMethod(this, std::exchange(finished_, nullptr),
                                          Qt::QueuedConnection);
        });
}

void MatrixService::Receive(LinkEngine& engine)
{
    context_.link.SetReceiver(&engine);
}

RoutingEngine& MatrixService::UseMatrix()
{
    // The same engine serves every routing request, so its input reports keep feeding `routing_`
    // across requests.
    Receive(*matrix_);
    return *matrix_;
}

template <typename Engine> Engine& MatrixService::Fresh()
{
    // Owned by `current_` while the request runs, then by `retired_` until the next one starts.
    auto* engine = new Engine(context_);
    current_.reset(engine);
    Receive(*engine);
    return *engine;
}

namespace {
// Answers the request with `answer`'s outcome, and what `value` reads of it.
template <typename Kind>
void AnswerWith(const std::shared_ptr<Kind>& answer, QObject& request,
                std::shared_ptr<QJsonValue> value, RequestQueue::Done ended,
                std::function<QJsonValue(const Kind&)> read)
{
    // `value` is filled before `ended`, so the end answers with what was read.
    answer->WhenFinished(&request, [answer, value, ended, read](const Outcome& outcome) {
        *value = read(*answer);
        ended(outcome);
    });
}
} // namespace

void MatrixService::OnInputReported(int output, int input)
{
    // A repeat report of the same input records no change.
    if (routing_.value(output) == input)
        return;
    routing_.insert(output, input);
    // A later report for the same output within one request overwrites the earlier one in
    // `changes_`.
    changes_.insert(OutputLetter(output), input);
}

void MatrixService::Follow()
{
    // The timer is re-armed before the read, so following goes on whether or not this read
    // happens.
    follow_.Start(followMs_);
    // Only when idle, so following never waits behind clients' requests. The answer is dropped,
    // because changes reach clients through routingChanged.
    if (link_.IsUp() && queue_.Pending() == 0)
        ReadRouting([](const Outcome&, const QJsonValue&) {});
}

void MatrixService::ReadDeviceOnce()
{
    if (!sizeKnown_)
        ReadInfo([](const Outcome&, const QJsonValue&) {});
}

void MatrixService::ReadRouting(Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, value](RequestQueue::Done ended) {
            AnswerWith<RoutingAnswer>(
                UseMatrix().ReadRouting(), Request(), value, ended,
                [](const RoutingAnswer& read) { return RoutingJson(read.Routing()); });
        },
        std::move(answer), value);
}

void MatrixService::SetRouting(const QList<std::pair<int, int>>& wanted, Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, wanted, value](RequestQueue::Done ended) {
            // The batch is a child of the request's object and goes with it.
            auto* batch = new RoutingBatch(UseMatrix(), &Request());
            connect(batch, &RoutingBatch::finished, &Request(),
                    [batch, value, ended](const Outcome& outcome) {
                        *value = QJsonObject{{"outputs", TookJson(batch->Results())},
                                             {"routing", RoutingJson(batch->Reported())}};
                        ended(outcome);
                    });
            batch->Run(wanted);
        },
        std::move(answer), value);
}

void MatrixService::ReadStatus(Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, value](RequestQueue::Done ended) {
            DeviceEngine& general = Fresh<DeviceEngine>();
            const MatrixSize size = Size();
            general.UsePortCounts(size.inputs, size.outputs);
            // A serial target's path is the first argument and a TCP target's address the second;
            // the other is empty.
            const bool tcp = Target().transport == Transport::Tcp;
            AnswerWith<PortStatusAnswer>(
                general.StartStatusSequence(tcp ? QString() : Target().where,
                                            tcp ? Target().where : QString()),
                Request(), value, ended, [size](const PortStatusAnswer& read) {
                    // Indexed by the bool, so sides[1] holds inputs and sides[0] outputs. For a
                    // 4×2 matrix, inputs 1 to 4 and outputs 1 to 2 are all listed, and a port the
                    // matrix did not report reads false.
                    QJsonObject sides[2];
                    for (const bool input : {true, false}) {
                        const int ports = input ? size.inputs : size.outputs;
                        const QMap<int, bool>& told = input ? read.inputs : read.outputs;
                        for (int port = 1; port <= ports; ++port)
                            sides[input].insert(PortKey(input, port), told.value(port, false));
                    }
                    return QJsonObject{{"inputs", sides[1]}, {"outputs", sides[0]}};
                });
        },
        std::move(answer), value, "status");
}

void MatrixService::ReadEdidStatus(Respond answer)
{
    // It starts as an empty object, so an EDID read that sets nothing still answers {}.
    auto value = std::make_shared<QJsonValue>(QJsonObject());
    Submit(
        [this, value](RequestQueue::Done ended) {
            EdidEngine& edid = Fresh<EdidEngine>();
            edid.UseInputCount(Size().inputs);
            AnswerWith<EdidAnswer>(edid.ReadStatus(), Request(), value, ended,
                                   [](const EdidAnswer& read) { return PresentsJson(read); });
        },
        std::move(answer), value, "edid");
}

void MatrixService::SetEdidPreset(int input, int preset, Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, input, preset, value](RequestQueue::Done ended) {
            EdidEngine& edid = Fresh<EdidEngine>();
            edid.UseInputCount(Size().inputs);
            // Input 0 means every input and is shown as "all".
            const QString target = input == 0 ? QStringLiteral("all") : QString::number(input);
            // Written, the matrix is asked what the inputs present; the
            // answer ends with that read, whatever it got.
            AnswerWith<EdidAnswer>(
                edid.ApplyPreset(preset, input), Request(), value, ended,
                [target, preset](const EdidAnswer& set) {
                    // An unknown preset index gives an empty name.
                    QJsonObject json{{"target", target},
                                     {"preset", EdidPresetNames().value(preset)}};
                    // presents is added only when the read after the write returned something.
                    if (!set.presents.isEmpty())
                        json.insert(QStringLiteral("presents"), PresentsJson(set));
                    return json;
                });
        },
        std::move(answer), value, "edid");
}

void MatrixService::ReadBeep(Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, value](RequestQueue::Done ended) {
            AnswerWith<BeepAnswer>(Fresh<DeviceEngine>().ReadSettings(), Request(), value, ended,
                                   [](const BeepAnswer& read) {
                                       return QJsonObject{{"beep", read.on}};
                                   });
        },
        std::move(answer), value, "beep");
}

void MatrixService::SetBeep(bool on, Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, on, value](RequestQueue::Done ended) {
            DeviceEngine& general = Fresh<DeviceEngine>();
            // The setting is read first, and changed only when it differs.
            const auto read = general.ReadSettings();
            read->WhenFinished(
                &Request(), [this, &general, read, on, value, ended](const Outcome& outcome) {
                    const auto reply = [](const BeepAnswer& beep) {
                        return QJsonObject{{"beep", beep.on}};
                    };
                    // The beep can only be toggled, so the read decides it. Asked for on, with on
                    // already read, nothing is written. A failed read also answers with what was
                    // read.
                    if (!outcome.Succeeded() || read->on == on) {
                        *value = reply(*read);
                        ended(outcome);
                        return;
                    }
                    // The toggle's answer gives the setting that is sent back.
                    AnswerWith<BeepAnswer>(general.ToggleBeep(), Request(), value, ended, reply);
                });
        },
        std::move(answer), value, "beep");
}

void MatrixService::ReadInfo(Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, value](RequestQueue::Done ended) {
            const auto read = Fresh<FirmwareEngine>().ReadDeviceInfo();
            read->WhenFinished(&Request(), [this, read, value, ended](const Outcome& outcome) {
                // Not kept, they are asked again next start: nothing is lost.
                QString ignored;
                // Store failures are ignored. The size still applies to the engine for this run.
                if (read->size.IsValid()) {
                    matrix_->UseSize(read->size);
                    sizeKnown_ = true;
                    store_.RememberSize(Key(), read->size, ignored);
                }
                // With no device name read, the value stays null even if the size was learned.
                if (!read->device.isEmpty()) {
                    model_ = read->device;
                    store_.RememberModel(Key(), read->device, ignored);
                    *value = QJsonObject{{"device", read->device}, {"version", read->version}};
                }
                ended(outcome);
            });
        },
        std::move(answer), value);
}

void MatrixService::SaveScene(const QString& name, Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, name, value](RequestQueue::Done ended) {
            // SceneOperations gets the scene book under this matrix's key and is a child of the
            // request.
            auto* scenes = new SceneOperations(UseMatrix(), SceneBook(store_, Key()), &Request());
            connect(scenes, &SceneOperations::finished, &Request(),
                    [scenes, value, ended](const Outcome& outcome) {
                        // "saved" appears only on success; a failure answers with a null value.
                        if (outcome.Succeeded())
                            *value = QJsonObject{{"saved", SceneToJson(scenes->Current())}};
                        ended(outcome);
                    });
            scenes->Save(name);
        },
        std::move(answer), value, "scene-saved");
}

void MatrixService::RecallScene(const QString& name, Respond answer)
{
    auto value = std::make_shared<QJsonValue>();
    Submit(
        [this, name, value](RequestQueue::Done ended) {
            auto* scenes = new SceneOperations(UseMatrix(), SceneBook(store_, Key()), &Request());
            connect(scenes, &SceneOperations::finished, &Request(),
                    [scenes, name, value, ended](const Outcome& outcome) {
                        *value = QJsonObject{{"scene", name},
                                             {"outputs", TookJson(scenes->Batch().Results())},
                                             {"routing", RoutingJson(scenes->Reported())}};
                        ended(outcome);
                    });
            scenes->Recall(name);
        },
        std::move(answer), value);
}

bool MatrixService::SetName(bool input, int port, const QString& name, QString& problem)
{
    // The store's refusal and its `problem` go straight back to the caller, and nothing is told.
    if (!store_.SetName(Key(), input, port, name, problem))
        return false;
    // If reading the names back fails, the change still stands and true is returned, but no event
    // goes out.
    if (const auto names = store_.Names(Key(), problem))
        emit changed("names", NamesToJson(*names));
    return true;
}

bool MatrixService::DeleteScene(const QString& name, QString& problem)
{
    // Only a deletion the book accepted is told as scene-deleted.
    if (!SceneBook(store_, Key()).Delete(name, problem))
        return false;
    emit changed("scene-deleted", QJsonObject{{"deleted", name}});
    return true;
}
