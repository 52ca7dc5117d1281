/*
 * Simulates the matrix end of the control protocol for any number of byte streams. Receive feeds
 * one stream's bytes either to its frame assembler or, while a raw block is expected, into that
 * block. Complete frames go to OnFrame, which checks the checksum, applies the drop and standby-on
 * faults, and dispatches by group to handlers that update state_ and queue replies through Reply
 * and Emit. Some frames announce a raw EDID or firmware block; ExpectBlock switches the stream
 * into block mode, and OnBlock handles the block once all its bytes have arrived. stream_ and now_
 * only refer to the current call during Receive, and Receive hands back and empties out_.
 */
#include "MatrixModel.h"

#include "ByteSum.h"
#include "Commands.h"
#include "EdidImage.h"
#include "FirmwareImage.h"
#include "Requests.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
// A raw block must complete within 2000 ms of its header. This is only checked when new bytes
// arrive, so a byte that comes 2500 ms after the header abandons the block and is then read as the
// start of a frame.
constexpr std::int64_t kBlockPatienceMs = 2000;
using namespace FramePos;
using namespace FrameValue;
// What this matrix puts where the controller reads only "not FF".
constexpr std::uint8_t kConnected = 0x01;
constexpr std::uint8_t kSettingOn = 0x00;
// Any status but 0 refuses a copy.
constexpr std::uint8_t kCopyRefusedStatus = 0x01;
// Byte 7 (and 8) of a header that a raw block follows; of a block's result.
constexpr std::uint8_t kBlockFollows = 0x01;
// Frames number presets 1..15; HandleEdid rejects anything else.
constexpr int kEdidPresets = 15;

// Formats bytes as "AA 0B 01"; `part` holds two hex digits, a space and the terminator, and the
// final space is removed.
std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    char part[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(part, sizeof part, "%02X ", byte);
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// A fixed bound for commands addressed by port; routing instead checks against the configured
// input and output counts.
bool IsPort(int number)
{
    return number >= 1 && number <= kMatrixPorts;
}

} // namespace

// The assembler holds a reference to `model`, so a Stream must not be used after its model is
// gone.
MatrixModel::Stream::Stream(MatrixModel& model)
    : assembler([&model](const CommandFrame& frame) { model.OnFrame(frame); })
{
}

MatrixModel::MatrixModel(const MacAddress& mac, const Ipv4Address& ip)
{
    state_.mac = mac;
    state_.ip = ip;
}

// Block timing and the current stream are kept per Stream, so an unfinished block on one
// connection does not affect another.
std::vector<Bytes> MatrixModel::Receive(Stream& stream, std::span<const std::uint8_t> bytes,
                                        std::int64_t nowMs)
{
    stream_ = &stream;
    now_ = nowMs;
    // Abandonment is checked before the reboot check, so a block cut off by a reboot is also
    // dropped once its deadline has passed.
    if (stream_->kind != BlockKind::None && now_ > stream_->deadline) {
        Note("raw block abandoned after " + std::to_string(stream_->block.size()) + " bytes");
        stream_->kind = BlockKind::None;
    }
    // During the reboot silence every byte is discarded, frames included, and no reply is
    // produced.
    if (Rebooting(nowMs)) {
        Note("rebooting: ignored " + std::to_string(bytes.size()) + " bytes");
        return {};
    }
    for (std::uint8_t byte : bytes)
        OnByte(byte);
    stream_ = nullptr;
    return std::exchange(out_, {});
}

// In block mode the assembler sees none of the bytes; OnBlock runs when exactly `size` bytes have
// been collected.
void MatrixModel::OnByte(std::uint8_t byte)
{
    if (stream_->kind == BlockKind::None) {
        stream_->assembler.Push(byte);
        return;
    }
    stream_->block.push_back(byte);
    if (stream_->block.size() == stream_->size)
        OnBlock();
}

// Pushed directly into out_ instead of going through Emit, so the drop, corrupt and repeat faults
// never apply to the standby notice.
Bytes MatrixModel::StandbyFrame()
{
    CommandFrame frame{kFrameStart, kFrameSecond};
    frame[kGroup] = Group::kStandby;
    frame[kCommand] = Group::kStandby;
    SealFrame(frame);
    return Bytes(frame.begin(), frame.end());
}

