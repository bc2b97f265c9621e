#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scrivlet {

// The numbers a local generation is sized by, as pure functions of the prompt's token count, the
// request's budget and the model's training context.
namespace LlamaSizing {

// The largest context a model gets: 4096 when it states no training context, else its training
// context clamped to 2048…16384.
std::uint32_t contextCeiling(std::int32_t trainContext);

// A prompt of `promptTokens` leaves too little room for its reply when 2n + 160 reaches the ceiling.
bool isTooLong(std::int64_t promptTokens, std::uint32_t ceiling);

// The word limit shown to the user for a ceiling: about three words for every four tokens of half
// the ceiling, rounded down to tens (760 words for 2048, 1530 for 4096).
std::int64_t limitWords(std::uint32_t ceiling);

// The room a reply is given when sizing the context: twice the prompt plus 512, at most maxTokens.
std::int64_t replyBudget(std::int64_t promptTokens, std::int64_t maxTokens);

// The context a request needs: the smallest multiple of 1024 that holds the prompt, the budget and
// 16 more tokens, at least 4096 and at most the ceiling.
std::uint32_t contextSize(std::int64_t promptTokens, std::int64_t maxTokens, std::uint32_t ceiling);

// How many tokens a reply may have in a context of `size`: what is left after the prompt and 8
// spare tokens, at most maxTokens (below 1: none at all).
std::int64_t generationLimit(std::uint32_t size, std::int64_t promptTokens, std::int64_t maxTokens);

// Threads for generation and prompt decoding: the processors this process may run on less two
// (for the desktop and this program's own threads), between 1 and 8. It is fixed for a loaded
// model whatever else runs: a quantized model gives other replies on another number of threads.
int threadCount(int usableProcessors);

// How many leading tokens of `prompt` are the instructions: those it shares with `instructions`
// (the prompt up to the user's text, tokenised on its own), and never its last token (whose logits
// the reply's first token is sampled from).
std::size_t instructionTokens(const std::vector<std::int32_t>& instructions, const std::vector<std::int32_t>& prompt);

// How many leading bytes of `bytes` can be handed out without splitting a UTF-8 character: an
// incomplete character at the end waits for more bytes; anything that could never complete (stray
// continuation bytes, an invalid lead byte) goes out at once and is replaced when decoded.
qsizetype completeUtf8Prefix(QByteArrayView bytes);

} // namespace LlamaSizing
} // namespace scrivlet
