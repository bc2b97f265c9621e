#pragma once

#include <QMap>
#include <QString>

namespace scrivlet {

// What the system says about itself, for support messages. Never the machine's serial number,
// UUID or anything else that tells one computer from another of its kind.
class SystemIdentity
{
public:
    virtual ~SystemIdentity() = default;

    // The distribution's name and version ("Debian GNU/Linux 12"), else the kernel release.
    virtual QString osVersion() const = 0;
    // The computer's maker and model ("LENOVO 20XW00ABCD"), else "computer".
    virtual QString hardwareModel() const = 0;

    // The running system's, made on first use.
    static const SystemIdentity& system();
};

// The KEY=value lines of an os-release file: values unquoted ('…' as is, "…" with its backslash
// escapes), comments and malformed lines skipped.
QMap<QString, QString> parseOsRelease(const QByteArray& text);

} // namespace scrivlet
