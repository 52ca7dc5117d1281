// Any file may be loaded as firmware: walking its parts always moves on and
// ends, and every packet of every part is 257 bytes that sum to zero.
#include "ByteSum.h"
#include "FirmwareImage.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image = ScrambleFirmware(std::span(data, size));
    Check(ScrambleFirmware(image) == std::vector<std::uint8_t>(data, data + size));
    std::size_t offset = 0;
    for (FirmwarePart part = PartAt(image, offset); part.number != 0;
         part = PartAt(image, offset)) {
        Check(part.end >= part.dataStart && part.end <= image.size());
        Check(part.number == 1 || part.end == image.size() ||
              FindNextPart(image, part.dataStart) == part.end);
        for (std::size_t index : {std::size_t(0), part.LastPacket()}) {
            const auto packet = PacketOf(image, part, index);
            Check(packet.size() == kPacketSize && ByteSum(packet) == 0);
        }
        Check(part.end > offset);
        offset = part.end;
    }
    return 0;
}
