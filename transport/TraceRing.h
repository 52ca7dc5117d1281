#pragma once

#include "TraceRecord.h"

#include <vector>

// The last `capacity` records, oldest first; older ones are dropped and
// counted.
class TraceRing {
public:
    explicit TraceRing(qsizetype capacity) : capacity_(capacity) {}

    void Append(TraceRecord record);
    void Clear();
    qsizetype Capacity() const { return capacity_; }
    qsizetype Size() const { return qsizetype(records_.size()); }
    // Record i, 0 the oldest kept.
    const TraceRecord& At(qsizetype i) const
    {
        return records_[std::size_t((first_ + i) % qsizetype(records_.size()))];
    }
    // How many records were dropped to keep the bound, since the last Clear.
    qint64 Dropped() const { return dropped_; }

private:
    qsizetype capacity_;
    std::vector<TraceRecord> records_;
    // Where the oldest record sits once the ring is full.
    qsizetype first_ = 0;
    qint64 dropped_ = 0;
};
