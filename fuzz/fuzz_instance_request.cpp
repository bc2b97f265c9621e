// The line a newly started copy sends to the running one, and the running copy's answer. A request
// that reads is written again and must read the same.
#include "FuzzInput.h"

#include "shell/InstanceRequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    const QByteArray line = input.rest().toByteArray();
    pidFromAcknowledgement(line);
    const std::optional<InstanceRequest> request = InstanceRequest::fromJsonLine(line);
    if (!request)
        return 0;
    const std::optional<InstanceRequest> again = InstanceRequest::fromJsonLine(request->toJsonLine());
    if (!again || !(*again == *request))
        std::abort();
    return 0;
}
