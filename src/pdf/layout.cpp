/*
 * Lays a document out on a paged canvas. Markup strings are parsed into styled fragments, these
 * are measured and gathered into words, words fill lines for a given width, and a cursor moves
 * down the page placing lines, table rows and drawings, ending pages as they fill. The faces used
 * for measuring are cached for one layout, and composed text points into that cache, so the two
 * must live together. Heights are worked out before drawing, which lets a heading or a table row
 * move to a new page. Input that cannot be laid out ends in an exception, and saving comes after a
 * complete layout.
 */
#include "pdf/layout.h"

#include <QHash>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <deque>

namespace ludrano::pdf {

namespace {

// Slack for comparing sums of doubles: widths and heights added piece by piece can land a hair
// over a limit they exactly meet, as 0.1 + 0.2 does over 0.3, and would otherwise cause a needless
// break.
constexpr double EPS = 1e-6;

[[noreturn]] void errore_markup(const QString& motivo, const QString& markup)
{
    // The excerpt keeps the message short. Both values go in through one arg() call, so a "%1"
    // inside the markup itself is not taken for a placeholder.
    const QString inizio = markup.size() > 60 ? markup.left(60) + QStringLiteral("…") : markup;
    throw ErroreMarkup(QStringLiteral("Markup non valido (%1) nel testo: %2").arg(motivo, inizio).toStdString());
}

// An entity's text, or nothing for a name that is not one (the "&" is then literal).
std::optional<QString> entita(QStringView nome)
{
    if (nome == u"amp")
        return QStringLiteral("&");
    if (nome == u"lt")
        return QStringLiteral("<");
    if (nome == u"gt")
        return QStringLiteral(">");
    if (nome == u"quot")
        return QStringLiteral("\"");
    if (nome == u"apos")
        return QStringLiteral("'");
    if (nome.startsWith(u'#')) {
        bool ok = false;
        // "#x41" is read in base 16 and "#65" in base 10, and both give "A". A bare "#" leaves no
        // digits, so ok stays false and the text remains literal.
        const uint codice = nome.size() > 1 && (nome[1] == u'x' || nome[1] == u'X') ? nome.mid(2).toUInt(&ok, 16)
                                                                                   : nome.mid(1).toUInt(&ok, 10);
        // Zero, the surrogate range and values past the last code point are no characters of their
        // own; they fall through to nullopt and the entity stays as typed.
        if (ok && codice > 0 && codice <= 0x10FFFF && !QChar::isSurrogate(codice)) {
            const char32_t c = codice;
            return QString::fromUcs4(&c, 1);
        }
    }
    return std::nullopt;
}

// The colour of <font color=...>: the attribute list must be exactly one color.
QColor colore_font(QStringView attributi, const QString& markup)
{
    const QStringView a = attributi.trimmed();
    if (!a.startsWith(u"color", Qt::CaseInsensitive))
        errore_markup(QStringLiteral("attributo di <font> non ammesso"), markup);
    // Skips the five letters of "color". Only blanks may stand before the "=", so "colore=red"
    // leaves "e=red" here and is refused.
    QStringView resto = a.mid(5).trimmed();
    if (!resto.startsWith(u'='))
        errore_markup(QStringLiteral("attributo di <font> senza valore"), markup);
    resto = resto.mid(1).trimmed();
    QStringView valore = resto;
    if (!resto.isEmpty() && (resto.front() == u'\'' || resto.front() == u'"')) {
        // The value must close with the same quote that opened it, with nothing but blanks after
        // it. For "red" in quotes fine is 4, and mid(1, 3) takes the three letters; a second
        // attribute after the closing quote throws.
        const qsizetype fine = resto.indexOf(resto.front(), 1);
        if (fine < 0 || !resto.mid(fine + 1).trimmed().isEmpty())
            errore_markup(QStringLiteral("valore di colore non chiuso"), markup);
        valore = resto.mid(1, fine - 1);
    }
    const QColor c = QColor::fromString(valore.trimmed());
    if (!c.isValid())
        errore_markup(QStringLiteral("colore sconosciuto"), markup);
    return c;
}

// prima starts as a space, so a leading blank counts as a double one, and the final test catches a
// trailing one. "20 m" passes; " 20 m", "20  m" and text with a tab do not. An empty string passes
// too, so componi checks for it separately.
bool testo_semplice(const QString& s)
{
    // No markup and no whitespace to collapse: the text is its one run.
    QChar prima = u' ';
    for (const QChar c : s) {
        if (c == u'<' || c == u'&' || (c.isSpace() && (c != u' ' || prima == u' ')))
            return false;
        prima = c;
    }
    return prima != u' ' || s.isEmpty();
}

// One face at one size with its metrics; widths of whole texts are remembered, since a
// logbook repeats its dates, bands and modes on every page.
struct FontMisurato {
    explicit FontMisurato(const QFont& f) : font(f), metriche(metriche_pdf(f)), spazio(metriche.horizontalAdvance(u' ')) {}

