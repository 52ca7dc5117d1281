#include "MatrixRack.h"

#include <algorithm>

MatrixRack::MatrixRack(Maker maker, QObject* parent) : QObject(parent), maker_(std::move(maker)) {}

MatrixRack::~MatrixRack() = default;

void MatrixRack::Adopt(const QString& name, MatrixService& service, ServiceApi& api,
                       EventStream& events)
{
    members_.push_back(Entry{Member{name, &service, &api, &events}, nullptr});
}

bool MatrixRack::Add(const NamedTarget& matrix, QString& problem)
{
    if (!maker_) {
        problem = QStringLiteral("this service takes no matrices while it runs");
        return false;
    }
    if (members_.size() >= std::size_t(kMostMatrices)) {
        problem =
            QStringLiteral("this service holds %1 matrices, the most it takes").arg(kMostMatrices);
        return false;
    }
    if (!IsMatrixName(matrix.name)) {
        problem = QStringLiteral("a matrix's name takes letters, digits, '-' and '_' (1 to 64), "
                                 "not '%1'")
                      .arg(matrix.name);
        return false;
    }
    if (Find(matrix.name)) {
        problem = QStringLiteral("there is a matrix called '%1' already").arg(matrix.name);
        return false;
    }
    std::unique_ptr<RackMatrix> made = maker_(matrix);
    if (!made->Start(problem))
        return false;
    RackMatrix& held = *made;
    members_.push_back(
        Entry{Member{matrix.name, &held.Service(), &held.Api(), &held.Events()}, std::move(made)});
    emit added(matrix.name);
    return true;
}

bool MatrixRack::Remove(const QString& name, QString& problem)
{
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [&](const Entry& entry) { return entry.member.name == name; });
    if (it == members_.end()) {
        problem = QStringLiteral("no matrix called '%1'").arg(name);
        return false;
    }
    if (!it->owned) {
        problem = QStringLiteral("the matrix '%1' cannot be removed").arg(name);
        return false;
    }
    RackMatrix* leaving = it->owned.get();
    leaving_.push_back(std::move(it->owned));
    members_.erase(it);
    emit removed(name);
    leaving->Service().Finish([this, leaving] {
        // Let go after the answers in hand have gone out.
        QMetaObject::invokeMethod(
            this,
            [this, leaving] {
                leaving_.remove_if([leaving](const auto& held) { return held.get() == leaving; });
            },
            Qt::QueuedConnection);
    });
    return true;
}

const MatrixRack::Member* MatrixRack::Find(const QString& name) const
{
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
