#pragma once

#include "CtlRequest.h"
#include "HeadlessNotices.h"
#include "Link.h"
#include "LinkEngine.h"
#include "MatrixStore.h"
#include "Outcome.h"
#include "ProgramSettings.h"
#include "QtTimerHost.h"
#include "RoutingBatch.h"
#include "RoutingEngine.h"
#include "SceneOperations.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>

class EdidEngine;

// Runs one matrixctl request through the controller's own engines, on real
// time, and says how it went.
class CtlRunner : public QObject {
    Q_OBJECT
public:
    explicit CtlRunner(const CtlRequest& request);
    ~CtlRunner() override;

    // Runs the event loop until the request is done; returns the exit code.
    int Run();

    // The commands' steps, as the command table names them (CtlCommands.h).
    void Route();
    void SceneSave();
    void SceneRecall();
    void Routing();
    void Status();
    void Edid();
    void EdidStatus();
    void Beep();
    void FactoryReset();
    void Info();
    void Upgrade();
    void Search();
    void NetConfig();

private:
    // One input to every output, output by output, then read back.
    void RouteAll();
    // A scene operation on `matrix` that reports in place of the engine.
    SceneOperations* SceneOperationsOn(RoutingEngine& matrix);
    // What a batch left each output showing, and how it ended.
    void PrintBatch(const RoutingBatch& batch, const Outcome& outcome, QJsonObject json);
    // What was changed, and what the inputs read back present now.
    void PrintEdidDone(const QJsonObject& presents);
    bool OpenLink();
    void Start();
    // Ends the request; a problem is reported, in JSON too with --json,
    // unless what was printed already tells it. `word` names the failure
    // for scripts (ErrorWordOf the exit code when empty).
    void Finish(int exitCode, const QString& problem = {}, const QString& word = {});
    void Fail(const Outcome& outcome);
    // What the matrix answered, printed as JSON or one fact a line.
    void Print(const QJsonValue& json, const QString& text);
    // Makes `engine` the one that runs the request and receives the matrix's
    // bytes.
    template <typename Engine> Engine* Take(Engine* engine);
    // `then` reads the answer when its operation ends well; any other
    // outcome ends the request.
    template <typename Kind>
    void Await(const std::shared_ptr<Kind>& answer, std::function<void(const Kind&)> then);
    // An EDID read covers the inputs of the size the store remembers.
    void UseKnownSize(EdidEngine& edid);
    QString Peer() const;

    // Runs `then` with the matrix's size in use: as the store remembers it,
    // or asked once and remembered.
    void WithSize(RoutingEngine& matrix, std::function<void()> then);

    CtlRequest request_;
    QtTimerFactory timers_;
    ProgramSettings settings_;
    Link link_;
    HeadlessNotices notices_;
    MatrixStore store_{MatrixStore::DefaultPath()};
    EngineContext context_;
    std::unique_ptr<QObject> engine_;
    int exitCode_ = kDone;
    bool finished_ = false;
    // A result is on standard output: it says how the request ended.
    bool printed_ = false;
};
