#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString ProblemOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("no such file");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        return QString::fromLocal8Bit(std::strerror(error)).toLower();
    }
}
} // namespace

RegularFile ReadRegularFile(const QString& path, qint64 limit)
{
    RegularFile file;
    // Opened without waiting, so that a FIFO with no writer cannot hold the
    // open; what it is, is asked of the open descriptor, not of the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.problem = ProblemOf(errno);
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        file.problem = QStringLiteral("not a regular file");
        return file;
    }
    file.size = status.st_size;
    QFile reader;
    if (!reader.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        file.problem = QStringLiteral("unreadable");
        return file;
    }
    file.bytes = reader.read(std::min(limit, file.size));
    if (file.bytes.size() != std::min(limit, file.size))
        file.problem = ProblemOf(EIO);
    return file;
}