    double larghezza(const QString& s)
    {
        if (const auto it = cache.constFind(s); it != cache.cend())
            return *it;
        // Bounds the memory by dropping the whole cache; the cost is just measuring the texts
        // again. Widths are handed out by value, so no caller holds anything that clear() would
        // invalidate.
        if (cache.size() > 200000)
            cache.clear();
        const double w = metriche.horizontalAdvance(s);
        cache.insert(s, w);
        return w;
    }

    // Declaration order matters: the constructor measures spazio with metriche, so metriche must
    // be declared, and hence built, before it.
    QFont font;
    MetrichePdf metriche;
    double spazio;
    QHash<QString, double> cache;
};

// The faces of one layout, found by name, variant and size.
class Caratteri {
public:
    // A linear search is enough for the few faces a layout uses. Sizes are compared exactly, so 9
    // and 9.001 are two faces, each with its own metrics and width cache.
    FontMisurato& trova(const QString& nome, bool grassetto, bool corsivo, double corpo)
    {
        for (Voce& v : m_voci)
            if (v.grassetto == grassetto && v.corsivo == corsivo && v.corpo == corpo && v.nome == nome)
                return v.font;
        QFont f = font_pdf(nome, corpo);
        // Weight and slant must be set before FontMisurato is built from the font, because its
        // metrics are taken in the constructor.
        if (grassetto)
            f.setBold(true);
        if (corsivo)
            f.setItalic(true);
        return m_voci.emplace_back(Voce{nome, grassetto, corsivo, corpo, FontMisurato(f)}).font;
    }

private:
    struct Voce {
        QString nome;
        bool grassetto;
        bool corsivo;
        double corpo;
        FontMisurato font;
    };
    std::deque<Voce> m_voci; // stable addresses: laid-out text points at its face
};

// A stretch of a line in one face and colour, drawn with a single call. The font pointer leads
// into the Caratteri of the layout, so a Pezzo must not outlive it.
struct Pezzo {
    QString testo;
    FontMisurato* font;
    QColor colore;
    double x; // from the line's start
};

struct Riga {
    std::vector<Pezzo> pezzi;
    double larghezza = 0;

    // Text in the same face and colour as the last piece joins it, so a plain line ends up as one
    // piece however many words it has. A new piece starts at the width reached so far, which is
    // why larghezza grows last.
    void aggiungi(const QString& testo, FontMisurato* font, const QColor& colore, double w)
    {
        if (!pezzi.empty() && pezzi.back().font == font && pezzi.back().colore == colore)
            pezzi.back().testo += testo;
        else
            pezzi.push_back({testo, font, colore, larghezza});
        larghezza += w;
    }
    bool vuota() const { return pezzi.empty(); }
};

// A paragraph broken into lines for one width.
struct Blocco {
    std::vector<Riga> righe;
    // Besides being the text size, this is the distance from a line's top to its baseline when the
    // block is drawn.
    double corpo = 0;
    double interlinea = 0;
    Allineamento allineamento = Allineamento::Sinistra;
    // The width the lines were broken for; alignment shares out what a line leaves free of it.
    double larghezza = 0;

    // Lines without pieces count like the others: three lines at 12 take 36 even if the middle one
    // is blank.
    double altezza() const { return static_cast<double>(righe.size()) * interlinea; }
};

// Greedy line filling: words go on the line while they fit; a word wider than a whole
// line is cut between characters.
class Righe {
public:
    explicit Righe(Blocco& b) : m_b(b) {}

    // Part of a word in one look. A word such as "<b>I</b>K" has two parts, which must wrap
    // together because no blank separates them.
    struct PezzoParola {
        QString testo;
        FontMisurato* font;
        QColor colore;
        double larghezza;
    };

