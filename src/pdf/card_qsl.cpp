#include "pdf/card_qsl.h"

#include "core/etichette_qsl.h"
#include "pdf/canvas.h"
#include "pdf/etichette_qsl.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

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

// One card with its top-left corner at `o` (points, y downwards).
void disegna_card(ElegantNumberedCanvas& c, const CardPdf& card, const QImage& sfondo, const Qso& qso, QPointF o)
{
    const QRectF r(o, QSizeF(card::CARD_W * mm, card::CARD_H * mm));
    if (!sfondo.isNull())
        c.immagine(r, sfondo);
    else
        c.rettangolo(r, Qt::white);
    c.rettangolo(r, Qt::transparent, {QColor::fromRgbF(0.17f, 0.37f, 0.69f), 0.5});
    for (const card::Elemento& e : card.elementi) {
        const QString campo = card::campo(e);
        const QString t = campo == QStringView(card::STATICO) ? card::testo(e, "testo_statico")
                                                              : card::valore_campo(campo, qso, card.stazione);
        if (t.isEmpty())
            continue;
        const QFont f = font_pdf(nome_font(card::flag(e, "bold"), card::flag(e, "italic")),
                                 std::clamp(card::numero(e, "font_size", 10), double(card::CORPO_MIN),
                                            double(card::CORPO_MAX)));
        const QColor colore = qsl::colore_esadecimale(card::testo(e, "color", QStringLiteral("#000000")))
                                  .value_or(QColor(Qt::black));
        double x = o.x() + card::numero(e, "x_mm", 0) * mm;
        const double w = metriche_pdf(f).horizontalAdvance(t);
        const QString align = card::testo(e, "align");
        if (align == u"center")
            x -= w / 2;
        else if (align == u"right")
            x -= w;
        c.testo(QPointF(x, o.y() + card::numero(e, "y_mm", 0) * mm), t, f, colore);
    }
}

} // namespace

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

void scrivi_card(const QString& percorso, const CardPdf& card, const QsoList& qsos)
{
    const QSizeF cartolina(card::CARD_W * mm, card::CARD_H * mm);
    const QSizeF a4_orizzontale(297 * mm, 210 * mm);
    ElegantNumberedCanvas c(percorso, card.quattro_per_foglio ? a4_orizzontale : cartolina);
    c.decorazioni = false;
    const QImage sfondo = sfondo_card(card.bg_image_path);
    if (!card.quattro_per_foglio) {
        for (qsizetype i = 0; i < qsos.size(); ++i) {
            if (i > 0)
                c.showPage();
            disegna_card(c, card, sfondo, *qsos[i], QPointF(0, 0));
        }
        c.save();
        return;
    }
    const double lato = (297 - 2 * card::CARD_W) / 2; // 8.5 mm
    const double alto = (210 - 2 * card::CARD_H) / 2; // 15 mm
    // Top-left corners of the slots, filled in this order: top left, top right, bottom left, bottom right.
    const QPointF slot[4] = {{lato * mm, alto * mm},
                             {(lato + card::CARD_W) * mm, alto * mm},
                             {lato * mm, (alto + card::CARD_H) * mm},
                             {(lato + card::CARD_W) * mm, (alto + card::CARD_H) * mm}};
    const Tratto taglio{QColor::fromRgbF(0.7f, 0.7f, 0.7f), 0.5, 4.0};
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        disegna_card(c, card, sfondo, *qsos[i], slot[i % 4]);
        if (i % 4 == 3 || i == qsos.size() - 1) {
            const double x = (lato + card::CARD_W) * mm;
            const double y = (alto + card::CARD_H) * mm;
            c.linea({x, 0}, {x, a4_orizzontale.height()}, taglio);
            c.linea({0, y}, {a4_orizzontale.width(), y}, taglio);
            if (i < qsos.size() - 1)
                c.showPage();
        }
    }
    c.save();
}

} // namespace ludrano::pdf
