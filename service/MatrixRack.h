#pragma once

#include "RackMatrix.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <vector>

// The matrices one service holds, by name, in the order they came: each with
// its own link and queue, so a slow or dead matrix holds up only its own
// requests. Paths without a matrix's name reach the first.
class MatrixRack : public QObject {
    Q_OBJECT
public:
    // What the front door reaches of one matrix.
    struct Member {
        QString name;
        MatrixService* service = nullptr;
        ServiceApi* api = nullptr;
        EventStream* events = nullptr;
    };
    // Makes a matrix of the rack; empty for a rack that takes no new ones.
    using Maker = std::function<std::unique_ptr<RackMatrix>(const NamedTarget& matrix)>;

    explicit MatrixRack(Maker maker = {}, QObject* parent = nullptr);
    ~MatrixRack() override;

    // A matrix made and started elsewhere (a test's bench), kept as it is.
    void Adopt(const QString& name, MatrixService& service, ServiceApi& api, EventStream& events);
    // Makes, starts and takes in a matrix; false with `problem` said when
    // the name is taken or invalid, or it cannot start.
    bool Add(const NamedTarget& matrix, QString& problem);
    // Lets the matrix's request under way end, answers those waiting that
    // they were not sent, then lets it go; its name is free at once.
    bool Remove(const QString& name, QString& problem);
    bool TakesNew() const { return bool(maker_); }

    const Member* Find(const QString& name) const;
    QList<const Member*> Members() const;
    const Member* First() const { return members_.empty() ? nullptr : &members_.front().member; }
    // {"name", "link", "up", "inputs", "outputs", "waiting"} of each.
    QJsonArray List() const;
    static QJsonObject Describe(const Member& member);
    // Every matrix's, for a service that stops: `done` once all have ended.
    void Finish(std::function<void()> done);

signals:
    void added(const QString& name);
    void removed(const QString& name);

private:
    struct Entry {
        Member member;
        std::unique_ptr<RackMatrix> owned;
    };

    Maker maker_;
    std::list<Entry> members_;
    // Removed, waiting for their last request to end.
    std::list<std::unique_ptr<RackMatrix>> leaving_;
};
