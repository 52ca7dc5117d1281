#pragma once

#include "CommandFrame.h"
#include "Exchange.h"
#include "Notice.h"
#include "Replies.h"

#include <QString>

#include <functional>
#include <vector>

class FirmwareEngine;

// The upgrade itself: part by part, the start (with part 1's handshake),
// the packets with their headers, the part's completion and the matrix's
// reboot after it.
class FirmwareWriter {
public:
    explicit FirmwareWriter(FirmwareEngine& engine);

    std::vector<Exchange*> Waiting()
    {
        return {&start_, &handshake_, &packet_, &completion_, &reboot_};
    }
    // Every part must fit the one-byte packet index, or nothing is sent at all.
    bool PartsFit();
    void Begin();
    void OnReply(const CommandFrame& frame);
    void Stop();

private:
    // A reply of the part under way with status 0 that `is` takes.
    static Exchange::Matcher PartReplyOf(int part, std::function<bool(const FirmwareReply&)> is);
    // What answers packet `index` of the part: its acknowledgement, or the
    // part's completion, which may come instead of the last one.
    Exchange::Matcher PacketReplyOf(std::size_t index) const;

    void StartPart(std::size_t offset);
    void OnPartReady();
    void OnHandshakeReply();
    void StartTransfer();
    void SendPacketHeader();
    void SendPacket();
    void OnAcknowledged();
    void OnRefused();
    void OnPartComplete();
    void OnDeviceBack();
    void Succeed();
    void Fail(const QString& messages, const Notice& notice);
    QString PartName() const;

    FirmwareEngine& engine_;
    Exchange start_;
    Exchange handshake_;
    Exchange packet_;
    Exchange completion_;
    Exchange reboot_;
};
