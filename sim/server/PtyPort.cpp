/*
 * Plays the matrix's serial port on a pseudo-terminal: bytes read from the master go to the
 * matrix, and writes queued through ByteOutlet go back to the master. With lineRate, each
 * direction passes through its own LinePacer, which holds it to line speed. Open registers the
 * port with the matrix, which gives it its own stream; Close withdraws it, so a Replug starts with
 * no half-read frame.
 */
#include "PtyPort.h"

#include "LinePacer.h"
#include "SimMatrix.h"

#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// At 11 bit times a byte, LinePacer lets one byte through every 572916 ns at this rate, about 1745
// bytes a second.
constexpr int kBaud = 19200;
}

PtyPort::PtyPort(SimMatrix& matrix, const QString& linkPath, bool lineRate, QObject* parent)
    : ByteOutlet(parent), matrix_(&matrix), linkPath_(linkPath), lineRate_(lineRate)
{
    if (lineRate_) {
        incoming_ = new LinePacer(
            kBaud, [this](const QByteArray& bytes) { Deliver(bytes); }, this);
        outgoing_ = new LinePacer(
            kBaud, [this](const QByteArray& bytes) { WriteToLine(bytes); }, this);
    }
}

PtyPort::~PtyPort()
{
    Close();
}

bool PtyPort::Open(QString* error)
{
    // Non-blocking, so reads and writes on the master return at once instead of stalling the event
    // loop.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(strerror(errno));
        Close();
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(ptsname(master_));
    // Holding the slave open keeps the master readable while no controller
    // has the port open, and sets the line up raw at 19200 8N2.
    slave_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(slavePath_, strerror(errno));
        Close();
        return false;
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    // CSTOPB selects two stop bits; cfmakeraw has already set 8 data bits without parity.
    settings.c_cflag |= CSTOPB;
    tcsetattr(slave_, TCSANOW, &settings);

    if (!linkPath_.isEmpty()) {
        const QFileInfo existing(linkPath_);
        // A dangling link does not exist but is still a link, so it is replaced too; a real file
        // or directory is never removed.
        if (existing.exists() || existing.isSymLink()) {
            if (!existing.isSymLink()) {
                *error =
                    QStringLiteral("%1 exists and is not a link; not replacing it").arg(linkPath_);
                Close();
                return false;
            }
            ::unlink(linkPath_.toLocal8Bit().constData());
        }
        if (::symlink(slavePath_.toLocal8Bit().constData(), linkPath_.toLocal8Bit().constData()) !=
            0) {
            *error = QStringLiteral("cannot link %1: %2").arg(linkPath_, strerror(errno));
            Close();
            return false;
        }
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPort::OnReadable);
    if (matrix_)
        matrix_->AddOutlet(this);
    return true;
}

bool PtyPort::Replug(QString* error)
{
    Close();
    return Open(error);
}

void PtyPort::Close()
{
    if (matrix_)
        matrix_->RemoveOutlet(this);
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // descriptor.
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    // Only a link is removed, so a file that has taken the path's place is left alone.
    if (!linkPath_.isEmpty() && QFileInfo(linkPath_).isSymLink())
        ::unlink(linkPath_.toLocal8Bit().constData());
}

void PtyPort::OnReadable()
{
    char buffer[4096];
    // Drains the master until read returns nothing or fails, which on this non-blocking descriptor
    // ends the loop once no bytes are left.
    for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const QByteArray bytes(buffer, static_cast<qsizetype>(got));
        if (incoming_)
            NoteOverrun(incoming_->Push(bytes));
        else
            Deliver(bytes);
    }
}

void PtyPort::Deliver(const QByteArray& bytes)
{
    if (matrix_)
        matrix_->Receive(*this, bytes);
}

void PtyPort::WriteNow(const QByteArray& bytes)
{
    if (outgoing_)
        NoteOverrun(outgoing_->Push(bytes));
    else
        WriteToLine(bytes);
}

void PtyPort::NoteOverrun(qsizetype lost)
{
    // Once for each run of losses, so a flood cannot fill the log instead.
    if (lost > 0 && !overrun_)
        QTextStream(stderr) << "matrix-sim: serial line overrun: bytes lost\n";
    // One flag serves both pacers; a push that loses nothing ends the run of losses.
    overrun_ = lost > 0;
}

void PtyPort::WriteToLine(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t done = ::write(master_, bytes.constData() + offset,
                                     static_cast<size_t>(bytes.size() - offset));
        if (done <= 0)
            return; // nobody drains the line: the bytes are lost as on a real cable
        offset += done;
    }
}
