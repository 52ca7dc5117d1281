// Any bytes a client sends the service, in any pieces, are read as whole
// requests within their bounds, or refused for good with a status that
// says why; the pieces do not change what is read.
#include "FuzzCheck.h"
#include "HttpRequestParser.h"

namespace {
// What the parser reads from `bytes` given in pieces of `piece` bytes.
QList<QByteArray> ReadAll(const QByteArray& bytes, qsizetype piece, int& refusal)
{
    HttpRequestParser parser;
    QList<QByteArray> read;
    refusal = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        parser.Feed(bytes.mid(at, piece));
        for (;;) {
            const HttpRequestParser::Step step = parser.Next();
            if (step == HttpRequestParser::Step::NeedMore)
                break;
            if (step == HttpRequestParser::Step::Refused) {
                refusal = parser.Refusal().status;
                Check(refusal == 400 || refusal == 413 || refusal == 501 || refusal == 505);
                return read;
            }
            const HttpRequest& request = parser.Request();
            Check(request.body.size() <= HttpRequestParser::kMostRequestBytes);
            Check(request.minorVersion == 0 || request.minorVersion == 1);
            Check(!request.method.isEmpty());
            read << request.method + ' ' + request.url.toEncoded() + '\n' + request.body;
        }
    }
    return read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    int wholeRefusal = 0;
    int pieceRefusal = 0;
    const QList<QByteArray> whole = ReadAll(bytes, bytes.size() + 1, wholeRefusal);
    const QList<QByteArray> pieces = ReadAll(bytes, piece, pieceRefusal);
    // A head too large shows sooner in one piece than in many: only the
    // requests read before a refusal must agree.
    const qsizetype common = qMin(whole.size(), pieces.size());
    Check(whole.mid(0, common) == pieces.mid(0, common));
    if (wholeRefusal == 0 && pieceRefusal == 0)
        Check(whole == pieces);
    return 0;
}
