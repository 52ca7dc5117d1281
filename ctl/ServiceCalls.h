#pragma once

#include "CtlRequest.h"
#include "ServiceCall.h"

#include <optional>

// What each command offered through a matrix-service asks of it; none when
// the command's words do not suit the service. The command table names
// them (CtlCommands.h).
namespace ServiceCalls {
std::optional<ServiceCall> Routing(const CtlRequest& request);
std::optional<ServiceCall> Route(const CtlRequest& request);
std::optional<ServiceCall> Status(const CtlRequest& request);
std::optional<ServiceCall> EdidStatus(const CtlRequest& request);
std::optional<ServiceCall> EdidSet(const CtlRequest& request);
std::optional<ServiceCall> Beep(const CtlRequest& request);
std::optional<ServiceCall> Info(const CtlRequest& request);
std::optional<ServiceCall> Names(const CtlRequest& request);
std::optional<ServiceCall> Name(const CtlRequest& request);
std::optional<ServiceCall> SceneList(const CtlRequest& request);
std::optional<ServiceCall> SceneSave(const CtlRequest& request);
std::optional<ServiceCall> SceneDelete(const CtlRequest& request);
std::optional<ServiceCall> SceneRecall(const CtlRequest& request);
} // namespace ServiceCalls
