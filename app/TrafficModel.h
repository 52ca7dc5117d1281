#pragma once

#include "TraceRing.h"

#include <QAbstractTableModel>

#include <vector>

// The traffic console's rows: the last records in a bounded ring, older ones
// dropped and counted. Records come in one by one and reach the view in
// batches (Flush), so that thousands of firmware packets stay smooth.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Link, Direction, Bytes, Meaning, ColumnCount };
    static constexpr qsizetype kCapacity = 20000;

    explicit TrafficModel(qsizetype capacity = kCapacity, QObject* parent = nullptr);

    // Times count from `steadyMs` on (the console opening).
    void StartAt(qint64 steadyMs) { startMs_ = steadyMs; }
    // Keeps `record` for the next Flush.
    void Add(const TraceRecord& record);
    // Shows what was added since the last Flush.
    void Flush();
    void Clear();
    const TraceRecord& Record(int row) const { return ring_.At(row); }
    // Records dropped to keep the bound, shown or still waiting.
    qint64 Dropped() const { return ring_.Dropped() + pendingDropped_; }
    // The columns as text (time, link, direction, bytes, meaning), for
    // copies and files.
    QStringList Fields(int row) const;
    QString Field(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void flushed();

private:
    TraceRing ring_;
    std::vector<TraceRecord> pending_;
    qint64 pendingDropped_ = 0;
    qint64 startMs_ = 0;
};
