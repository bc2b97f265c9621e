#include "platform/linux/Cld2LanguageDetector.h"

// The CLD2 header uses FILE without including its declaration.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <climits>

namespace scrivlet {
namespace {

// Fewer letters than this are no evidence, whatever CLD2 says.
constexpr int minimumLetterBytes = 8;

// CLD2 still answers with the retired codes of Hebrew and Javanese.
QString standardCode(const char* code)
{
    const QString cld2Code = QString::fromLatin1(code);
    if (cld2Code == QLatin1String("iw"))
        return QStringLiteral("he");
    if (cld2Code == QLatin1String("jw"))
        return QStringLiteral("jv");
    return cld2Code;
}

} // namespace

std::optional<LanguageGuess> Cld2LanguageDetector::dominantLanguage(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {};
    double scores[3] = {};
    int letterBytes = 0;
    bool reliable = false;
    int validPrefixBytes = 0;
    const CLD2::CLDHints hints {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::ExtDetectLanguageSummaryCheckUTF8(utf8.constData(), int(std::min<qsizetype>(utf8.size(), INT_MAX)), true,
        &hints, 0, languages, percents, scores, nullptr, &letterBytes, &reliable, &validPrefixBytes);
    if (!reliable || languages[0] == CLD2::UNKNOWN_LANGUAGE || letterBytes < minimumLetterBytes)
        return std::nullopt;
    return LanguageGuess {standardCode(CLD2::LanguageCode(languages[0])), percents[0] / 100.0};
}

const LanguageDetector& LanguageDetector::standard()
{
    static const Cld2LanguageDetector detector;
    return detector;
}

} // namespace scrivlet
