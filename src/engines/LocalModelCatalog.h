#pragma once

#include "core/Expected.h"
#include "model/StoredJson.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace scrivlet {

// One local GGUF model: a row of the built-in catalog, which the program can download, or a file
// the user added from disk.
struct LocalModelInfo
{
    // Catalog ids are lower-case names; added models use "file-" and 8 characters.
    QString id;
    QString name;
    // A short tag line shown with the model ("Best all-rounder").
    QString strength;
    // None for added models.
    std::optional<QUrl> downloadURL;
    // The model's file name; for catalog models the name of the downloaded file.
    QString fileName;
    qint64 sizeBytes = 0;
    // 64 lowercase hexadecimal digits; none for added models.
    std::optional<QString> sha256;
    // Memory the model needs, in whole gigabytes; 0 for added models.
    int memoryGB = 0;
    bool isRecommended = false;
    bool isCustom = false;
    // RRGGBB.
    QString colorHex;

    // "2.5 GB" from a billion bytes up, else "808 MB" (decimal units, always a decimal point).
    QString sizeText() const;
    // "2.5 GB · needs 6 GB memory · best all-rounder"; added models leave out the memory part.
    QString detailText() const;

    // The six catalog models, pointing at modelHubURL(). Built once, on first use.
    static const QList<LocalModelInfo>& catalog();
    // The same rows downloaded from another hub: `hubBaseURL` ends in "/" (tests serve files from
    // 127.0.0.1 this way).
    static QList<LocalModelInfo> catalog(const QUrl& hubBaseURL);
    // The model the welcome guide suggests: the first recommended catalog row, else the first row.
    static const LocalModelInfo& recommended();

    // The JSON object of an added model: every field by its name; "downloadURL" (absolute text)
    // and "sha256" only when present. Any other key missing or of the wrong type fails the whole
    // value ("sizeBytes" and "memoryGB" must be whole numbers).
    OrderedJson toJson() const;
    static Expected<LocalModelInfo, StoredJsonError> fromJson(const OrderedJson& value);
    // The reader for use inside another stored value's reader (throws StoredJsonError).
    static LocalModelInfo read(const OrderedJson& value);

    bool operator==(const LocalModelInfo&) const = default;
};

// The public model hub the catalog downloads from.
inline const QString publicModelHubURL = QStringLiteral("https://huggingface.co/");

// Where the catalog downloads from: $HF_ENDPOINT when it is an http(s) address (a mirror of the
// hub), with a "/" added at its end when it has none; otherwise the public hub.
QUrl modelHubURL();

size_t qHash(const LocalModelInfo& model, size_t seed = 0);

} // namespace scrivlet
