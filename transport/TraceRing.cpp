#include "TraceRing.h"

void TraceRing::Append(TraceRecord record)
{
    if (capacity_ <= 0) {
        ++dropped_;
        return;
    }
    if (Size() < capacity_) {
        records_.push_back(std::move(record));
        return;
    }
    records_[std::size_t(first_)] = std::move(record);
    first_ = (first_ + 1) % capacity_;
    ++dropped_;
}

void TraceRing::Clear()
{
    records_.clear();
    first_ = 0;
    dropped_ = 0;
}