Bytes MatrixModel::SearchAnswer() const
{
    return EncodeSearchAnswer({state_.mac, state_.ip});
}

// Only a request that asks for a change and targets this MAC is answered. Because the MAC may
// change here, later requests must name the new one. With automatic addressing the old IP is kept.
std::optional<Bytes> MatrixModel::Configure(std::span<const std::uint8_t> datagram)
{
    const auto request = DecodeNetConfig(datagram);
    if (!request || request->status != kNetConfigRequested || request->target != state_.mac)
        return std::nullopt;
    state_.automaticIp = request->automatic;
    if (!request->automatic)
        state_.ip = request->ip;
    state_.mac = request->newMac;
    return AcceptNetConfig(datagram);
}

std::vector<std::string> MatrixModel::TakeNotes()
{
    return std::exchange(notes_, {});
}

void MatrixModel::Note(const std::string& text)
{
    notes_.push_back(text);
}

// A frame with a bad checksum gets no reply and uses up no drop or standby-on fault.
void MatrixModel::OnFrame(const CommandFrame& frame)
{
    if (!IsFrameIntact(frame)) {
        Note("bad checksum, ignored: " + Hex(frame));
        return;
    }
    const std::uint16_t key = CommandKey(frame[kGroup], frame[kCommand]);
    // Drop is decided first, so a dropped command does not use up a standby-on entry for the same
    // key; this matches the help text's "not dropped".
    dropCurrent_ = TakeDrop(key);
    if (!dropCurrent_ && faults_.standbyOn.erase(key) > 0) {
        Note("standby in place of the reply to " + Hex(frame));
        out_.push_back(StandbyFrame());
        return;
    }
    switch (GroupOf(frame)) {
    case Group::kDevice:
        HandleDevice(frame);
        break;
    case Group::kRouting:
        HandleRouting(frame);
        break;
    case Group::kEdid:
        HandleEdid(frame);
        break;
    case Group::kSettings:
        HandleSettings(frame);
        break;
    case Group::kFirmware:
        HandleFirmware(frame);
        break;
    default:
        Note("unknown command, ignored: " + Hex(frame));
        break;
    }
    // Reset so that replies produced outside this frame's handling are not dropped.
    dropCurrent_ = false;
}

// Counts down once per matching command. With "drop 01 02 2" the first two matches are dropped and
// the entry is then erased, so the third is answered.
bool MatrixModel::TakeDrop(std::uint16_t command)
{
    auto drop = faults_.dropReplies.find(command);
    if (drop == faults_.dropReplies.end())
        return false;
    const bool dropped = drop->second > 0;
    if (--drop->second <= 0)
        faults_.dropReplies.erase(drop);
    return dropped;
}

// Group and command are copied from the request and every other byte starts at zero. Positions and
// values are given as int pairs and cast to bytes.
void MatrixModel::Reply(const CommandFrame& request,
                        std::initializer_list<std::pair<int, int>> bytes)
{
    CommandFrame reply{kFrameStart, kFrameSecond, request[kGroup], request[kCommand]};
    for (const auto& [position, value] : bytes)
        reply[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value);
    Emit(reply);
}

// The frame is sealed before any fault is applied, so incrementing the checksum byte always makes
// it wrong. A dropped reply does not use up a corrupt or repeat count.
void MatrixModel::Emit(CommandFrame frame)
{
    SealFrame(frame);
    if (dropCurrent_) {
        Note("reply dropped: " + Hex(frame));
        return;
    }
    if (faults_.corruptNext > 0) {
        --faults_.corruptNext;
        ++frame[kChecksumIndex];
    }
    out_.emplace_back(frame.begin(), frame.end());
    // The repeat copies the frame after corruption, so both copies carry the same bad checksum.
    if (faults_.repeatNext > 0) {
        --faults_.repeatNext;
        out_.emplace_back(frame.begin(), frame.end());
    }
}

