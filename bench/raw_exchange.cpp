// The floor for a whole matrixctl process: a plain program that connects,
// sends the frames the command sends, each after the reply to the one
// before, reads the 13-byte replies and exits.
//   raw-exchange ADDR route N     the switch of input N to output A
//   raw-exchange ADDR routing     the routing queries of outputs A..D
//   raw-exchange ADDR info        the device type, size and version queries
#include "Requests.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<CommandFrame> FramesOf(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[2], "route") == 0)
        return {Request::Route(1, std::atoi(argv[3]))};
    if (argc == 3 && std::strcmp(argv[2], "routing") == 0)
        return {Request::RoutingQuery(1), Request::RoutingQuery(2), Request::RoutingQuery(3),
                Request::RoutingQuery(4)};
    if (argc == 3 && std::strcmp(argv[2], "info") == 0)
        return {Request::DeviceQuery(Command::DeviceType),
                Request::DeviceQuery(Command::DeviceSize),
                Request::DeviceQuery(Command::FirmwareVersion)};
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<CommandFrame> frames = FramesOf(argc, argv);
    if (frames.empty())
        return 2;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in matrix{};
    matrix.sin_family = AF_INET;
    matrix.sin_port = htons(8000);
    if (inet_pton(AF_INET, argv[1], &matrix.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&matrix), sizeof matrix) != 0)
        return 3;
    for (const CommandFrame& frame : frames) {
        if (write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
            return 3;
        CommandFrame reply{};
        for (ssize_t got = 0; got < ssize_t(reply.size());) {
            const ssize_t n = read(fd, reply.data() + got, reply.size() - static_cast<size_t>(got));
            if (n <= 0)
                return 1;
            got += n;
        }
    }
    close(fd);
    return 0;
}
