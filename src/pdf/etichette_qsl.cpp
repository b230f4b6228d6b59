#include "pdf/etichette_qsl.h"

#include "core/etichette_qsl.h"
#include "core/filtro_qso.h"
#include "pdf/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ludrano::pdf {

namespace {

// The rows area leaves 19 mm above it and 5 mm below it.
constexpr double kAreaRighe = 24.0;

// The height a contact row needs in millimetres: the line of its larger face.
double altezza_riga()
{
    return std::max(metriche_pdf(font_pdf(u"Helvetica-Bold", 5.5)).height(),
                    metriche_pdf(font_pdf(u"Helvetica", 5.5)).height())
           / mm;
}

// The smallest size, in points, a label's text is set in before it is cut short.
constexpr double kCorpoMinimo = 4.0;
// Where the second part of a contact row starts, in millimetres from the left edge.
constexpr double kColonnaBanda = 24.0;

// A text made to fit a room `spazio` millimetres wide, its width in millimetres.
Adattato adatta(const QString& t, QStringView faccia, double corpo, double spazio)
{
    Adattato a = adatta_testo(t, faccia, corpo, spazio * mm, kCorpoMinimo);
    a.larghezza /= mm;
    return a;
}

QColor colore(const char* hex, double opacita = 1.0)
{
    QColor c(QString::fromLatin1(hex));
    c.setAlphaF(static_cast<float>(opacita));
    return c;
}

// The highest baseline a contact row may have, in millimetres below the label's top: its
// text then clears the locator line. On a label with room for a single row only, the rows
// area is too low to hold it, and the row goes down to here.
double prima_base_riga()
{
    static const double base = 18 + metriche_pdf(font_pdf(u"Helvetica", 5)).descent() / mm
                               + std::max(metriche_pdf(font_pdf(u"Helvetica-Bold", 5.5)).ascent(),
                                          metriche_pdf(font_pdf(u"Helvetica", 5.5)).ascent())
                                     / mm;
    return base;
}

// Draws one label with its top-left corner at `o` (points).
class Etichetta {
public:
    Etichetta(ElegantNumberedCanvas& c, const OpzioniEtichette& opz, const QColor& primario, double lw, double lh)
        : m_c(c), m_o(opz), m_primario(primario), m_lw(lw), m_lh(lh)
    {
    }