// Byte 4 is read as a port for every device command. A port outside 1..kMatrixPorts falls through
// to the note and gets no reply.
void MatrixModel::HandleDevice(const CommandFrame& f)
{
    const int port = f[kB4];
    switch (CommandOf(f)) {
    case Command::DeviceType:
        Reply(f, {{kB4, state_.deviceType}});
        return;
    case Command::DeviceSize:
        Reply(f, {{kB4, state_.inputs}, {kB6, state_.outputs}});
        return;
    case Command::FirmwareVersion:
        Reply(f, {{kB4, state_.firmwareMajor}, {kB6, state_.firmwareMinor}});
        return;
    case Command::InputStatus:
    case Command::OutputStatus:
        if (IsPort(port)) {
            const auto& connected = CommandOf(f) == Command::InputStatus ? state_.inputConnected
                                                                         : state_.outputConnected;
            // The reply echoes the port in byte 4.
            Reply(f, {{kB4, port}, {kB6, connected[port - 1] ? kConnected : kNone}});
            return;
        }
        break;
    case Command::IrState:
        Reply(f, {{kB4, 0}, {kB6, state_.ir ? kSettingOn : kNone}});
        return;
    case Command::BeepState:
        Reply(f, {{kB4, 0}, {kB6, state_.beep ? kSettingOn : kNone}});
        return;
    case Command::EdidStatus:
        if (IsPort(port)) {
            Reply(f, {{kB4, port}, {kB5, 0}, {kB6, state_.edidStatus[port - 1]}});
            return;
        }
        break;
    default:
        break;
    }
    Note("unknown device command, ignored: " + Hex(f));
}

void MatrixModel::HandleRouting(const CommandFrame& f)
{
    const auto isInput = [this](int port) { return port >= 1 && port <= state_.inputs; };
    const auto isOutput = [this](int port) { return port >= 1 && port <= state_.outputs; };
    // A query names the output in byte 4; a route names the input in byte 4 and the output in byte
    // 6. Both are checked against state_.inputs and state_.outputs, not against kMatrixPorts.
    if (CommandOf(f) == Command::RoutingQuery && isOutput(f[kB4])) {
        Reply(f, {{kB4, f[kB4]}, {kB6, state_.routing[f[kB4] - 1u]}});
        return;
    }
    if (CommandOf(f) == Command::Route && isInput(f[kB4]) && isOutput(f[kB6])) {
        state_.routing[f[kB6] - 1u] = f[kB4];
        Reply(f, {{kB4, 0}, {kB6, f[kB6]}});
        return;
    }
    Note("unknown routing command, ignored: " + Hex(f));
}

void MatrixModel::HandleEdid(const CommandFrame& f)
{
    auto setAll = [this](std::uint8_t status) {
        std::fill(state_.edidStatus.begin(), state_.edidStatus.end(), status);
    };
    // Presets count from 1 in a frame, from 0 in the status the matrix keeps.
    const bool isPreset = f[kB4] >= 1 && f[kB4] <= kEdidPresets;
    switch (CommandOf(f)) {
    case Command::EdidPresetAll:
        if (isPreset) {
            setAll(static_cast<std::uint8_t>(f[kB4] - 1));
            Reply(f, {{kB4, 0}, {kB6, 0}});
            return;
        }
        break;
    case Command::EdidPresetOne:
        if (isPreset && IsPort(f[kB6])) {
            state_.edidStatus[f[kB6] - 1u] = static_cast<std::uint8_t>(f[kB4] - 1);
            Reply(f, {{kB4, 0}, {kB6, f[kB6]}});
            return;
        }
        break;
    case Command::EdidCopyAll:
        if (IsPort(f[kB4])) {
            // Copy statuses are offsets from kEdidCopyOfOutputA, so copying from output 3 stores
            // kEdidCopyOfOutputA + 2 for every input.
            setAll(static_cast<std::uint8_t>(kEdidCopyOfOutputA + f[kB4] - 1));
            Reply(f, {{kB4, 0}});
            return;
        }
        break;
    case Command::EdidCopyOne:
        if (IsPort(f[kB4]) && IsPort(f[kB6])) {
            // A copy from an output with no device connected is refused as well. The input's
            // status is then left unchanged and byte 4 of the reply is nonzero.
            const bool refused = faults_.copyRefused || !state_.outputConnected[f[kB4] - 1u];
            if (!refused)
                state_.edidStatus[f[kB6] - 1u] =
                    static_cast<std::uint8_t>(kEdidCopyOfOutputA + f[kB4] - 1);
            Reply(f, {{kB4, refused ? kCopyRefusedStatus : 0}, {kB6, f[kB6]}});
            return;
        }
        break;
    case Command::EdidFileAll:
    case Command::EdidFileOne: {
        const bool all = CommandOf(f) == Command::EdidFileAll;
        // A data header with byte 7 set announces kEdidTransferSize raw bytes on this stream. The
        // target frame that precedes it stores edidTarget on the same stream, so both must arrive
        // over one connection.
        if (f[kB4] == kDataHeader && f[kB7] == kBlockFollows) {
            stream_->groupCommand = f[kCommand];
            ExpectBlock(BlockKind::Edid, kEdidTransferSize);
            return;
        }
        if ((all && f[kB4] == kAllInputs) || (!all && IsPort(f[kB4]))) {
            // 0 means every input; OnEdidBlock reads it that way.
            stream_->edidTarget = all ? 0 : f[kB4];
            Reply(f, {{kB4, kReady}, {kB7, 0}});
            return;
        }
        break;
    }
    case Command::EdidPrepare:
        Reply(f, {{kB4, 0}, {kB6, 0}});
        return;
    case Command::EdidDefaultAll:
        setAll(kEdidDefault);
        Reply(f, {{kB4, 0}});
        return;
    case Command::EdidDefaultOne:
        if (IsPort(f[kB4])) {
            state_.edidStatus[f[kB4] - 1u] = kEdidDefault;
            Reply(f, {{kB4, f[kB4]}});
            return;
        }
        break;
    case Command::EdidSwitchQuery:
        Reply(f, {{kB4, state_.edidSetting}, {kB5, 0}});
        return;
    default:
        break;
    }
    Note("unknown EDID command, ignored: " + Hex(f));
}

