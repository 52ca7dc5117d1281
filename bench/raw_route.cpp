// The floor for a whole `matrixctl route` process: a plain program that
// connects, sends the switch frame for input N to output A, reads the
// 13-byte reply and exits. Usage: raw-route ADDR N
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
    unsigned char frame[13] = {0xA5, 0x5B, 0x02, 0x03, static_cast<unsigned char>(input), 0, 1};
    unsigned sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += frame[i];
    frame[12] = static_cast<unsigned char>(-sum);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in matrix{};
    matrix.sin_family = AF_INET;
    matrix.sin_port = htons(8000);
    if (inet_pton(AF_INET, argv[1], &matrix.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&matrix), sizeof matrix) != 0 ||
        write(fd, frame, sizeof frame) != sizeof frame)
        return 3;
    unsigned char reply[13];
    for (ssize_t got = 0; got < 13;) {
        const ssize_t n = read(fd, reply + got, sizeof reply - static_cast<size_t>(got));
        if (n <= 0)
            return 1;
        got += n;
    }
    close(fd);
    return 0;
}