    void parola(const std::vector<PezzoParola>& pezzi, double larghezza)
    {
        // A pending blank is as wide as the space of the face before it, and costs nothing at the
        // start of a line.
        const double spazio = m_riga.vuota() || !m_spazio ? 0 : m_riga.pezzi.back().font->spazio;
        // With a width of 100, a line at 70, a space of 3 and a word of 30, the total is 103: the
        // line is closed and the blank dropped. The repeated call finds an empty line, so it
        // cannot come back here and the recursion is one level deep.
        if (!m_riga.vuota() && m_riga.larghezza + spazio + larghezza > m_b.larghezza + EPS) {
            a_capo();
            parola(pezzi, larghezza);
            return;
        }
        if (spazio > 0)
            m_riga.aggiungi(QStringLiteral(" "), m_riga.pezzi.back().font, m_riga.pezzi.back().colore, spazio);
        // A word on a started line has already passed the test above, so the cutting branch is
        // reached just with an empty line and a word wider than all of it.
        if (m_riga.larghezza + larghezza <= m_b.larghezza + EPS) {
            for (const PezzoParola& p : pezzi)
                m_riga.aggiungi(p.testo, p.font, p.colore, p.larghezza);
        } else {
            taglia(pezzi);
        }
        m_spazio = false;
    }
    void spazio() { m_spazio = true; }
    // Called on an empty line it stores a line without pieces, which is how two <br> in a row
    // leave a blank one.
    void a_capo()
    {
        m_b.righe.push_back(std::move(m_riga));
        // Moving from m_riga empties its vector but leaves the old number in larghezza, so the
        // whole line has to be reset.
        m_riga = Riga();
        m_spazio = false;
    }
    // Stores the last open line. Empty text still yields one line and so keeps its height, while a
    // final <br> adds no extra line: "a<br>" gives one.
    void fine()
    {
        if (!m_riga.vuota() || m_b.righe.empty())
            a_capo();
    }

private:
    // inizio marks where the uncut part of a piece begins and w_pezzo is its width so far. With a
    // width of 10 and characters of 4, "ABCDE" becomes "AB", "CD" and "E"; the last part stays on
    // the open line, where the next word may follow it.
    void taglia(const std::vector<PezzoParola>& pezzi)
    {
        for (const PezzoParola& p : pezzi) {
            qsizetype inizio = 0;
            double w_pezzo = 0;
            for (qsizetype k = 0; k < p.testo.size();) {
                // A surrogate pair is one character in two units; cutting between them would leave
                // two halves that cannot be drawn.
                const qsizetype passo = p.testo[k].isHighSurrogate() && k + 1 < p.testo.size() ? 2 : 1;
                const double w = p.font->metriche.horizontalAdvance(p.testo.mid(k, passo));
                // The first character of an empty line is placed even when it is too wide. Without
                // this the loop would break the line forever without advancing.
                const bool riga_vuota = m_riga.vuota() && k == inizio;
                if (!riga_vuota && m_riga.larghezza + w_pezzo + w > m_b.larghezza + EPS) {
                    // Nothing is pending when an earlier piece of the word had already filled the
                    // line; then the line is closed as it is.
                    if (k > inizio)
                        m_riga.aggiungi(p.testo.mid(inizio, k - inizio), p.font, p.colore, w_pezzo);
                    a_capo();
                    inizio = k;
                    w_pezzo = 0;
                    // k has not moved, so the character that did not fit is tried again on the new
                    // line.
                    continue;
                }
                w_pezzo += w;
                k += passo;
            }
            if (p.testo.size() > inizio)
                m_riga.aggiungi(p.testo.mid(inizio), p.font, p.colore, w_pezzo);
        }
    }

    Blocco& m_b;
    Riga m_riga;
    // A blank seen since the last word. It is added to the line when the next word stays there, so
    // no line starts or ends with it, and several blanks count as one.
    bool m_spazio = false;
};

// interlinea divides the free height when paragraphs are split, so zero must not get through. The
// finite tests are needed because NaN compares false with everything and would pass "<= 0". Space
// before and after may be negative.
void valida_stile(const StileTesto& s)
{
    if (!std::isfinite(s.corpo) || s.corpo <= 0 || !std::isfinite(s.interlinea) || s.interlinea <= 0
        || !std::isfinite(s.spazio_prima) || !std::isfinite(s.spazio_dopo))
        throw std::invalid_argument("Stile di testo non valido (corpo e interlinea devono essere positivi)");
}

Blocco componi(const QString& markup, const StileTesto& stile, double larghezza, Caratteri& caratteri)
{
    Blocco b;
    b.corpo = stile.corpo;
    b.interlinea = stile.interlinea;
    b.allineamento = stile.allineamento;
    // Cell padding can exceed its column and make the width negative; at 0 the text is cut down to
    // a character a line instead.
    b.larghezza = std::max(larghezza, 0.0);

    // Short cut for plain text that fits on one line: no parsing, and the width often comes from
    // the cache. Text that is too wide goes on to the full path below.
    if (testo_semplice(markup) && !markup.isEmpty()) {
        FontMisurato& f = caratteri.trova(stile.font, false, false, stile.corpo);
        const double w = f.larghezza(markup);
        if (w <= b.larghezza + EPS) {
            Riga r;
            r.aggiungi(markup, &f, stile.colore, w);
            b.righe.push_back(std::move(r));
            return b;
        }
    }

    Righe righe(b);
    std::vector<Righe::PezzoParola> parola;
    double w_parola = 0;
    // Hands the gathered word to the line filler. The guard matters when blanks span two
    // fragments, as in "a <b> b</b>": an empty word would make the pending blank part of the line,
    // and a second one would follow.
    const auto chiudi_parola = [&] {
        if (parola.empty())
            return;
        righe.parola(parola, w_parola);
        parola.clear();
        w_parola = 0;
    };
    // A word stays open from one fragment to the next, so a change of look inside it gives no
    // chance to wrap; a blank, a <br> or the end of the text closes it.
    for (const Frammento& fr : analizza_markup(markup)) {
        if (fr.a_capo) {
            chiudi_parola();
            righe.a_capo();
            continue;
        }
        FontMisurato& f = caratteri.trova(stile.font, fr.grassetto, fr.corsivo, stile.corpo);
        // An invalid colour in a fragment means no <font> is in force, and the style's own colour
        // applies.
        const QColor colore = fr.colore.isValid() ? fr.colore : stile.colore;
        const QString& t = fr.testo;
        for (qsizetype i = 0; i < t.size();) {
            if (t[i].isSpace()) {
                chiudi_parola();
                righe.spazio();
                while (i < t.size() && t[i].isSpace())
                    ++i;
                continue;
            }
            qsizetype j = i;
            while (j < t.size() && !t[j].isSpace())
                ++j;
            const QString pezzo = t.mid(i, j - i);
            const double w = f.larghezza(pezzo);
            parola.push_back({pezzo, &f, colore, w});
            w_parola += w;
            i = j;
        }
    }
    // The last word has no blank after it to close it, so it must be added before fine() stores
    // the line.
    chiudi_parola();
    righe.fine();
    return b;
}

// How far to move something right when spazio is left free beside it: with 200 free, 100 for
// centred and 200 for right-aligned. If the content is wider than its room spazio is negative, and
// centred content sticks out equally on both sides.
double scarto(Allineamento a, double spazio)
{
    switch (a) {
    case Allineamento::Centro:
        return spazio / 2;
    case Allineamento::Destra:
        return spazio;
    case Allineamento::Sinistra:
        break;
    }
    return 0;
}

// A measured table row. It keeps the bottom padding used for its height, since the last row may
// have its own and the drawing step must subtract the same value.
struct RigaComposta {
    std::vector<Blocco> celle;
    double altezza = 0;
    double padding_basso = 0;
};

// Holds the state of one layout: the cursor, whether the page is still empty, and the faces.
// Document and canvas are held by reference and must outlive it. The colloca overloads take the
// cursor where it stands and leave it below what they placed.
class Impaginatore {
public:
    Impaginatore(const Documento& d, ElegantNumberedCanvas& c, Avanzamento* a) : m_doc(d), m_canvas(c), m_av(a) {}

