/*
 * Turns a typed satellite name into its canonical spelling and looks up the band for a canonical
 * one. Normalizing tries the QO-100 pattern first, then a hash built from the same table that the
 * band lookup scans, so a new table row serves both. The band lookup does not normalize: "rs44"
 * must become "RS-44" first.
 */
#include "utils/satellite_nomi.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>

namespace ludrano {

namespace {

// `_SAT_BAND`
const std::pair<const char*, const char*> kSatBand[] = {
    {"QO-100", "13cm"}, {"ES-HAIL-2", "13cm"}, {"RS-44", "2m"}, {"VO-52", "2m"}, {"AO-7", "2m"},  {"AO-91", "2m"},
    {"AO-92", "2m"},    {"SO-50", "2m"},       {"FO-29", "2m"}, {"PO-101", "2m"}, {"ISS", "2m"},
};

QString senza_spazi_e_trattini(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (!c.isSpace() && c != u'-')
            out += c;
    return out;
}

// `_SAT_NOME_CANONICO`: each canonical name without blanks and hyphens, to itself.
const QHash<QString, QString>& nome_canonico()
{
    // Built once, on the first call; the table's names are in capitals, so the keys are too.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const auto& [nome, banda] : kSatBand)
            h.insert(senza_spazi_e_trattini(QString::fromLatin1(nome)), QString::fromLatin1(nome));
        return h;
    }();
    return t;
}

} // namespace

bool is_qo100(const QString& nome)
{
    // `_QO100_VARIANTI`
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:QO[\s-]?100|ES['`]?HAIL[\s-]?2A?|ESHAILSAT[\s-]?2)\s*(?:\(.*\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
    // The anchors demand the whole text, though a note in parentheses may follow, as in "qo100
    // (nb)".
    return re.match(nome).hasMatch();
}

std::optional<QString> _normalizza_nome_satellite(const QString& nome)
{
    const QString n = nome.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    if (is_qo100(n))
        return QStringLiteral("QO-100");
    // "rs 44" becomes "RS44", the key of "RS-44"; without toUpper() lower case would miss.
    const auto it = nome_canonico().constFind(senza_spazi_e_trattini(n).toUpper());
    if (it == nome_canonico().constEnd())
        return std::nullopt;
    return *it;
}

QString _banda_da_satellite(const QString& nome)
{
    const QString n = nome.toUpper().trimmed();
    for (const auto& [canonico, banda] : kSatBand)
        if (n == QLatin1String(canonico))
            return QString::fromLatin1(banda);
    return {};
}

} // namespace ludrano
