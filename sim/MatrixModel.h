#pragma once

#include "CommandFrame.h"
#include "FrameAssembler.h"
#include "MatrixState.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A simulated 4x4 matrix: bytes in, replies out. Time is passed in so that
// the reboot after a firmware part and stale raw blocks need no clock here.
class MatrixModel {
    enum class BlockKind { None, Edid, FirmwarePacket };

public:
    // What one byte stream from the controller (a TCP connection, the serial
    // port) holds of a frame or raw block not yet complete. Streams never
    // share it, so a half-frame on one cannot eat the start of another's.
    class Stream {
    public:
        explicit Stream(MatrixModel& model);

    private:
        friend class MatrixModel;
        FrameAssembler assembler;
        BlockKind kind = BlockKind::None;
        std::size_t size = 0;
        Bytes block;
        std::int64_t deadline = 0;
        std::uint8_t groupCommand = 0; // 03 06 / 03 07 for EDID, part for firmware
        int index = 0;
        bool isLast = false;
        int edidTarget = 0; // 0 = all inputs
    };

    explicit MatrixModel(const MacAddress& mac, const Ipv4Address& ip);
    MatrixModel(const MatrixModel&) = delete;
    MatrixModel& operator=(const MatrixModel&) = delete;

    // Consumes bytes from the controller on `stream`; returns the replies,
    // one entry per reply frame, in order.
    std::vector<Bytes> Receive(Stream& stream, std::span<const std::uint8_t> bytes,
                               std::int64_t nowMs);
    // The same on the model's own stream, for a single client.
    std::vector<Bytes> Receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs)
    {
        return Receive(ownStream_, bytes, nowMs);
    }

    // The notice the matrix sends of its own accord when it goes to standby.
    static Bytes StandbyFrame();

    Bytes SearchAnswer() const;
    // The answer to a configuration datagram addressed to this matrix (by
    // its MAC), after applying it; nullopt for anything else.
    std::optional<Bytes> Configure(std::span<const std::uint8_t> datagram);

    MatrixState& State() { return state_; }
    const MatrixState& State() const { return state_; }
    FaultPlan& Faults() { return faults_; }

    // Firmware data received per part (1..4), packets in index order.
    const std::map<int, Bytes>& Firmware() const { return firmware_; }
    bool Rebooting(std::int64_t nowMs) const { return nowMs < rebootUntil_; }

    // Notes on what was ignored (unknown commands, bad packets), for the log.
    std::vector<std::string> TakeNotes();

private:
    void OnByte(std::uint8_t byte);
    void OnFrame(const CommandFrame& frame);
    void OnBlock();
    void HandleDevice(const CommandFrame& frame);
    void HandleRouting(const CommandFrame& frame);
    void HandleEdid(const CommandFrame& frame);
    void HandleSettings(const CommandFrame& frame);
    void HandleFirmware(const CommandFrame& frame);
    void OnEdidBlock();
    void OnFirmwarePacket();
    void ExpectBlock(BlockKind kind, std::size_t size);
    // Whether the replies to this command are to be dropped (counts down).
    bool TakeDrop(std::uint16_t command);
    void Reply(const CommandFrame& request, std::initializer_list<std::pair<int, int>> bytes);
    void Emit(CommandFrame frame);
    void Note(const std::string& text);

    MatrixState state_;
    FaultPlan faults_;
    Stream ownStream_{*this};
    // The stream being read while Receive runs.
    Stream* stream_ = nullptr;
    std::vector<Bytes> out_;
    std::vector<std::string> notes_;
    std::int64_t now_ = 0;
    std::int64_t rebootUntil_ = 0;
    bool dropCurrent_ = false;

    std::map<int, Bytes> firmware_;
};
