#pragma once

#include "MatrixSize.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What an installer calls the ports of one matrix: input n (1..8) and
// output k (1..8, A..H) by what is plugged into them.
struct PortNames {
    QMap<int, QString> inputs;
    QMap<int, QString> outputs;
};

// A matrix the user has connected to: what they call it, how it is reached
// ("tcp:ADDR", "serial:PATH"), and its MAC where a search gave one.
struct RememberedMatrix {
    QString name;
    QString link;
    QString mac;
};

// The matrices a user works with, their port names and scenes: one JSON file
// with a schema version, shared by the controller and matrixctl. Every change
// reads the file again under a lock and replaces it whole, so that neither
// program loses what the other wrote; a damaged file, or one a newer version
// wrote, is reported and never overwritten.
class MatrixStore {
public:
    static constexpr int kVersion = 1;

    explicit MatrixStore(QString path) : path_(std::move(path)) {}
    // matrices.json in the user's configuration folder ($XDG_CONFIG_HOME).
    static QString DefaultPath();

    const QString& Path() const { return path_; }
    // How the store knows a matrix: by its link, "tcp:ADDR" or "serial:PATH".
    // A port given by its name ("ttyUSB0", as the controller lists it) is
    // the device file matrixctl is given ("/dev/ttyUSB0"): one matrix, one
    // key.
    static QString LinkKey(bool tcp, const QString& where)
    {
        if (tcp)
            return QStringLiteral("tcp:") + where;
        const bool named = !where.isEmpty() && !where.contains(QLatin1Char('/'));
        return QStringLiteral("serial:") + (named ? QStringLiteral("/dev/") : QString()) + where;
    }

    // Every matrix remembered, in the order first met; nothing, with `problem`
    // said, when the file cannot be read.
    std::optional<QList<RememberedMatrix>> Matrices(QString& problem) const;
    // Keeps the matrix reached over `link` in the list, with `mac` when it is
    // not empty; writes only what is new.
    bool Remember(const QString& link, const QString& mac, QString& problem);
    // Calls the matrix of `link` `name`, which no other matrix may carry.
    bool NameMatrix(const QString& link, const QString& name, QString& problem);
    // The link of the matrix called `name`, in any case; nothing, with the
    // names known said, when none is.
    std::optional<QString> LinkOfName(const QString& name, QString& problem) const;

    // The names of the matrix reached over `link` ("tcp:ADDR", "serial:PATH");
    // none yet is an empty set. Nothing, with `problem` said, when the file
    // cannot be read.
    std::optional<PortNames> Names(const QString& link, QString& problem) const;
    // Names input or output `port`; an empty name takes the name away.
    bool SetName(const QString& link, bool input, int port, const QString& name, QString& problem);

    // The size the matrix reached over `link` last reported; nothing when
    // none was read yet.
    std::optional<MatrixSize> Size(const QString& link) const;
    bool RememberSize(const QString& link, MatrixSize size, QString& problem);
    // The device it last said it is ("HDMI MATRIX 8x8"); empty when none was read.
    QString Model(const QString& link) const;
    bool RememberModel(const QString& link, const QString& model, QString& problem);

    // The entry of the matrix reached over `link`, empty when there is none;
    // nothing, with `problem` said, when the file cannot be read.
    std::optional<QJsonObject> Matrix(const QString& link, QString& problem) const;
    // Re-reads the file under the lock, lets `change` edit the matrix entry
    // of `link` (made when missing), and writes the whole file atomically;
    // nothing is written when `change` says no.
    bool Update(const QString& link, const std::function<bool(QJsonObject& matrix)>& change,
                QString& problem);

private:
    // Sets `key` of the matrix's entry to `value`, unless it holds it already.
    bool RememberField(const QString& link, const QString& key, const QJsonValue& value,
                       QString& problem);
    // The document as it is on disk: empty when there is no file yet.
    std::optional<QJsonObject> Read(QString& problem) const;

    QString path_;
};

// The names as the file holds them, and back.
PortNames NamesFromJson(const QJsonObject& names);
QJsonObject NamesToJson(const PortNames& names);

// What is said of a file of format `version` that this program, reading
// formats up to `readable`, does not take.
QString NewerFileProblem(const QString& path, int version, int readable);

// Why `name` cannot name a port, a scene or a matrix: `what` ("a name")
// says what it would be; empty when it can.
QString NameProblem(const QString& name, const QString& what);
// Why `name` cannot name a port: empty when it can.
QString PortNameProblem(const QString& name);
