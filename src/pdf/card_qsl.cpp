#include "pdf/card_qsl.h"

#include "core/etichette_qsl.h"
#include "pdf/canvas.h"
#include "pdf/etichette_qsl.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace ludrano::pdf {

namespace {

const QSize kMassimo300dpi(1654, 1063); // 140 x 90 mm at 300 dpi

QString nome_font(bool grassetto, bool corsivo)
{
    if (grassetto && corsivo)
        return QStringLiteral("Helvetica-BoldOblique");
    if (grassetto)
        return QStringLiteral("Helvetica-Bold");
    return corsivo ? QStringLiteral("Helvetica-Oblique") : QStringLiteral("Helvetica");
}

// The text an element prints for one contact.
QString testo_elemento(const card::Elemento& e, const Qso& qso, const QString& stazione)
{
    const QString campo = card::campo(e);
    return campo == QStringView(card::STATICO) ? card::testo(e, "testo_statico")
                                               : card::valore_campo(campo, qso, stazione);
}

// One card with its top-left corner at `o` (points, y downwards); counts in `adattati` the
// elements that had to be moved or reduced to stay on it.
void disegna_card(ElegantNumberedCanvas& c, const CardPdf& card, const QImage& sfondo, const Qso& qso, QPointF o,
                  std::vector<int>& adattati)
{
    const QRectF r(o, QSizeF(card::CARD_W * mm, card::CARD_H * mm));
    if (!sfondo.isNull())
        c.immagine(r, sfondo);
    else
        c.rettangolo(r, Qt::white);
    c.rettangolo(r, Qt::transparent, {QColor::fromRgbF(0.17f, 0.37f, 0.69f), 0.5});
    for (std::size_t i = 0; i < card.elementi.size(); ++i) {
        const card::Elemento& e = card.elementi[i];
        const QString t = testo_elemento(e, qso, card.stazione);
        if (t.isEmpty())
            continue;
        const TestoCard p = posa_testo_card(e, t);
        if (!p.come_posto)
            ++adattati[i];
        const QColor colore = qsl::colore_esadecimale(card::testo(e, "color", QStringLiteral("#000000")))
                                  .value_or(QColor(Qt::black));
        const QFont font = font_pdf(nome_font(card::flag(e, "bold"), card::flag(e, "italic")), p.corpo);
        for (const RigaCard& r : p.righe)
            c.testo(o + r.base, r.testo, font, colore); // an empty line writes nothing

    }
}

} // namespace

QString faccia_card(const card::Elemento& e)
{
    return nome_font(card::flag(e, "bold"), card::flag(e, "italic"));
}