    void esegui()
    {
        const Margini& m = m_doc.margini;
        const QSizeF p = m_doc.pagina;
        // Finite margins that leave a positive area are required here, before any placing, because
        // all later room calculations build on them.
        if (!std::isfinite(p.width()) || !std::isfinite(p.height()) || !std::isfinite(m.sinistro)
            || !std::isfinite(m.destro) || !std::isfinite(m.alto) || !std::isfinite(m.basso)
            || p.width() - m.sinistro - m.destro <= 0 || p.height() - m.alto - m.basso <= 0)
            throw std::invalid_argument("Pagina o margini non validi");
        m_y = m.alto;
        const auto& elementi = m_doc.elementi;
        for (std::size_t i = 0; i < elementi.size(); ++i) {
            controlla();
            // A heading that cannot stay with what follows moves to a new page first. On an empty
            // page the test is skipped, as turning it would give no more room and leave a blank
            // page.
            if (const auto* p = std::get_if<Paragrafo>(&elementi[i]); p && p->con_il_seguente && !m_vuota
                                                                       && !entra(altezza_con_il_seguente(i)))
                fine_pagina();
            std::visit([this](const auto& x) { colloca(x); }, elementi[i]);
        }
        // An empty document still gets one page, while a page break at the very end adds no blank
        // one after it.
        if (!m_vuota || m_pagine == 0)
            fine_pagina();
    }

private:
    double limite() const { return m_doc.pagina.height() - m_doc.margini.basso; }
    double larghezza() const { return m_doc.pagina.width() - m_doc.margini.sinistro - m_doc.margini.destro; }
    bool entra(double h) const { return m_y + h <= limite() + EPS; }

    void controlla() const
    {
        // Relaxed order is enough: the flag guards no other data, and seeing it a little late just
        // delays the stop. Without an Avanzamento there is nothing to ask.
        if (m_av && m_av->annulla.load(std::memory_order_relaxed))
            throw GenerazioneAnnullata();
    }

    // m_pagine is counted apart from the shared progress because m_av may be null, and esegui
    // needs to know whether any page exists.
    void fine_pagina()
    {
        m_canvas.showPage();
        ++m_pagine;
        if (m_av)
            m_av->pagine.fetch_add(1, std::memory_order_release);
        m_y = m_doc.margini.alto;
        m_vuota = true;
    }

    // Draws lines da to a - 1 with the first at y, so a paragraph carried over starts at the top
    // of its new page. With y 100, corpo 9 and interlinea 11, the baselines fall at 109 and 120.
    void disegna(const Blocco& b, int da, int a, double x, double y)
    {
        for (int k = da; k < a; ++k) {
            const Riga& r = b.righe[k];
            const double base = y + b.corpo + (k - da) * b.interlinea;
            const double x0 = x + scarto(b.allineamento, b.larghezza - r.larghezza);
            for (const Pezzo& p : r.pezzi)
                m_canvas.testo({x0 + p.x, base}, p.testo, p.font->font, p.colore);
        }
    }