    void disegna(QPointF o, const QsoList& gruppo)
    {
        m_orig = o;
        const Qso& primo = *gruppo.front();
        m_c.rettangolo(QRectF(o, QSizeF(m_lw * mm, m_lh * mm)), Qt::white);
        const double destra = m_lw - 2; // every text ends before this, in millimetres
        testo(2, destra, 5, m_o.stazione.isEmpty() ? QStringLiteral("STATION") : m_o.stazione, u"Helvetica-Bold", 8,
              m_primario);
        testo(2, destra, 7.5, QStringLiteral("CONFERMA QSO CON / CONFIRMING QSO WITH:"), u"Helvetica", 4.5,
              colore(m_o.colori ? "#C53030" : "#718096"));
        const QString dx = primo.get(u"call").toUpper();
        const double dopo_dx = testo(2, destra, 14, dx, u"Helvetica-Bold", 10, colore(m_o.colori ? "#1A365D" : "#000000"));

        const QString via = primo.get(u"qsl_via").trimmed().toUpper();
        const QString paese = primo.get(u"country").toUpper();
        const bool usa = qsl::paese_usa(paese);
        if (!via.isEmpty()) {
            testo(dopo_dx + 2, destra, 13.5, QStringLiteral("via ") + via, u"Helvetica-BoldOblique", 6,
                  colore("#C05621"));
        } else if (qsl::ha_bureau(primo) && !usa) {
            testo(dopo_dx + 2, destra, 13.5, QStringLiteral("via (bureau)"), u"Helvetica-Oblique", 5.5,
                  colore("#718096"));
        } else if (m_o.paese && !paese.isEmpty()) {
            const QString stato = primo.get(u"state").trimmed().toUpper();
            const QString t = !usa ? paese : stato.isEmpty() ? QStringLiteral("USA") : QStringLiteral("USA (%1)").arg(stato);
            testo(dopo_dx + 3, destra, 14, t, u"Helvetica", 5.5, colore("#4A5568"));
        }
        const QString loc = primo.get(u"gridsquare");
        if (m_o.paese && !loc.isEmpty())
            testo(2, destra, 18, QStringLiteral("LOC: ") + loc.toUpper(), u"Helvetica", 5, colore("#718096"));

        const double h = (m_lh - kAreaRighe) / gruppo.size();
        for (qsizetype i = 0; i < gruppo.size(); ++i) {
            if (i > 0)
                m_c.linea(punto(2, 19 + i * h), punto(m_lw - 2, 19 + i * h), {colore("#CBD5E0", 0.5), 0.3});
            riga(*gruppo[i], std::max(19 + (i + 0.6) * h, prima_base_riga()));
        }

        double dopo_conferme = 0;
        if (m_o.conferme) {
            conferma(2, QStringLiteral("LoTW"), qsl::codice(primo, u"lotw_qsl_rcvd") == u"Y"
                                                    || qsl::codice(primo, u"lotw_qsl_rcvd") == u"V");
            dopo_conferme = conferma(9, QStringLiteral("eQSL"), qsl::codice(primo, u"eqsl_qsl_rcvd") == u"Y");
        }
        const QString msg = m_o.messaggio.trimmed();
        if (!msg.isEmpty()) {
            // Right-aligned, and never over the marks on its left.
            const double inizio = dopo_conferme > 0 ? dopo_conferme + 1 : 2;
            const Adattato a = adatta(m_o.messaggio, u"Helvetica-Oblique", 4.5, destra - inizio);
            if (!a.testo.isEmpty())
                m_c.testo(punto(destra - a.larghezza, m_lh - 1.5), a.testo, font_pdf(u"Helvetica-Oblique", a.corpo),
                          colore("#718096"));
        }
        if (m_o.bordo)
            m_c.rettangolo(QRectF(o, QSizeF(m_lw * mm, m_lh * mm)), Qt::transparent,
                           {colore("#A0AEC0", 0.6), 0.4, 3.0});
    }

private:
    QPointF punto(double x_mm, double y_mm) const { return m_orig + QPointF(x_mm * mm, y_mm * mm); }
    // Draws `t` from x to no further than `fine` (millimetres), made to fit; returns where it
    // ends, x itself when nothing fits.
    double testo(double x_mm, double fine_mm, double y_mm, const QString& t, QStringView font, double corpo,
                 const QColor& c)
    {
        const Adattato a = adatta(t, font, corpo, fine_mm - x_mm);
        if (a.testo.isEmpty())
            return x_mm;
        m_c.testo(punto(x_mm, y_mm), a.testo, font_pdf(font, a.corpo), c);
        return x_mm + a.larghezza;
    }

    void riga(const Qso& q, double base)
    {
        const QString ora = q.get(u"time_on");
        testo(2, kColonnaBanda, base,
              filtro_qso::data_visualizzata(q.get(u"qso_date")) + QStringLiteral("  ") + qsl::ora_breve(ora)
                  + QStringLiteral("UTC"),
              u"Helvetica-Bold", 5.5, colore("#2D3748"));
        QString banda = q.get(u"band").toUpper();
        if (!q.get(u"sat_name").trimmed().isEmpty())
            banda += QStringLiteral(" (") + q.get(u"sat_name") + u')';
        QString modo = q.get(u"mode").toUpper();
        const QString sotto = qsl::codice(q, u"submode");
        if (!sotto.isEmpty() && sotto != modo)
            modo += u'/' + q.get(u"submode").toUpper();
        const QString rs = q.contains(u"rst_sent") ? q.get(u"rst_sent") : QStringLiteral("599");
        const QString rr = q.contains(u"rst_rcvd") ? q.get(u"rst_rcvd") : QStringLiteral("599");
        testo(kColonnaBanda, m_lw - 2, base, banda + QStringLiteral("  ") + modo + QStringLiteral("  RST:") + rs + u'/' + rr,
              u"Helvetica", 5.5, colore("#2D3748"));
    }

