#pragma once

#include "Notice.h"

// How long the window shows a message of each length: the operator reads
// it, and what waits for its close runs then.
namespace MessageTimes {
constexpr int kUsualMs = 1500;
constexpr int kBriefMs = 1000;
constexpr int kLongMs = 2500;

constexpr int Of(MessageLength length)
{
    switch (length) {
    case MessageLength::Brief:
        return kBriefMs;
    case MessageLength::Long:
        return kLongMs;
    case MessageLength::Usual:
        break;
    }
    return kUsualMs;
}
} // namespace MessageTimes
