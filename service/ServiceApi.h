#pragma once

#include "MatrixService.h"
#include "Outcome.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>

// The JSON API under /api/v1, apart from how requests arrive: a method, a
// path and a body in, an HTTP status and a JSON body out. Every operation on
// the matrix is answered only when its outcome is known; a success is never
// said for something the matrix did not confirm.
class ServiceApi {
public:
    explicit ServiceApi(MatrixService& service) : service_(service) {}

    using Reply = std::function<void(int status, const QJsonValue& body)>;
    void Handle(const QByteArray& method, const QString& path, const QByteArray& body, Reply reply);
    // The methods taken at `path`, as an Allow header lists them; empty
    // where there is nothing.
    static QByteArray AllowedMethods(const QString& path);

private:
    struct Call;
    void Routing(Call& call);
    void Edid(Call& call);
    void Beep(Call& call);
    void Names(Call& call);
    void Scenes(Call& call);
    // Answers with `value` when `outcome` is a success, with the error
    // that says why otherwise.
    static MatrixService::Respond Answering(Reply reply);

    MatrixService& service_;
};

// The HTTP status that tells a client how an operation ended.
int HttpStatusOf(OutcomeKind kind);
// {"error": "timed-out", "message": "..."}: how every error reads.
QJsonObject ErrorJson(const QString& error, const QString& message);
