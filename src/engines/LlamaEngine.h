#pragma once

#include "model/TextEngine.h"

#include <QString>

namespace scrivlet {

class LlamaRuntime;

// A local GGUF model, run through the llama.cpp runtime. A plain value: every request goes to the
// runtime, which loads the model (once for every engine on the same path), sizes the context,
// generates and reports every failure.
class LlamaEngine : public TextEngine
{
public:
    LlamaEngine(QString path, QString name);
    // On a runtime of its own rather than the shared one.
    LlamaEngine(QString path, QString name, LlamaRuntime& runtime);

    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }

    TextStream stream(GenerationRequest request, CancelToken token) override;

private:
    QString m_path;
    QString m_name;
    LlamaRuntime* m_runtime;
};

} // namespace scrivlet
