#pragma once

#include <QString>

#include <cstdint>

namespace scrivlet {

// The shape and behaviour of a generated test model.
struct TestModelOptions
{
    // Suppressed, the end-of-sequence token is never sampled, so every reply runs to its token
    // limit. Allowed, the model ends its reply right after a "closing" token (one normal token in
    // eight, by id), so replies end normally after a few words.
    bool endOfSequenceAllowed = false;
    int layers = 2;
    int embedding = 64;
    int heads = 4;
    // llama.context_length; the runtime sizes its context ceiling from it.
    int contextLength = 4096;
    // tokenizer.chat_template; empty leaves the key out.
    QString chatTemplate = QStringLiteral(
        "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + "
        "'<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}");
    std::uint32_t seed = 20240617;
    // A llama-quantize type ("Q4_K_M", "Q8_0", …): the model as written, then quantized by the
    // pinned llama.cpp's own llama-quantize (SCRIVLET_LLAMA_QUANTIZE). Empty keeps the weights as
    // written (F16 and F32). K-quants need an embedding that is a multiple of 256, the others of 32.
    QString quantization;
};

// Writes a small random-weight GGUF model of the llama architecture to `path`: the tokenizer of
// llama.cpp's SPM vocabulary file (SCRIVLET_LLAMA_VOCAB), a chat template, and weights drawn from
// `seed`, so equal options give equal files. Byte, control and unknown tokens get a large negative
// logit and are never sampled: every reply is valid UTF-8. About 8 MB with the default shape; it
// loads in a few tens of milliseconds and generates thousands of tokens a second. Returns an empty
// text on success, else what went wrong.
QString writeTestModel(const QString& path, const TestModelOptions& options = {});

// Quantizes the model at `source` to `type` into `path` with llama-quantize. Returns an empty text
// on success, else what went wrong (with the end of llama-quantize's output).
QString quantizeTestModel(const QString& source, const QString& path, const QString& type);

// A model with these options, written (and quantized) once per process into a temporary folder
// removed at exit. Returns its path, or an empty text after a warning that says what went wrong.
QString sharedTestModel(const TestModelOptions& options = {});

// A made-up draft of `count` words ending in a full stop, as a user selects a long email.
QString selectionOfWords(int count);

// Keeps this process on the first `count` processors it may use. A model loaded afterwards runs on
// the processors less two as threads; tests and benchmarks run it on three processors, which gives
// one thread.
void runOnProcessors(int count = 3);

} // namespace scrivlet
