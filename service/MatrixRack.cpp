/*
 * Keeps the matrices of one service in arrival order, each with its service, API and event stream.
 * Adopted matrices are only referred to, while those made through `maker_` are started here and
 * owned by their entry. Add runs its checks in a fixed order and asks the keeper before anything
 * is made. Remove takes a matrix out of `members_` at once but parks its owner in `leaving_` until
 * the service's Finish callback has run. `std::list` keeps each entry's address fixed, so Member
 * pointers stay valid until that entry is erased.
 */
#include "MatrixRack.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// One serial port may go by several paths (/dev/serial/by-id/...).
bool SameLink(const QString& one, const QString& other)
{
    // canonicalFilePath is empty for a path that does not exist, such as a TCP host. The isEmpty
    // test stops two such targets from matching only because both are empty, which leaves plain
    // string equality.
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return one == other ||
           (!canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath());
}
} // namespace

MatrixRack::MatrixRack(Maker maker, QObject* parent) : QObject(parent), maker_(std::move(maker)) {}

MatrixRack::~MatrixRack() = default;

void MatrixRack::Adopt(const QString& name, MatrixService& service, ServiceApi& api,
                       EventStream& events)
{
    // firstName_ is set once and never cleared, so First() goes on finding whatever member bears
    // that name.
    if (members_.empty() && firstName_.isEmpty())
        firstName_ = name;
    members_.push_back(Entry{Member{name, &service, &api, &events}, nullptr});
}

QList<NamedTarget> MatrixRack::Targets() const
{
    QList<NamedTarget> targets;
    for (const Entry& entry : members_)
        targets.append({entry.member.name, entry.member.service->Target()});
    return targets;
}

MatrixRack::Change MatrixRack::Add(const NamedTarget& matrix, QString& problem)
{
    if (!maker_) {
        problem = QStringLiteral("this service takes no matrices while it runs");
        return Change::Invalid;
    }
    if (members_.size() >= std::size_t(kMostMatrices)) {
        problem =
            QStringLiteral("this service holds %1 matrices, the most it takes").arg(kMostMatrices);
        return Change::Invalid;
    }
    if (!IsMatrixName(matrix.name)) {
        problem = QStringLiteral("a matrix's name takes letters, digits, '-' and '_' (1 to 64), "
                                 "not '%1'")
                      .arg(matrix.name);
        return Change::Invalid;
    }
    if (Find(matrix.name)) {
        problem = QStringLiteral("there is a matrix called '%1' already").arg(matrix.name);
        return Change::Conflict;
    }
    // Two links to one matrix would take each other's answers.
    if (const Member* holder = OnLink(matrix.target)) {
        problem = QStringLiteral("the matrix at %1 is '%2' already")
                      .arg(matrix.target.Text(), holder->name);
        return Change::Conflict;
    }
    // The keeper sees the rack with the new matrix appended, before it is made or started.
    if (keeper_ && !keeper_(Targets() << matrix, problem))
        return Change::NotKept;
    std::unique_ptr<RackMatrix> made = maker_(matrix);
    if (!made->Start(problem)) {
        // The keeper was already told of a rack that included this matrix, so it is told the rack
        // as it still stands; its answer no longer matters.
        if (keeper_) {
            QString ignored;
            keeper_(Targets(), ignored);
        }
        return Change::Invalid;
    }
    // The reference is taken before `made` is moved; moving the unique_ptr leaves the object, and
    // so these pointers, where they are.
    RackMatrix& held = *made;
    if (firstName_.isEmpty())
        firstName_ = matrix.name;
    members_.push_back(
        Entry{Member{matrix.name, &held.Service(), &held.Api(), &held.Events()}, std::move(made)});
    // Emitted after the push so the signal's reference points into the list entry rather than a
    // temporary.
    emit added(members_.back().member);
    return Change::Done;
}

MatrixRack::Change MatrixRack::Remove(const QString& name, QString& problem)
{
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [&](const Entry& entry) { return entry.member.name == name; });
    if (it == members_.end()) {
        problem = QStringLiteral("no matrix called '%1'").arg(name);
        return Change::Missing;
    }
    // Adopted entries have no owner, so they are never removed here.
    if (!it->owned) {
        problem = QStringLiteral("the matrix '%1' cannot be removed").arg(name);
        return Change::Conflict;
    }
    if (keeper_) {
        QList<NamedTarget> after = Targets();
        after.removeIf([&name](const NamedTarget& each) { return each.name == name; });
        if (!keeper_(after, problem))
            return Change::NotKept;
    }
    // Order matters: listeners hear of the matrix while it is whole, it is retired, and its owner
    // moves to `leaving_` before the entry is erased, so the object outlives the erase.
    emit removing(it->member);
    it->owned->Retire();
    RackMatrix* leaving = it->owned.get();
    leaving_.push_back(std::move(it->owned));
    members_.erase(it);
    leaving->Service().Finish([this, leaving] {
        // Let go after the answers in hand have gone out.
        QMetaObject::invokeMethod(
            this,
            [this, leaving] {
                // The queued call runs this erase from the event loop after the Finish callback
                // has returned, not from inside it.
                leaving_.remove_if([leaving](const auto& held) { return held.get() == leaving; });
            },
            Qt::QueuedConnection);
    });
    return Change::Done;
}

const MatrixRack::Member* MatrixRack::OnLink(const ServiceTarget& target) const
{
    for (const Entry& entry : members_) {
        const ServiceTarget& held = entry.member.service->Target();
        // Transport must match as well, so a serial path and a host with the same text stay
        // different.
        if (held.transport == target.transport && SameLink(held.where, target.where))
            return &entry.member;
    }
    return nullptr;
}

const MatrixRack::Member* MatrixRack::Find(const QString& name) const
{
    // Keeps First() null while `firstName_` is still empty.
    if (name.isEmpty())
        return nullptr;
    for (const Entry& entry : members_) {
        if (entry.member.name == name)
            return &entry.member;
    }
    return nullptr;
}

QList<const MatrixRack::Member*> MatrixRack::Members() const
{
    QList<const Member*> members;
    for (const Entry& entry : members_)
        members << &entry.member;
    return members;
}

QJsonObject MatrixRack::Describe(const Member& member)
{
    const MatrixService& service = *member.service;
    // An unknown model is written as JSON null rather than an empty string.
    return QJsonObject{{"name", member.name},
                       {"link", service.Target().Text()},
                       {"up", service.LinkUp()},
                       {"inputs", service.Size().inputs},
                       {"outputs", service.Size().outputs},
                       {"model", service.Model().isEmpty() ? QJsonValue() : service.Model()},
                       {"waiting", qint64(service.Waiting())}};
}

QJsonArray MatrixRack::List() const
{
    QJsonArray list;
    for (const Entry& entry : members_)
        list.append(Describe(entry.member));
    return list;
}

void MatrixRack::Finish(std::function<void()> done)
{
    // A shared countdown of members. With three members, the Finish callbacks take it 3→2→1→0 and
    // `done` runs on the last one. With none, `done` runs at once.
    auto left = std::make_shared<int>(int(members_.size()));
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    if (*left == 0) {
        (*finished)();
        return;
    }
    for (Entry& entry : members_) {
        entry.member.service->Finish([left, finished] {
            if (--*left == 0)
                (*finished)();
        });
    }
}