    // The room a heading needs on its page: itself, the spacers after it and, when a table
    // follows, its header rows and first data row (or the next paragraph's first line).
    double altezza_con_il_seguente(std::size_t i)
    {
        const auto& elementi = m_doc.elementi;
        const auto& p = std::get<Paragrafo>(elementi[i]);
        // This look-ahead runs before colloca has checked the paragraph, so the style must be
        // validated here as well.
        valida_stile(p.stile);
        double h = p.stile.spazio_prima + componi(p.testo, p.stile, larghezza(), m_caratteri).altezza();
        for (std::size_t j = i + 1; j < elementi.size(); ++j) {
            if (const auto* s = std::get_if<Spaziatore>(&elementi[j])) {
                // An invalid height counts as nothing here; colloca throws for it when the
                // spacer's own turn comes.
                h += std::isfinite(s->altezza) ? std::max(0.0, s->altezza) : 0;
                continue;
            }
            if (const auto* t = std::get_if<Tabella>(&elementi[j])) {
                const int n = static_cast<int>(t->righe.size());
                // componi_riga reads a column width for every cell, so a row of another length
                // would read past the end. Such a table adds no height here and is refused by its
                // own colloca.
                const bool valida = !t->larghezze.empty() && std::all_of(t->righe.begin(), t->righe.end(), [&](const QStringList& r) {
                    return static_cast<size_t>(r.size()) == t->larghezze.size();
                });
                if (valida)
                    for (int r = 0; r < std::min(n, std::max(0, t->righe_intestazione) + 1); ++r)
                        h += componi_riga(*t, r, r < t->righe_intestazione, r == n - 1).altezza;
            } else if (const auto* q = std::get_if<Paragrafo>(&elementi[j])) {
                // One line is enough to keep a heading company; the rest of the paragraph may run
                // on to the next page.
                h += q->stile.spazio_prima + q->stile.interlinea;
            }
            // Spacers alone are walked past. A drawing or a page break ends the search and adds no
            // height.
            break;
        }
        return h;
    }

    void colloca(const Paragrafo& p)
    {
        valida_stile(p.stile);
        const Blocco b = componi(p.testo, p.stile, larghezza(), m_caratteri);
        // Space before a paragraph separates it from what is above, so it is dropped at the top of
        // a page.
        if (!m_vuota)
            m_y += p.stile.spazio_prima;
        const int n = static_cast<int>(b.righe.size());
        for (int da = 0; da < n;) {
            // How many whole lines fit: 50 of room at 12 a line gives 4. The slack keeps an exact
            // fit that divides to 2.9999999 from counting as 2. A cursor already past the limit
            // gives a negative number, handled like zero.
            int stanno = static_cast<int>(std::floor((limite() - m_y) / b.interlinea + EPS));
            if (stanno <= 0) {
                if (!m_vuota) {
                    fine_pagina();
                    continue;
                }
                stanno = 1; // a line taller than the page: placed anyway, so the layout ends
            }
            const int a = std::min(n, da + stanno);
            disegna(b, da, a, m_doc.margini.sinistro, m_y);
            m_y += (a - da) * b.interlinea;
            m_vuota = false;
            da = a;
            if (da < n)
                fine_pagina();
        }
        // This may push the cursor past the limit; the page is not ended here, the next element
        // finds no room and turns it.
        m_y += p.stile.spazio_dopo;
    }

    void colloca(const Spaziatore& s)
    {
        if (!std::isfinite(s.altezza) || s.altezza < 0)
            throw std::invalid_argument("Spaziatore di altezza non valida");
        // A spacer that does not fit ends the page and is used up by it, so the next page starts
        // at its top margin. On an empty page it is simply dropped.
        if (!entra(s.altezza)) {
            if (!m_vuota)
                fine_pagina();
            return;
        }
        m_y += s.altezza;
        // A spacer counts as content: a page break after it ends the page even if nothing was
        // drawn.
        m_vuota = false;
    }

    void colloca(const InterruzionePagina&)
    {
        // On an empty page a break does nothing, so two in a row, or one right after a full page,
        // leave no blank page.
        if (!m_vuota)
            fine_pagina();
    }

