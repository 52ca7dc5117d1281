// The floor for a whole `matrixctl route` process: a plain program that
// connects, sends the switch frame for input N to output A, reads the
// 13-byte reply and exits. Usage: raw-route ADDR N
#include "Requests.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int input = std::atoi(argv[2]);
    const CommandFrame frame = Request::Route(1, input);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in matrix{};
    matrix.sin_family = AF_INET;
    matrix.sin_port = htons(8000);
    if (inet_pton(AF_INET, argv[1], &matrix.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&matrix), sizeof matrix) != 0 ||
        write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
        return 3;
    CommandFrame reply{};
    for (ssize_t got = 0; got < ssize_t(reply.size());) {
        const ssize_t n = read(fd, reply.data() + got, reply.size() - static_cast<size_t>(got));
        if (n <= 0)
            return 1;
        got += n;
    }
    close(fd);
    return 0;
}
