#pragma once
// The secrets one client sends (a password, an API key, a session id) and the one way every
// client quotes a reply or a status line: each secret masked in every form a server can echo
// it back, before the page is stripped of tags or its blanks collapsed.

#include <QRegularExpression>
#include <QString>

#include <initializer_list>
#include <vector>

namespace ludrano::net {

class Segreti {
public:
    Segreti() = default;
    // Blank values are no secrets to look for.
    explicit Segreti(std::initializer_list<QString> valori);

    // Every secret replaced by "***", in any case, as typed or as a server may echo it:
    // percent- or form-encoded (hex in either case, UTF-8 or Latin-1 bytes), HTML- or
    // XML-escaped (named, decimal or hex entities), JSON-escaped, its UTF-8 read as Latin-1,
    // a non-ASCII letter sent as Latin-1 and read back as a replacement character.
    QString maschera(const QString& testo) const;

    // The text as it may be shown: masked, and replaced whole by a notice when a secret can
    // still be read in it once decoded and stripped (a form not recognised above), or when a
    // secret is too short to tell an echo of it from ordinary words. A text longer than
    // `massimo` characters (when given) is cut there, after the masking, and ends in `segno`.
    QString cita(const QString& testo, qsizetype massimo = -1, QStringView segno = {}) const;

private:
    struct Voce {
        QString valore;
        QString normale;  // decoded, stripped, without blanks, case-folded
        QRegularExpression forme;
    };
    std::vector<Voce> m_voci;
};

} // namespace ludrano::net
