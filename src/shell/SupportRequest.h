#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

class SystemIdentity;

// A message to the maker's support, as the support form sends it. No writing, memory, history or
// key ever goes into one.
struct SupportRequest
{
    // The topic, sent as its string value.
    enum class Kind { problem, question, idea };

    // Facts about the program and the computer the user agreed to send along.
    struct Diagnostics
    {
        QString appVersion;
        QString build;
        QString osVersion;
        QString model;
        QString locale;

        bool operator==(const Diagnostics&) const = default;

        // This program's version and build, the system's name and version, the computer's maker
        // and model, the user's locale.
        static Diagnostics current();
        static Diagnostics current(const SystemIdentity& system);

        // One line for the form: "Scrivlet 1.2 (7) · Linux Debian GNU/Linux 12 · Framework Laptop · en_GB".
        QString summary() const;
    };

    QString product = QStringLiteral("scrivlet");
    Kind kind = Kind::problem;
    QString email;
    std::optional<QString> name;
    std::optional<QString> subject;
    QString message;
    std::optional<Diagnostics> diagnostics;

    bool operator==(const SupportRequest&) const = default;

    // One compact JSON object; absent fields are left out, never null.
    QByteArray toJson() const;
};

QString kindValue(SupportRequest::Kind kind);
std::optional<SupportRequest::Kind> kindFromValue(const QString& value);

// Whether the text, trimmed, has the form name@domain.ending with no white space and one "@".
bool isValidEmail(const QString& text);

} // namespace scrivlet
