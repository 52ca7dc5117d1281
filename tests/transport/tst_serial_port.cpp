#include "SerialPort.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A pseudo-terminal standing in for an adapter: its slave's path.
struct Pty {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    QString path;
    Pty()
    {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            path = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};
} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    void portHeldByAnotherProgram()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        SerialPort first;
        QVERIFY(first.Open(pty.path, LineSettings{}));
        SerialPort second;
        QVERIFY(!second.Open(pty.path, LineSettings{}));
        QCOMPARE(second.OpenProblem(), pty.path + QStringLiteral(" is in use by another program."));
    }

    // As an ordinary user (root drops to nobody in a child for this), a port
    // of a group the user is not in gives the advice to join it.
    void portTheUserMayNotOpen()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        QVERIFY(::chmod(QFile::encodeName(pty.path).constData(), 0660) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            SerialPort port;
            const bool advised =
                !port.Open(pty.path, LineSettings{}) &&
                port.OpenProblem().contains(QStringLiteral("log out and in again"));
            ::_exit(advised ? 0 : 1);
        }
        int status = -1;
        QVERIFY(::waitpid(child, &status, 0) == child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            QSKIP("running as root without the right to become another user");
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
