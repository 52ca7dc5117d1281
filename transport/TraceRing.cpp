/*
 * A bounded deque: once it is full, each Append drops the front record first. A capacity of zero
 * or less keeps nothing and counts every record as dropped.
 */
#include "TraceRing.h"

#include <algorithm>

void TraceRing::Append(TraceRecord record)
{
    if (capacity_ <= 0) {
        ++dropped_;
        return;
    }
    if (Size() == capacity_)
        DropOldest(1);
    records_.push_back(std::move(record));
}

void TraceRing::DropOldest(qsizetype count)
{
    count = std::min(count, Size());
    records_.erase(records_.begin(), records_.begin() + count);
    dropped_ += count;
}

void TraceRing::Clear()
{
    records_.clear();
    dropped_ = 0;
}
