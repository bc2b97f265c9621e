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
};

// Writes a small random-weight GGUF model of the llama architecture to `path`: the tokenizer of
// llama.cpp's SPM vocabulary file (SCRIVLET_LLAMA_VOCAB), a chat template, and weights drawn from
// `seed`, so equal options give equal files. Byte, control and unknown tokens get a large negative
// logit and are never sampled: every reply is valid UTF-8. About 8 MB with the default shape; it
// loads in a few tens of milliseconds and generates thousands of tokens a second. Returns an empty
// text on success, else what went wrong.
QString writeTestModel(const QString& path, const TestModelOptions& options = {});

// A model with these options, written once per process into a temporary folder removed at exit.
// Returns its path (the test fails loudly in writeTestModel's text when it cannot be written).
QString sharedTestModel(const TestModelOptions& options = {});

// Keeps this process on the first `count` processors it may use. The local runtime gives llama.cpp
// the processors less two as threads (fewer when other work is running); tests and benchmarks run
// it on three processors, which always gives one thread.
void runOnProcessors(int count = 3);

} // namespace scrivlet
