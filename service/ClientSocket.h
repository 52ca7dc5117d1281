#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One client's TCP connection, read and written without blocking. Unlike
// QTcpSocket it keeps sending after the client has shut its own sending
// side: a client that half-closes once its request is out still reads the
// answer. And it ends a connection without a reset: what it queued goes
// out, its sending side is shut, and what the client still sends is read
// and dropped until the client closes.
class ClientSocket : public QObject {
    Q_OBJECT
public:
    // Takes `descriptor`, an accepted connection, for good.
    explicit ClientSocket(qintptr descriptor, QObject* parent = nullptr);
    ~ClientSocket() override;

    QString PeerAddress() const;
    bool IsOpen() const { return descriptor_ >= 0; }
    // The client has shut its sending side: nothing more will come.
    bool ReadEnded() const { return readEnded_; }
    QByteArray ReadAll() { return std::exchange(received_, {}); }
    // Reads nothing more while paused: a client that sends faster than it
    // is served waits in its own buffers, not in the service's memory.
    void PauseReading(bool paused);
    // Queues `bytes`; they go as the client takes them.
    void Write(const QByteArray& bytes);
    qint64 BytesToWrite() const { return unsent_.size(); }
    // Sends what is queued, then shuts the sending side; closed once the
    // client closes its own.
    void Finish();
    // Closed at once, whatever is queued.
    void Abort();

signals:
    void readyRead();
    // The client shut its sending side.
    void readEnded();
    void bytesWritten();
    // Closed, for whatever reason; once.
    void disconnected();

private:
    void OnReadable();
    void OnWritable();
    void ShutWhenSent();
    void Close();

    int descriptor_;
    QSocketNotifier* reader_;
    QSocketNotifier* writer_;
    QByteArray received_;
    QByteArray unsent_;
    bool readEnded_ = false;
    bool finishing_ = false;
    bool shut_ = false;
};