    RigaComposta componi_riga(const Tabella& t, int r, bool intestazione, bool ultima)
    {
        RigaComposta out;
        const StileTesto& stile = intestazione ? t.stile_intestazione : t.stile_celle;
        out.padding_basso = ultima && t.padding_basso_ultima_riga ? *t.padding_basso_ultima_riga : t.padding_basso;
        double contenuto = 0;
        const QStringList& celle = t.righe[r];
        out.celle.reserve(celle.size());
        for (qsizetype c = 0; c < celle.size(); ++c) {
            Blocco b = componi(celle[c], stile, t.larghezze[c] - t.padding_sinistro - t.padding_destro, m_caratteri);
            // Columns past the end of the list keep the alignment of the text style. It can be set
            // after composing because line breaks do not depend on it.
            if (static_cast<size_t>(c) < t.allineamento_colonne.size())
                b.allineamento = t.allineamento_colonne[c];
            contenuto = std::max(contenuto, b.altezza());
            out.celle.push_back(std::move(b));
        }
        // The tallest cell sets the height: cells of one and two lines at 11, with padding 3 above
        // and below, give 3 + 22 + 3 = 28.
        out.altezza = t.padding_alto + contenuto + out.padding_basso;
        return out;
    }

    void colloca(const Tabella& t)
    {
        const size_t colonne = t.larghezze.size();
        double totale = 0;
        for (double w : t.larghezze) {
            if (!std::isfinite(w) || w < 0)
                throw std::invalid_argument("Larghezza di colonna non valida");
            totale += w;
        }
        if (colonne == 0 || totale <= 0)
            throw std::invalid_argument("Tabella senza larghezza: la somma delle colonne deve essere positiva");
        for (double pad : {t.padding_sinistro, t.padding_destro, t.padding_alto, t.padding_basso,
                           t.padding_basso_ultima_riga.value_or(0)})
            if (!std::isfinite(pad) || pad < 0)
                throw std::invalid_argument("Spaziatura di cella non valida");
        // Cells index both the column widths and the edges in x, so every row must match the
        // columns before any of them is composed.
        for (const QStringList& riga : t.righe)
            if (static_cast<size_t>(riga.size()) != colonne)
                throw std::invalid_argument("Riga di tabella con un numero di celle diverso dalle colonne");
        valida_stile(t.stile_intestazione);
        valida_stile(t.stile_celle);
        if (t.righe.isEmpty())
            return;

        const int n = static_cast<int>(t.righe.size());
        // Limits the header to the rows there are; a negative count means none, and a count of n
        // or more makes the whole table header.
        const int n_int = std::clamp(t.righe_intestazione, 0, n);
        // x holds the column edges, one more than the columns: widths 50 and 100 from 40 give 40,
        // 90, 190. The braces make a vector of one element; parentheses would take the number as a
        // size.
        std::vector<double> x{m_doc.margini.sinistro + scarto(t.allineamento, larghezza() - totale)};
        for (double w : t.larghezze)
            x.push_back(x.back() + w);

        std::vector<RigaComposta> intestazione;
        double h_intestazione = 0;
        // Header rows are composed once and drawn again on every page the table reaches.
        for (int r = 0; r < n_int; ++r) {
            intestazione.push_back(componi_riga(t, r, true, r == n - 1));
            h_intestazione += intestazione.back().altezza;
        }

        // One part of the table per page: header rows, data rows, then its grid.
        bool aperta = false;
        // Heights of the horizontal grid lines in the current part: its top, then the lower edge
        // of each row drawn.
        std::vector<double> confini;
        const auto disegna_riga = [&](const RigaComposta& rc, const QColor& sfondo) {
            // The background goes first, since later drawing covers earlier drawing.
            if (sfondo.isValid() && sfondo.alpha() > 0)
                m_canvas.rettangolo(QRectF(x.front(), m_y, totale, rc.altezza), sfondo);
            for (size_t c = 0; c < rc.celle.size(); ++c) {
                const Blocco& b = rc.celle[c];
                // Shorter cells are centred in the row: in a row 28 high with padding 3 and 3, a
                // cell of 11 leaves 11 free and starts 5.5 lower.
                const double libero = rc.altezza - t.padding_alto - rc.padding_basso - b.altezza();
                disegna(b, 0, static_cast<int>(b.righe.size()), x[c] + t.padding_sinistro,
                        m_y + t.padding_alto + libero / 2);
            }
            m_y += rc.altezza;
            confini.push_back(m_y);
            m_vuota = false;
        };
        // Starts a part of the table. The header needs room for the first data row too, so that it
        // is not left alone at the foot of a page. The page must turn before confini takes its
        // first height, or the grid would begin at the old cursor.
        const auto apri = [&](double prima_riga) {
            if (!m_vuota && !entra(h_intestazione + prima_riga))
                fine_pagina();
            confini.assign(1, m_y);
            for (const RigaComposta& rc : intestazione)
                disegna_riga(rc, t.sfondo_intestazione);
            aperta = true;
        };
        // The grid is drawn once the part's last row is known, and on top of the backgrounds.
        const auto chiudi = [&] {
            aperta = false;
            if (!t.griglia.colore.isValid() || t.griglia.colore.alpha() == 0 || t.griglia.spessore <= 0)
                return;
            for (double y : confini)
                m_canvas.linea({x.front(), y}, {x.back(), y}, t.griglia);
            for (double xi : x)
                m_canvas.linea({xi, confini.front()}, {xi, confini.back()}, t.griglia);
        };

        for (int r = n_int; r < n; ++r) {
            controlla();
            const RigaComposta rc = componi_riga(t, r, false, r == n - 1);
            if (!aperta) {
                apri(rc.altezza);
            } else if (!entra(rc.altezza)) {
                // The order is fixed: the grid belongs to the page being left, so it is drawn
                // before the page ends. apri then finds an empty page and places the row even if
                // it is taller than the room, so the loop always moves on.
                chiudi();
                fine_pagina();
                apri(rc.altezza);
            }
            // Counted over the whole table and not per page, so with two colours the stripes keep
            // alternating across a page break.
            const int dato = r - n_int;
            disegna_riga(rc, t.sfondi_righe.empty() ? QColor() : t.sfondi_righe[dato % t.sfondi_righe.size()]);
        }
        // Reached with no part open when all the rows are header: the loop above did not run, and
        // they are drawn here.
        if (!aperta)
            apri(0);
        chiudi();
    }