QStringList righe_card(const QString& testo)
{
    static const QRegularExpression a_capo(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    return testo.split(a_capo);
}

TestoCard posa_testo_card(const card::Elemento& e, const QString& testo)
{
    const QString faccia = nome_font(card::flag(e, "bold"), card::flag(e, "italic"));
    const double proprio = std::clamp(card::numero(e, "font_size", 10), double(card::CORPO_MIN), double(card::CORPO_MAX));
    const QString align = card::testo(e, "align");
    const double larghezza = card::CARD_W * mm, altezza = card::CARD_H * mm, margine = kMargineCard * mm;
    const double x_mm = card::numero(e, "x_mm", 0);
    const double y_mm = card::numero(e, "y_mm", 0);
    // A non-finite place reads as the card's corner, where it is then kept.
    const double x = std::isfinite(x_mm) ? x_mm * mm : 0;
    const double y = std::isfinite(y_mm) ? y_mm * mm : 0;
    // Each line's left end for its width, from the anchor and the alignment.
    const auto sinistra = [&](double w) { return align == u"center" ? x - w / 2 : align == u"right" ? x - w : x; };

    QStringList righe = righe_card(testo);
    double corpo = proprio;
    const auto larghezze = [&](const QStringList& l, double c) {
        const MetrichePdf m = metriche_pdf(font_pdf(faccia, c));
        std::vector<double> w;
        for (const QString& r : l)
            w.push_back(m.horizontalAdvance(r));
        return w;
    };
    std::vector<double> w = larghezze(righe, corpo);
    const auto estremi = [&] {
        double da = std::numeric_limits<double>::infinity(), a = -da;
        for (double v : w) {
            da = std::min(da, sinistra(v));
            a = std::max(a, sinistra(v) + v);
        }
        return std::pair{da, a};
    };
    const auto alto_basso = [&](double prima_base) {
        const MetrichePdf m = metriche_pdf(font_pdf(faccia, corpo));
        return std::pair{prima_base - m.ascent(), prima_base + (righe.size() - 1) * m.height() + m.descent()};
    };
    // A hundredth of a point covers the rounding of the millimetres.
    constexpr double tolleranza = 0.01;
    auto [da, a] = estremi();
    auto [alto, basso] = alto_basso(y);
    const bool sulla_card = da >= -tolleranza && a <= larghezza + tolleranza && alto >= -tolleranza &&
                            basso <= altezza + tolleranza;
    // A text on the card but within the margin of an edge would print on a sheet's cut line:
    // it moves in too, by no more than the margin, and keeps its size where it fits.
    const bool nel_margine = da >= margine - tolleranza && a <= larghezza - margine + tolleranza &&
                             alto >= margine - tolleranza && basso <= altezza - margine + tolleranza;
    double dx = 0, prima_base = y;
    bool ristretto = false; // set smaller or cut short to fit
    if (!nel_margine) {
        // Moved in: within the card less its margin, smaller when the lines are wider than that.
        const double spazio = larghezza - 2 * margine;
        if (a - da > spazio) {
            ristretto = true;
            const auto piu_larga = std::max_element(w.begin(), w.end()) - w.begin();
            corpo = adatta_testo(righe[piu_larga], faccia, corpo, spazio, card::CORPO_MIN).corpo;
            for (QString& r : righe)
                r = adatta_testo(r, faccia, corpo, spazio, corpo).testo;
            w = larghezze(righe, corpo);
            std::tie(da, a) = estremi();
        }
        // The margin holds on every side, not only the one it ran past: a text dragged to a
        // corner runs past one edge and sits on the other, which on a sheet is the cut.
        dx = std::max(margine - da, std::min(0.0, larghezza - margine - a));
        std::tie(alto, basso) = alto_basso(y);
        if (basso > altezza - margine)
            prima_base -= basso - (altezza - margine);
        if (alto_basso(prima_base).first < margine)
            prima_base += margine - alto_basso(prima_base).first;
    }
    TestoCard p;
    p.corpo = corpo;
    const double passo = metriche_pdf(font_pdf(faccia, corpo)).height();
    for (qsizetype i = 0; i < righe.size(); ++i)
        p.righe.push_back({righe[i], QPointF(sinistra(w[i]) + dx, prima_base + i * passo)});
    p.testo = p.righe.front().testo;
    p.base = p.righe.front().base;
    p.come_posto = sulla_card && !ristretto;
    return p;
}

QImage sfondo_card(const std::optional<QString>& path)
{
    if (!path || path->isEmpty() || !QFileInfo::exists(*path))
        return {};
    QImageReader lettore(*path);
    const QSize dim = lettore.size();
    // A huge picture is read already reduced, never whole.
    if (dim.isValid() && (dim.width() > kMassimo300dpi.width() || dim.height() > kMassimo300dpi.height()))
        lettore.setScaledSize(dim.scaled(kMassimo300dpi, Qt::KeepAspectRatio));
    return lettore.read();
}

std::vector<int> scrivi_card(const QString& percorso, const CardPdf& card, const QsoList& qsos,
                             Avanzamento* avanzamento)
{
    std::vector<int> adattati(card.elementi.size(), 0);
    const QSizeF cartolina(card::CARD_W * mm, card::CARD_H * mm);
    const QSizeF a4_orizzontale(297 * mm, 210 * mm);
    const qsizetype per_pagina = card.quattro_per_foglio ? 4 : 1;
    if (avanzamento)
        avanzamento->totale.store(static_cast<int>(std::max<qsizetype>(1, (qsos.size() + per_pagina - 1) / per_pagina)),
                                  std::memory_order_release);
    ElegantNumberedCanvas c(percorso, card.quattro_per_foglio ? a4_orizzontale : cartolina);
    c.decorazioni = false;
    // A cancel is looked at card by card; a page counts as laid out once the next one begins.
    const auto guarda = [avanzamento] {
        if (avanzamento && avanzamento->annulla.load(std::memory_order_relaxed))
            throw GenerazioneAnnullata();
    };
    const auto pagina_nuova = [&c, avanzamento] {
        c.showPage();
        if (avanzamento)
            avanzamento->pagine.fetch_add(1, std::memory_order_release);
    };
    const QImage sfondo = sfondo_card(card.bg_image_path);
    if (!card.quattro_per_foglio) {
        for (qsizetype i = 0; i < qsos.size(); ++i) {
            guarda();
            if (i > 0)
                pagina_nuova();
            disegna_card(c, card, sfondo, *qsos[i], QPointF(0, 0), adattati);
        }
    } else {
        const double lato = (297 - 2 * card::CARD_W) / 2; // 8.5 mm
        const double alto = (210 - 2 * card::CARD_H) / 2; // 15 mm
        // Top-left corners of the slots, filled in this order: top left, top right, bottom left, bottom right.
        const QPointF slot[4] = {{lato * mm, alto * mm},
                                 {(lato + card::CARD_W) * mm, alto * mm},
                                 {lato * mm, (alto + card::CARD_H) * mm},
                                 {(lato + card::CARD_W) * mm, (alto + card::CARD_H) * mm}};
        const Tratto taglio{QColor::fromRgbF(0.7f, 0.7f, 0.7f), 0.5, 4.0};
        for (qsizetype i = 0; i < qsos.size(); ++i) {
            guarda();
            disegna_card(c, card, sfondo, *qsos[i], slot[i % 4], adattati);
            if (i % 4 == 3 || i == qsos.size() - 1) {
                const double x = (lato + card::CARD_W) * mm;
                const double y = (alto + card::CARD_H) * mm;
                c.linea({x, 0}, {x, a4_orizzontale.height()}, taglio);
                c.linea({0, y}, {a4_orizzontale.width(), y}, taglio);
                if (i < qsos.size() - 1)
                    pagina_nuova();
            }
        }
    }
    if (avanzamento)
        avanzamento->pagine.fetch_add(1, std::memory_order_release);
    c.save(avanzamento);
    return adattati;
}

} // namespace ludrano::pdf
