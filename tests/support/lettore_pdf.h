#pragma once
// Reading our PDFs back with poppler's command-line tools, as any viewer would.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include "pdf/canvas.h"

#include <vector>

namespace ludrano::test {

// Whether pdftotext, pdfinfo and pdftoppm are installed.
bool poppler_presente();
// The text of one page (1 for the first); a tool failure or a complaint of poppler about
// the file fails the test.
QString testo_pdf(const QString& pdf, int pagina);
// The words of one page with their boxes in points from the page's top-left corner, as
// `pdftotext -bbox` reads them.
struct Parola {
    QString testo;
    QRectF box;
};
QList<Parola> parole_pdf(const QString& pdf, int pagina);
// The size in points of every text shown on one page, in content order, as the page's
// content stream sets it (font size times the scale of the text and page matrices),
// rounded to hundredths: sizes read from the file itself, since poppler's tools give none.
QList<double> corpi_pdf(const QString& pdf, int pagina);
// One entry of pdfinfo ("Pages", "Page size", ...), trimmed.
QString info_pdf(const QString& pdf, const char* voce);
// One page rendered as a PNG at `dpi` into the file `png`, and read back.
QImage immagine_pdf(const QString& pdf, int pagina, const QString& png, int dpi = 20);

// The texts a recorded page draws, in drawing order.
std::vector<pdf::OpTesto> testi(const pdf::Pagina& p);

} // namespace ludrano::test
