#pragma once
// The secrets one client sends (a password, an API key, a session id) and the one way every
// client quotes a reply or a status line: the reply is masked and judged whole, before anything
// is taken from it, stripped or cut, and only a text already judged is cut for showing.

#include <QRegularExpression>
#include <QString>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ludrano::net {

class Segreti;

// A reply masked and judged whole: what of it may be shown.
class Citazione {
public:
    // The reply with each secret masked, for reading results out of it; what is shown comes from
    // mostra().
    const QString& mascherata() const { return m_mascherata; }
    // A secret can still be read in the reply: nothing taken from it is shown.
    bool nascosta() const { return m_nascosta; }
    // The caller's stop ended the check (in giudica or in a mostra): nothing is shown.
    bool fermata() const { return m_fermata; }

    // What may be shown: the masked reply, or the part `parte` makes of it (a piece, the page
    // without tags, a sentence), masked and judged in its turn, its control characters that are
    // no blanks shown as U+FFFD, then cut to `massimo` characters (when given) ending in
    // `segno`. The notice stands in its place when the reply or the part lets a secret be read;
    // an empty part stays empty.
    QString mostra(qsizetype massimo = -1, QStringView segno = {}) const;
    QString mostra(const std::function<QString(const QString&)>& parte, qsizetype massimo = -1,
                   QStringView segno = {}) const;

private:
    friend class Segreti;
    QString mostrabile(const std::function<QString(const QString&)>& parte, qsizetype massimo, QStringView segno) const;

    const Segreti* m_segreti = nullptr;  // outlived by the Segreti that judged it
    std::function<bool()> m_fermato;
    QString m_mascherata;
    bool m_nascosta = false;
    mutable bool m_fermata = false;
};

class Segreti {
public:
    Segreti() = default;
    // Blank values are no secrets to look for.
    explicit Segreti(std::initializer_list<QString> valori);

    // The reply masked and judged whole. Each secret is replaced by "***" in any case, as typed
    // or as a server may echo it: percent- or form-encoded (hex in either case, UTF-8 or Latin-1
    // bytes), HTML- or XML-escaped (any name HTML has, with or without ';', decimal or hex
    // entities), JSON-escaped or as %uXXXX, its UTF-8 read as Latin-1 or windows-1252, written in
    // Latin-1 with '?' or a replacement character for what Latin-1 lacks, base64 of it alone or
    // after a user name and ':', its bytes in hex (run together, apart by blanks, ':', '-' or
    // ',', or each led by "\x" or "0x") or quoted-printable.
    // The reply is withheld when a run of 6 characters of a secret (all of it when shorter) can
    // still be read in any of those forms once decoded, with or without its tags and blanks
    // (runs of blanks read as they stand and as one), without the characters that show nothing
    // (control characters that are no blanks, soft hyphens, zero-width and other format
    // characters, written as such or as entities), with its hex and quoted-printable runs
    // decoded; or when a secret is too short to tell an echo of it from ordinary words, or when
    // the reply is too long to be judged.
    // `fermato`, when given, is asked often while the reply is read (from the thread that
    // judges it): once it answers true the reading ends, and nothing of the reply is shown.
    Citazione giudica(const QString& risposta, const std::function<bool()>& fermato = {}) const;

    // A reply as it may be shown, judged whole and then cut (see Citazione::mostra).
    QString cita(const QString& testo, qsizetype massimo = -1, QStringView segno = {},
                 const std::function<bool()>& fermato = {}) const;

private:
    friend class Citazione;

    // A run of characters of a secret as it reads once normalised: up to 6 code points.
    struct Pezzo {
        quint64 a = 0, b = 0;
        bool operator==(const Pezzo&) const = default;
    };
    struct HashPezzo {
        std::size_t operator()(const Pezzo& p) const noexcept { return std::size_t(p.a * 0x9E3779B97F4A7C15ULL ^ p.b); }
    };
    // The runs of one length of every secret, with a quick filter on their first two characters.
    struct Pezzi {
        std::size_t lunghezza = 0;
        std::unordered_set<Pezzo, HashPezzo> insieme;
        std::unique_ptr<std::bitset<1 << 16>> inizi = std::make_unique<std::bitset<1 << 16>>();
    };
    // What may not be read: the runs, and each form whole with its blanks gone.
    struct Forme {
        std::vector<Pezzi> pezzi;
        std::vector<std::u32string> interi;
    };
    struct Voce {
        QString valore;
        QRegularExpression forme;
        bool corto = false;  // too short to be told from ordinary words
    };

    QString maschera(const QString& testo) const;
    // Whether a run of a secret can be read in the text; `solo_corti`: of the short ones only.
    bool leggibile(const QString& testo, bool solo_corti = false) const;
    static Pezzo chiave(const char32_t* p, std::size_t k);
    static void aggiungi(Forme& dove, const std::u32string& forma, std::size_t k, bool intera);

    std::vector<Voce> m_voci;
    std::shared_ptr<const Forme> m_forme, m_forme_corte;
    bool m_blank_doppi = false;  // a secret holds blanks two or more in a row
};

} // namespace ludrano::net
