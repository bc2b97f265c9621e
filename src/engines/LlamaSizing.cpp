/*
 * Works out, without keeping any state, the context size, reply limit and thread count of a local
 * generation, and how far a prompt or a run of bytes can be split. The ceiling bounds both the
 * accepted prompt and the context, and replyBudget() feeds contextSize(). Signed 64-bit arithmetic
 * lets generationLimit() go negative instead of wrapping when the prompt exceeds the context.
 */
#include "engines/LlamaSizing.h"

#include <algorithm>

namespace scrivlet::LlamaSizing {

std::uint32_t contextCeiling(std::int32_t trainContext)
{
    if (trainContext < 1)
        return 4096;
    return static_cast<std::uint32_t>(std::clamp(trainContext, 2048, 16384));
}

bool isTooLong(std::int64_t promptTokens, std::uint32_t ceiling)
{
    // With a ceiling of 4096, 1967 tokens pass (4094) and 1968 do not (4096).
    return 2 * promptTokens + 160 >= static_cast<std::int64_t>(ceiling);
}

std::int64_t limitWords(std::uint32_t ceiling)
{
    return 10 * ((3 * static_cast<std::int64_t>(ceiling / 2)) / 40);
}

std::int64_t replyBudget(std::int64_t promptTokens, std::int64_t maxTokens)
{
    return std::min(2 * promptTokens + 512, maxTokens);
}

std::uint32_t contextSize(std::int64_t promptTokens, std::int64_t maxTokens, std::uint32_t ceiling)
{
    // For 1500 prompt tokens and a maximum of 8000, this is 1500 + 3512 + 16 = 5028, which rounds
    // up to 5120.
    const std::int64_t needed = promptTokens + replyBudget(promptTokens, maxTokens) + 16;
    const std::int64_t rounded = (needed + 1023) / 1024 * 1024;
    // The ceiling is applied last, so a ceiling of 2048 wins over the floor of 4096.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(ceiling, std::max<std::int64_t>(4096, rounded)));
}

std::int64_t generationLimit(std::uint32_t size, std::int64_t promptTokens, std::int64_t maxTokens)
{
    return std::min(static_cast<std::int64_t>(size) - promptTokens - 8, maxTokens);
}

int threadCount(int usableProcessors)
{
    return std::clamp(usableProcessors - 2, 1, 8);
}

std::size_t instructionTokens(const std::vector<std::int32_t>& instructions, const std::vector<std::int32_t>& prompt)
{
    const auto common = static_cast<std::size_t>(
        std::mismatch(instructions.begin(), instructions.end(), prompt.begin(), prompt.end()).first
        - instructions.begin());
    // The empty case is taken first because size() - 1 would wrap around.
    return prompt.empty() ? 0 : std::min(common, prompt.size() - 1);
}

qsizetype completeUtf8Prefix(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    if (length == 0)
        return 0;
    auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    qsizetype lead = length - 1;
    int continuations = 0;
    // Three steps back suffice, as a UTF-8 character has at most three continuation bytes.
    while (continuations < 3 && isContinuation(static_cast<unsigned char>(bytes[lead]))) {
        if (lead == 0)
            return length; // only continuation bytes: they can never complete
        --lead;
        ++continuations;
    }
    const auto byte = static_cast<unsigned char>(bytes[lead]);
    const qsizetype available = length - lead;
    qsizetype needed = 1;
    if ((byte & 0x80) == 0x00)
        needed = 1;
    else if ((byte & 0xE0) == 0xC0)
        needed = 2;
    else if ((byte & 0xF0) == 0xE0)
        needed = 3;
    else if ((byte & 0xF8) == 0xF0)
        needed = 4;
    // The bytes E2 82 are two of three, so both wait; a stray continuation byte or invalid lead
    // keeps needed at 1 and goes out.
    return available >= needed ? length : lead;
}

} // namespace scrivlet::LlamaSizing
