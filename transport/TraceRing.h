#pragma once

#include "TraceRecord.h"

#include <deque>

// The last `capacity` records, oldest first; older ones are dropped and
// counted.
class TraceRing {
public:
    explicit TraceRing(qsizetype capacity) : capacity_(capacity) {}

    void Append(TraceRecord record);
    // Lets the `count` oldest records go, counted as dropped.
    void DropOldest(qsizetype count);
    void Clear();
    qsizetype Capacity() const { return capacity_; }
    qsizetype Size() const { return qsizetype(records_.size()); }
    // Record i, 0 the oldest kept.
    const TraceRecord& At(qsizetype i) const { return records_[std::size_t(i)]; }
    // How many records were dropped to keep the bound, since the last Clear.
    qint64 Dropped() const { return dropped_; }

private:
    qsizetype capacity_;
    std::deque<TraceRecord> records_;
    qint64 dropped_ = 0;
};
