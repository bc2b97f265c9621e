// The body of an error answer, turned into the message the user sees.
#include "FuzzInput.h"

#include "model/ErrorBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    scrivlet::fuzz::Input input(data, size);
    scrivlet::errorMessage(input.rest());
    return 0;
}
