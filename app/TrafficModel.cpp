#include "TrafficModel.h"

#include <QDateTime>

#include <algorithm>

TrafficModel::TrafficModel(qsizetype capacity, QObject* parent)
    : QAbstractTableModel(parent), ring_(capacity)
{
}

void TrafficModel::Add(const TraceRecord& record)
{
    // Between two flushes no more is kept than the ring could show.
    if (qsizetype(pending_.size()) >= ring_.Capacity()) {
        pending_.erase(pending_.begin());
        ++pendingDropped_;
    }
    pending_.push_back(record);
}

void TrafficModel::Flush()
{
    if (pending_.empty())
        return;
    const qsizetype incoming = qsizetype(pending_.size());
    // The oldest rows leave first, then the new ones come: two changes the
    // view follows without laying out every row again.
    const qsizetype leaving = std::min(ring_.Size(), ring_.Size() + incoming - ring_.Capacity());
    if (leaving > 0) {
        beginRemoveRows({}, 0, int(leaving) - 1);
        ring_.DropOldest(leaving);
        endRemoveRows();
    }
    const int first = int(ring_.Size());
    beginInsertRows({}, first, first + int(std::min(incoming, ring_.Capacity())) - 1);
    for (TraceRecord& record : pending_)
        ring_.Append(std::move(record));
    pending_.clear();
    endInsertRows();
    emit flushed();
}

void TrafficModel::Clear()
{
    beginResetModel();
    ring_.Clear();
    pending_.clear();
    pendingDropped_ = 0;
    endResetModel();
    emit flushed();
}

QStringList TrafficModel::Fields(int row) const
{
    const TraceRecord& record = ring_.At(row);
    return {QString::number(record.steadyMs - startMs_), LinkText(record),
            DirectionText(record.kind), HexOf(record.bytes), MeaningOf(record)};
}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ring_.Size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= ring_.Size())
        return {};
    if (role == Qt::DisplayRole)
        return Fields(index.row()).value(index.column());
    if (role == Qt::ToolTipRole && index.column() == Time)
        return QDateTime::fromMSecsSinceEpoch(ring_.At(index.row()).wallMs)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[] = {"Time (ms)", "Link", "Dir", "Bytes", "Meaning"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}
