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
    // How a change to the rack ended.
    enum class Change {
        Done,
        Invalid,  // the name or the target cannot be taken
        Conflict, // the name or the link is another matrix's
        Missing,  // no matrix of that name
        NotKept,  // the keeper could not keep it: nothing changed
    };
    // Keeps the rack as it will be after a change, before the change is
    // made; false with `problem` said when it cannot.
    using Keeper = std::function<bool(const QList<NamedTarget>& rack, QString& problem)>;
    void KeepWith(Keeper keeper) { keeper_ = std::move(keeper); }

    // Makes, starts and takes in a matrix; `problem` says why not.
    Change Add(const NamedTarget& matrix, QString& problem);
    // Lets the matrix's request under way end, answers those waiting that
    // they were not sent, then lets it go; its name is free at once.
    Change Remove(const QString& name, QString& problem);
    bool TakesNew() const { return bool(maker_); }

    const Member* Find(const QString& name) const;
    // The matrix on the link `target`; none when no matrix is.
    const Member* OnLink(const ServiceTarget& target) const;
    QList<const Member*> Members() const;
    // The matrix the paths without a name reach: the first the rack took,
    // while it is there. Once it is gone they reach no other.
    const Member* First() const { return Find(firstName_); }
    // {"name", "link", "up", "inputs", "outputs", "waiting"} of each.
    QJsonArray List() const;
    static QJsonObject Describe(const Member& member);
    // Every matrix's, for a service that stops: `done` once all have ended.
    void Finish(std::function<void()> done);

signals:
    void added(const Member& member);
    // Just before the matrix goes: it is still whole.
    void removing(const Member& member);

private:
    struct Entry {
        Member member;
        std::unique_ptr<RackMatrix> owned;
    };

    QList<NamedTarget> Targets() const;

    Maker maker_;
    Keeper keeper_;
    std::list<Entry> members_;
    QString firstName_;
    // Removed, waiting for their last request to end.
    std::list<std::unique_ptr<RackMatrix>> leaving_;
};