    void colloca(const Disegno& d)
    {
        if (!std::isfinite(d.larghezza) || !std::isfinite(d.altezza) || d.larghezza < 0 || d.altezza < 0)
            throw std::invalid_argument("Disegno di misure non valide");
        // A drawing is not split. One taller than a page goes on an empty page and runs past its
        // end.
        if (!m_vuota && !entra(d.altezza))
            fine_pagina();
        const double x0 = m_doc.margini.sinistro + scarto(d.allineamento, larghezza() - d.larghezza);
        const double y0 = m_y + d.altezza; // the drawing's lower edge: its y goes up from here
        // Turns the drawing's upward y into the page's downward one: with the cursor at 200 and a
        // height of 100, a point at y 30 lands at 270.
        const auto punto = [&](QPointF q) { return QPointF(x0 + q.x(), y0 - q.y()); };
        for (const Forma& forma : d.forme) {
            if (const auto* t = std::get_if<FormaTesto>(&forma)) {
                if (!std::isfinite(t->corpo) || t->corpo <= 0)
                    throw std::invalid_argument("Testo di un disegno di corpo non valido");
                FontMisurato& f = m_caratteri.trova(t->font, false, false, t->corpo);
                // Text anchored on the left needs no shift, so it is not measured.
                const double w = t->ancora == Allineamento::Sinistra ? 0 : f.larghezza(t->testo);
                m_canvas.testo(punto(t->punto) - QPointF(scarto(t->ancora, w), 0), t->testo, f.font, t->colore);
            } else if (const auto* r = std::get_if<FormaRettangolo>(&forma)) {
                const QRectF& q = r->rettangolo;
                // The corner with the smallest x and y on the page is the rectangle's upper edge
                // in the drawing, hence y plus height: y 10 and height 40 put the top at y0 - 50.
                // The size needs no turning.
                m_canvas.rettangolo(QRectF(punto(QPointF(q.x(), q.y() + q.height())), q.size()), r->riempimento,
                                    r->tratto);
            } else if (const auto* s = std::get_if<FormaSettore>(&forma)) {
                const QPointF c = punto(s->centro);
                QPainterPath p;
                // A full turn is drawn as a plain circle; built as a sector it would show a line
                // from the centre to the rim.
                if (std::abs(s->ampiezza) >= 360) {
                    p.addEllipse(c, s->raggio, s->raggio);
                } else {
                    p.moveTo(c);
                    // arcTo joins the centre to the start of the arc by a straight line, and
                    // closing the path adds the other side. Positive angles already run
                    // counter-clockwise on the page, so they need no flipping.
                    p.arcTo(QRectF(c.x() - s->raggio, c.y() - s->raggio, 2 * s->raggio, 2 * s->raggio), s->inizio,
                            s->ampiezza);
                    p.closeSubpath();
                }
                m_canvas.percorso(p, s->riempimento, s->tratto);
            } else if (const auto* c = std::get_if<FormaCerchio>(&forma)) {
                QPainterPath p;
                p.addEllipse(punto(c->centro), c->raggio, c->raggio);
                m_canvas.percorso(p, c->riempimento, c->tratto);
            }
        }
        // The cursor moves by the declared height, whatever the shapes inside actually cover.
        m_y += d.altezza;
        m_vuota = false;
    }

