// Any file given as a rack's matrices is read whole or refused with a
// reason; what is read has valid, distinct names and one link each, and
// reads back the same once written, whatever else the file held and kept.
#include "FuzzCheck.h"
#include "RackConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    QString problem;
    const auto matrices = ParseRackConfig(json, problem);
    Check(matrices.has_value() == problem.isEmpty());
    if (!matrices)
        return 0;
    for (qsizetype i = 0; i < matrices->size(); ++i) {
        Check(IsMatrixName((*matrices)[i].name) && !(*matrices)[i].target.where.isEmpty());
        for (qsizetype j = 0; j < i; ++j)
            Check((*matrices)[i].name != (*matrices)[j].name);
    }
    const auto again = ParseRackConfig(RackConfigJson(*matrices), problem);
    Check(again && RackConfigJson(*again) == RackConfigJson(*matrices));
    // Written over itself: the keys kept change none of the matrices.
    const auto kept = ParseRackConfig(RackConfigJson(*matrices, json), problem);
    Check(kept && RackConfigJson(*kept) == RackConfigJson(*matrices));
    return 0;
}
