/*
 * Keeps trace records for a table view in two stages: Add queues records in a pending list bounded
 * by the ring's capacity, and Flush moves them into the ring. Flush tells the view about one
 * removal of the oldest rows and one insertion at the end. Field gives full text for copies and
 * files, while the Bytes display is shortened. Times are shown relative to a start set by StartAt.
 */
#include "TrafficModel.h"

#include <QDateTime>

#include <algorithm>

namespace {
constexpr qsizetype kShownBytes = 16;

// A long block's first bytes and its size: laying out hundreds of hex digits
// a row would slow the view down during an upgrade. Copies and files carry
// every byte.
QString ShortHex(const QByteArray& bytes)
{
    // Blocks of up to 20 bytes are shown whole. Longer ones show 16 bytes followed by their size:
    // a 100-byte block shows 16 bytes and " ... (100 bytes)".
    if (bytes.size() <= kShownBytes + 4)
        return HexOf(bytes);
    return HexOf(bytes.left(kShownBytes)) + QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
}
} // namespace

TrafficModel::TrafficModel(qsizetype capacity, QObject* parent)
    : QAbstractTableModel(parent), ring_(capacity)
{
}

void TrafficModel::Add(const TraceRecord& record)
{
    // Between two flushes no more is kept than the ring could show.
    if (qsizetype(pending_.size()) >= ring_.Capacity()) {
        // When the queue is full, the oldest pending record is dropped and counted, so Dropped
        // includes records that were never shown.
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
    // Records moved into the ring are cleared from pending before endInsertRows.
    pending_.clear();
    endInsertRows();
    emit flushed();
}

void TrafficModel::Clear()
{
    // A reset replaces both row changes. It also zeroes the pending drop count, and flushed lets
    // the console refresh its counts.
    beginResetModel();
    ring_.Clear();
    pending_.clear();
    pendingDropped_ = 0;
    endResetModel();
    emit flushed();
}

QString TrafficModel::Field(int row, int column) const
{
    const TraceRecord& record = ring_.At(row);
    switch (column) {
    case Time:
        // Steady time minus the start set by StartAt, so records before the start come out
        // negative.
        return QString::number(record.steadyMs - startMs_);
    case Link:
        return LinkText(record);
    case Direction:
        return DirectionText(record.kind);
    case Bytes:
        // Full hex here, unlike the shortened text in data.
        return HexOf(record.bytes);
    default:
        return MeaningOf(record);
    }
}

QStringList TrafficModel::Fields(int row) const
{
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column)
        fields << Field(row, column);
    return fields;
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
        return index.column() == Bytes ? ShortHex(ring_.At(index.row()).bytes)
                                       : Field(index.row(), index.column());
    // The Time column's tooltip gives the record's full wall-clock date and time.
    if (role == Qt::ToolTipRole && index.column() == Time)
        return QDateTime::fromMSecsSinceEpoch(ring_.At(index.row()).wallMs)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles follow the order of the Column enum; a section outside it gets no header.
    static const char* const kTitles[] = {"Time (ms)", "Link", "Dir", "Bytes", "Meaning"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant();
}
