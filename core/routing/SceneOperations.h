#pragma once

#include "Outcome.h"
#include "RoutingBatch.h"
#include "SceneBook.h"

#include <QMap>
#include <QObject>

#include <functional>

class RoutingEngine;

// Scenes through the Matrix engine. A save reads the routing of every output
// first: a scene never stores a guess. A recall reads the routing, switches
// only the outputs that differ, then reads back which took.
class SceneOperations : public QObject {
    Q_OBJECT
public:
    SceneOperations(RoutingEngine& engine, SceneBook book, QObject* parent = nullptr);

    void Save(const QString& name);
    void Recall(const QString& name);
    // The scene saved or recalled last.
    const Scene& Current() const { return scene_; }
    // The recall's switches and read-back, output by output.
    const RoutingBatch& Batch() const { return batch_; }
    // What the matrix reported during the operation: the routing read
    // first, then its switches' answers and the read-back.
    QMap<int, int> Reported() const;

signals:
    void finished(const Outcome& outcome);

private:
    // Reads the routing, then `then` with what it showed.
    void ReadRouting(std::function<void()> then);
    void SwitchTheDifferences();
    void StoreScene();
    void End(const Outcome& outcome);

    RoutingEngine& engine_;
    SceneBook book_;
    RoutingBatch batch_;
    Scene scene_;
    QMap<int, int> shown_;
};