void MatrixModel::HandleSettings(const CommandFrame& f)
{
    if (CommandOf(f) == Command::BeepSet && (f[kB4] == kSwitchOn || f[kB4] == kSwitchOff)) {
        state_.beep = f[kB4] == kSwitchOn;
        Reply(f, {{kB4, 0}, {kB6, 0}});
        return;
    }
    Note("unknown settings command, ignored: " + Hex(f));
}

void MatrixModel::HandleFirmware(const CommandFrame& f)
{
    // For firmware the command byte is the part number.
    const int part = f[kCommand];
    const std::uint8_t action = f[kB4];
    const bool packetFlags = f[kB8] == kBlockFollows;
    // Two header shapes announce a raw packet: kReady with bytes 7 and 8 set for an ordinary
    // packet, or kDataHeader with byte 6 kLast and byte 8 set for the final one. Byte 10 carries
    // the packet index. Only parts 1..3 take packets.
    const bool packetHeader = action == kReady && f[kB7] == kBlockFollows && packetFlags;
    const bool lastHeader = action == kDataHeader && f[kB6] == kLast && packetFlags;
    if ((packetHeader || lastHeader) && part >= 1 && part <= 3) {
        stream_->groupCommand = static_cast<std::uint8_t>(part);
        stream_->index = f[kB10];
        stream_->isLast = lastHeader;
        ExpectBlock(BlockKind::FirmwarePacket, kPacketSize);
        return;
    }
    // Starting a part discards whatever data was received for it before, so a restarted transfer
    // begins empty.
    auto start = [&](int startedPart, std::uint8_t readyCode) {
        firmware_[startedPart].clear();
        if (faults_.refusedParts.count(startedPart))
            Reply(f, {{kB4, kRefused}});
        else
            Reply(f, {{kB4, readyCode}, {kB7, 0}});
    };
    const CommandFrame asked = f;
    // Only the command byte and byte 4 are compared with the reference requests; all other bytes
    // of the frame are ignored.
    const auto is = [&asked](const CommandFrame& request) {
        return asked[kCommand] == request[kCommand] && asked[kB4] == request[kB4];
    };
    if (is(Request::FirmwareStart(1)))
        return start(1, kReady);
    if (is(Request::FirmwareStart(2)))
        return start(2, kReady);
    // Part 3 answers kLast where parts 1 and 2 answer kReady.
    if (is(Request::FirmwareStart(3)))
        return start(3, kLast);
    if (is(Request::FirmwareHandshake(false)) || is(Request::FirmwareHandshake(true)))
        return Reply(f, {{kB4, 0}});
    // Part 4 is cleared but gets no reply.
    if (is(Request::FirmwareStart(4))) {
        firmware_[4].clear();
        Note("part 4 started; it has no transfer");
        return;
    }
    Note("unknown firmware command, ignored: " + Hex(f));
}