    // "LoTW✓" or "LoTW-": the standard faces have no check mark, so it comes from a face
    // that has one, right after the name. Returns where the mark ends, in millimetres.
    double conferma(double x_mm, const QString& nome, bool confermato)
    {
        const QColor c = colore(confermato ? "#48BB78" : "#A0AEC0");
        const QFont f = font_pdf(u"Helvetica", 5);
        const QPointF p = punto(x_mm, m_lh - 1.5);
        if (!confermato) {
            m_c.testo(p, nome + u'-', f, c);
            return x_mm + metriche_pdf(f).horizontalAdvance(nome + u'-') / mm;
        }
        m_c.testo(p, nome, f, c);
        const QFont spunta = font_pdf(u"DejaVu Sans", 5);
        const double dopo = metriche_pdf(f).horizontalAdvance(nome);
        m_c.testo(p + QPointF(dopo, 0), QStringLiteral("✓"), spunta, c);
        return x_mm + (dopo + metriche_pdf(spunta).horizontalAdvance(QStringLiteral("✓"))) / mm;
    }

    ElegantNumberedCanvas& m_c;
    const OpzioniEtichette& m_o;
    QColor m_primario;
    double m_lw, m_lh;
    QPointF m_orig;
};

} // namespace

QSizeF carta_etichette(const FormatoEtichetta& f)
{
    return carta_mm(f) * mm;
}

QString nome_carta(const FormatoEtichetta& f)
{
    return f.psize_key == u"LETTER" ? QStringLiteral("Letter") : QStringLiteral("A4");
}

int qso_per_etichetta(const FormatoEtichetta& f)
{
    static const double h = altezza_riga();
    const double n = std::floor((f.LH_MM - kAreaRighe) / h);
    return n >= 3 ? 3 : n >= 2 ? 2 : 1;
}

int scrivi_etichette(const QString& percorso, const FormatoEtichetta& f, const QList<QsoList>& gruppi, int offset,
                     const OpzioniEtichette& o, Avanzamento* avanzamento)
{
    if (const auto difetto = difetto_formato(f))
        throw std::runtime_error(QStringLiteral("Formato etichette non valido: %1").arg(*difetto).toStdString());
    const auto primario = qsl::colore_esadecimale(o.primario);
    if (!primario)
        throw std::runtime_error(QStringLiteral("Colore non valido: %1").arg(o.primario).toStdString());
    const int per_etichetta = qso_per_etichetta(f);
    QList<QsoList> etichette;
    for (const QsoList& g : gruppi)
        for (qsizetype i = 0; i < g.size(); i += per_etichetta)
            etichette.append(g.mid(i, per_etichetta));

    ElegantNumberedCanvas c(percorso, carta_etichette(f));
    c.decorazioni = false;
    Etichetta e(c, o, *primario, f.LW_MM, f.LH_MM);
    const qint64 per_foglio = qint64(f.COLS) * f.ROWS;
    const qint64 primo = std::clamp<qint64>(offset, 0, per_foglio - 1);
    if (avanzamento) {
        const qint64 fogli = std::max<qint64>(1, (primo + etichette.size() + per_foglio - 1) / per_foglio);
        avanzamento->totale.store(static_cast<int>(fogli), std::memory_order_release);
    }
    for (qsizetype k = 0; k < etichette.size(); ++k) {
        if (avanzamento && avanzamento->annulla.load(std::memory_order_relaxed))
            throw GenerazioneAnnullata();
        const qint64 p = k + primo;
        if (p > 0 && p % per_foglio == 0) {
            c.showPage();
            if (avanzamento)
                avanzamento->pagine.fetch_add(1, std::memory_order_release);
        }
        const qint64 col = p % f.COLS;
        const qint64 riga = (p / f.COLS) % f.ROWS;
        e.disegna(QPointF((f.ML_MM + col * (f.LW_MM + f.GH_MM)) * mm,
                          (f.MT_MM + f.GV_MM + riga * (f.LH_MM + f.GV_MM)) * mm),
                  etichette[k]);
    }
    if (avanzamento)
        avanzamento->pagine.fetch_add(1, std::memory_order_release);
    c.save(avanzamento);
    return static_cast<int>(etichette.size());
}

} // namespace ludrano::pdf