    const Documento& m_doc;
    ElegantNumberedCanvas& m_canvas;
    Avanzamento* m_av;
    Caratteri m_caratteri;
    // Top of the free space on the current page, growing downwards.
    double m_y = 0;
    // True until something takes room on the page. It keeps blank pages from being made and stops
    // oversized content from turning pages endlessly.
    bool m_vuota = true;
    int m_pagine = 0;
};

} // namespace

QString escapa_markup(QStringView testo)
{
    QString out = testo.toString();
    // "&" must be replaced first: done later, it would also hit the entities just written, turning
    // "<" into "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

// Walks the text once with the current look in attuale and a stack of the looks to go back to.
// Every change of look first emits the text gathered so far, so a fragment has one look
// throughout. Malformed tags throw, while a stray "&" is kept as text.
std::vector<Frammento> analizza_markup(const QString& markup)
{
    std::vector<Frammento> out;
    if (!markup.contains(u'<') && !markup.contains(u'&')) {
        if (!markup.isEmpty())
            out.push_back(Frammento{markup, false, false, QColor(), false});
        return out;
    }
    struct Aperto {
        QString tag;
        Frammento stile; // the look inside it
    };
    std::vector<Aperto> aperti;
    Frammento attuale;
    const auto chiudi_testo = [&] {
        if (attuale.testo.isEmpty())
            return;
        out.push_back(attuale);
        attuale.testo.clear();
    };
    const qsizetype n = markup.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = markup[i];
        if (c == u'&') {
            const qsizetype fine = markup.indexOf(u';', i + 1);
            // The length limit keeps a "&" in running text from pairing with a distant ";". For
            // "&amp;" at 0, fine is 4 and the name is the three characters between.
            const std::optional<QString> e =
                fine > i && fine - i <= 12 ? entita(QStringView(markup).mid(i + 1, fine - i - 1)) : std::nullopt;
            if (e) {
                attuale.testo += *e;
                i = fine + 1;
            } else {
                attuale.testo += c;
                ++i;
            }
            continue;
        }
        if (c != u'<') {
            qsizetype j = i;
            while (j < n && markup[j] != u'<' && markup[j] != u'&')
                ++j;
            attuale.testo += QStringView(markup).mid(i, j - i);
            i = j;
            continue;
        }
        const qsizetype fine = markup.indexOf(u'>', i + 1);
        if (fine < 0)
            errore_markup(QStringLiteral("\"<\" senza \">\""), markup);
        QStringView tag = QStringView(markup).mid(i + 1, fine - i - 1).trimmed();
        // Moves past the tag now, so each branch below can simply continue.
        i = fine + 1;
        const bool chiusura = tag.startsWith(u'/');
        const bool autochiuso = tag.endsWith(u'/');
        if (chiusura)
            tag = tag.mid(1).trimmed();
        if (autochiuso)
            tag.chop(1);
        qsizetype fine_nome = 0;
        while (fine_nome < tag.size() && !tag[fine_nome].isSpace())
            ++fine_nome;
        const QString nome = tag.left(fine_nome).toString().toLower();
        const QStringView attributi = tag.mid(fine_nome).trimmed();

        if (nome == u"br" && !chiusura && attributi.isEmpty()) {
            chiudi_testo();
            Frammento br;
            br.a_capo = true;
            out.push_back(br);
            continue;
        }
        if (nome != u"b" && nome != u"i" && nome != u"font")
            errore_markup(QStringLiteral("tag <%1> sconosciuto").arg(tag.toString()), markup);
        if (chiusura) {
            // Tags must close in the reverse order of opening: "<b><i>x</b>" throws because <i> is
            // on top of the stack.
            if (aperti.empty() || aperti.back().tag != nome || !attributi.isEmpty())
                errore_markup(QStringLiteral("</%1> senza apertura").arg(nome), markup);
            chiudi_testo();
            // A copy, because pop_back destroys the entry it comes from.
            const Frammento fuori = aperti.back().stile;
            aperti.pop_back();
            attuale.grassetto = fuori.grassetto;
            attuale.corsivo = fuori.corsivo;
            attuale.colore = fuori.colore;
            continue;
        }
        if (autochiuso || (nome != u"font" && !attributi.isEmpty()))
            errore_markup(QStringLiteral("tag <%1> non ammesso").arg(tag.toString()), markup);
        // Text before the tag still belongs to the outer look and must go out before attuale
        // changes.
        chiudi_testo();
        Frammento fuori = attuale;
        fuori.testo.clear();
        // Saves the whole outer look and not just what this tag changes, so closing an inner
        // <font> brings back the colour of the one around it.
        aperti.push_back({nome, fuori});
        if (nome == u"b")
            attuale.grassetto = true;
        else if (nome == u"i")
            attuale.corsivo = true;
        else
            attuale.colore = colore_font(attributi, markup);
    }
    if (!aperti.empty())
        errore_markup(QStringLiteral("<%1> non chiuso").arg(aperti.back().tag), markup);
    chiudi_testo();
    return out;
}

// Leaves the pages on the canvas without saving them. A null avanzamento is accepted: the layout
// then reports no progress and cannot be cancelled.
void impagina(const Documento& documento, ElegantNumberedCanvas& canvas, Avanzamento* avanzamento)
{
    Impaginatore(documento, canvas, avanzamento).esegui();
}

void scrivi_pdf(const Documento& documento, ElegantNumberedCanvas& canvas, Avanzamento* avanzamento)
{
    // An exception here, a cancel included, skips save().
    impagina(documento, canvas, avanzamento);
    canvas.save(avanzamento);
}

} // namespace ludrano::pdf