void MatrixModel::ExpectBlock(BlockKind kind, std::size_t size)
{
    stream_->kind = kind;
    stream_->size = size;
    stream_->block.clear();
    stream_->deadline = now_ + kBlockPatienceMs;
}

void MatrixModel::OnBlock()
{
    // The stream is switched back to frame mode before the block is handled, so later bytes reach
    // the assembler again.
    const BlockKind kind = std::exchange(stream_->kind, BlockKind::None);
    const std::uint8_t group = kind == BlockKind::Edid ? Group::kEdid : Group::kFirmware;
    // Replies to a block count as replies to its header's command. For firmware that command is
    // the part number, so "drop" with the firmware group and part 2 drops one acknowledgement of
    // part 2.
    dropCurrent_ = TakeDrop(CommandKey(group, stream_->groupCommand));
    if (kind == BlockKind::Edid)
        OnEdidBlock();
    else
        OnFirmwarePacket();
    dropCurrent_ = false;
}

void MatrixModel::OnEdidBlock()
{
    const auto edid = EdidInTransferBlock(stream_->block);
    // A block is accepted only when its EDID parses and the download-fails fault is off. A refused
    // block leaves both the statuses and the stored EDIDs untouched.
    const bool accepted = EdidFromFile(edid).has_value() && !faults_.downloadFails;
    if (accepted) {
        for (int input = 1; input <= kMatrixPorts; ++input) {
            if (stream_->edidTarget == 0 || stream_->edidTarget == input) {
                state_.edidStatus[static_cast<std::size_t>(input - 1)] = kEdidUserDefined;
                state_.downloadedEdid[static_cast<std::size_t>(input - 1)].assign(edid.begin(),
                                                                                  edid.end());
            }
        }
    } else {
        Note("EDID download refused");
    }
    CommandFrame result{kFrameStart, kFrameSecond, Group::kEdid, stream_->groupCommand};
    // Byte 4 is 0 on success and kNone on refusal.
    result[kB4] = accepted ? 0 : kNone;
    result[kB7] = kBlockFollows;
    Emit(result);
}

void MatrixModel::OnFirmwarePacket()
{
    const int part = stream_->groupCommand;
    // The bytes of the whole block, checksum included, must sum to zero. A failing packet gets no
    // acknowledgement at all, not a negative one.
    if (ByteSum(stream_->block) != 0) {
        Note("firmware packet " + std::to_string(stream_->index) + " of part " +
             std::to_string(part) + " fails its checksum; not acknowledged");
        return;
    }
    Bytes& data = firmware_[part];
    // A packet may land at the current end or earlier, but never beyond. With one packet stored,
    // index 2 gives offset 2*kPacketDataSize, which is past the end and is rejected. A resent
    // index 0 overwrites the first chunk without shrinking the data.
    const std::size_t offset = static_cast<std::size_t>(stream_->index) * kPacketDataSize;
    // Packets come in order; one sent again may replace what came before.
    if (offset > data.size()) {
        Note("firmware packet " + std::to_string(stream_->index) + " of part " +
             std::to_string(part) + " skips a packet; not acknowledged");
        return;
    }
    if (data.size() < offset + kPacketDataSize)
        data.resize(offset + kPacketDataSize);
    // The block's first byte is not stored; the remaining bytes make up the packet's data.
    std::copy(stream_->block.begin() + 1, stream_->block.end(),
              data.begin() + static_cast<std::ptrdiff_t>(offset));

    CommandFrame ack{kFrameStart, kFrameSecond, Group::kFirmware, static_cast<std::uint8_t>(part)};
    ack[kB7] = kBlockFollows;
    ack[kB8] = kBlockFollows;
    ack[kB10] = static_cast<std::uint8_t>(stream_->index);
    Emit(ack);
    // Only the final packet is followed by the completion frame.
    if (!stream_->isLast)
        return;
    CommandFrame complete{kFrameStart, kFrameSecond, Group::kFirmware,
                          static_cast<std::uint8_t>(part)};
    complete[kB6] = kLast;
    complete[kB8] = kBlockFollows;
    Emit(complete);
    // Input is ignored until now_ + rebootMs. With rebootMs 0 the silence ends at once.
    rebootUntil_ = now_ + faults_.rebootMs;
}
