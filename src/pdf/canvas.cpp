/*
 * Lays out a PDF in two stages: drawing calls turn into small recorded operations on the current
 * page, and save() later replays them through a QPainter onto a QPdfWriter. Fonts are held once in
 * a shared table and operations refer to them by index, so that table may only grow while pages
 * are pending. showPage() moves the current page to the kept ones; save() brings them back one at
 * a time, adds the watermark or the footer through the same recording calls, and emits them. Text
 * is measured at the same enlarged size it is drawn at, so fitted widths agree with the output.
 * The globe helpers work in (lat, lon) degrees, drop what lies behind the globe and project the
 * rest to page points.
 */
#include "pdf/canvas.h"

#include "config.h"
#include "core/file_atomico.h"

#include <QFontDatabase>
#include <QIODevice>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ludrano::pdf {

namespace {

// Loads a face's files and returns the family they give; when none loads, the standard
// name, which the system's font matching then maps (fontconfig aliases, Windows
// substitutes).
QString carica_famiglia(const QString& cartella, const QStringList& file, const QString& riserva)
{
    QString famiglia;
    for (const QString& f : file) {
        // Every file is registered even once the family is known, because the bold and italic
        // faces live in files of their own. The family comes from the first file that loads, so a
        // missing regular face does not by itself lead to the fallback name.
        const int id = QFontDatabase::addApplicationFont(cartella + f);
        if (id >= 0 && famiglia.isEmpty())
            famiglia = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return famiglia.isEmpty() ? riserva : famiglia;
}

struct Famiglie {
    QString helvetica;
    QString arial;
    // A monochrome face with emoji and symbols, for the characters the others lack: the
    // colour emoji face the system falls back to is a bitmap face a PDF cannot embed.
    QString simboli;
};

const Famiglie& famiglie()
{
    // Built on the first call and kept for the life of the process, so the font files are
    // registered once. The initialiser follows the field order of Famiglie: swapping two entries
    // would swap families without a compile error.
    static const Famiglie f{
        carica_famiglia(QStringLiteral("/usr/share/fonts/opentype/urw-base35/"),
                        {QStringLiteral("NimbusSans-Regular.otf"), QStringLiteral("NimbusSans-Bold.otf"),
                         QStringLiteral("NimbusSans-Italic.otf"), QStringLiteral("NimbusSans-BoldItalic.otf")},
                        QStringLiteral("Helvetica")),
        carica_famiglia(QStringLiteral("/usr/share/fonts/truetype/liberation2/"),
                        {QStringLiteral("LiberationSans-Regular.ttf"), QStringLiteral("LiberationSans-Bold.ttf"),
                         QStringLiteral("LiberationSans-Italic.ttf"),
                         QStringLiteral("LiberationSans-BoldItalic.ttf")},
                        QStringLiteral("Arial")),
        carica_famiglia(QStringLiteral("/usr/share/fonts/truetype/ancient-scripts/"),
                        {QStringLiteral("Symbola_hint.ttf")}, QStringLiteral("Symbola")),
    };
    return f;
}

// How much larger than its size a face is drawn and measured: 1 for whole points, else
// 10, which keeps sizes such as 4.5 or 5.5 exact where the toolkit would round them to
// whole pixels of the 72 dpi page.
int scala_corpo(const QFont& f)
{
    const double c = f.pointSizeF();
    return c == std::round(c) ? 1 : 10;
}

QFont ingrandito(const QFont& f, int scala)
{
    QFont out = f;
    out.setPointSizeF(f.pointSizeF() * scala);
    return out;
}

// Any device whose logical resolution is 72 dpi measures in points.
const QImage& dispositivo_punti()
{
    // 2835 dots per metre is 2835 x 0.0254 = 72.009, which Qt rounds to 72 dpi. One pixel of this
    // image is then one point, whatever the screen's own resolution.
    static const QImage punti = [] {
        QImage img(1, 1, QImage::Format_Mono);
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return punti;
}

QRgba64 rgba(const QColor& c)
{
    // An invalid QColor would otherwise read as opaque black; alpha 0 is the mark the replay takes
    // for "draw nothing".
    return c.isValid() ? c.rgba64() : QRgba64::fromRgba64(0);
}

// A #RRGGBB colour drawn at an opacity.
QColor con_opacita(const QColor& c, double opacita)
{
    QColor out = c;
    out.setAlphaF(static_cast<float>(opacita));
    return out;
}

const QColor ACCENTO = QColor(0x2B, 0x6C, 0xB0); // fixed, not a setting

// Positive on the visible hemisphere of the globe centred on (0, 0).
double coseno_visibile(double lat, double lon)
{
    // The cosine of the angle between the point and the centre of the view: 1 at (0, 0), 0 on the
    // rim, -1 at the far side. For (60, 60) it is 0.5 x 0.5 = 0.25, so that point is in view.
    return std::cos(qDegreesToRadians(lat)) * std::cos(qDegreesToRadians(lon));
}

// Replays recorded operations, setting pen, brush and font only when they change: each
// change is a graphics-state operator in the page's content stream.
class Riproduttore {
public:
    // Keeps references, so the painter and the font table must outlive it. The cached state
    // assumes nobody else changes the painter's pen, brush or font during the replay.
    Riproduttore(QPainter& p, const std::vector<QFont>& font) : m_p(p), m_font(font) {}

    void operator()(const OpTesto& op)
    {
        // Text takes its colour from the pen. Width 1 and no dash are fixed values, so a run of
        // texts in one colour finds the pen unchanged and sets it once.
        penna(op.colore, 1.0f, 0);
        const int scala = scala_corpo(m_font[op.font]);
        if (scala != 1) {
            // Drawn on the larger face and scaled back around its baseline; restore() puts
            // the previous face back, so the face in force is left as it was.
            m_p.save();
            m_p.translate(op.base);
            m_p.scale(1.0 / scala, 1.0 / scala);
            m_p.setFont(ingrandito(m_font[op.font], scala));
            m_p.drawText(QPointF(0, 0), op.testo);
            m_p.restore();
            return;
        }
        // Comparing indices is enough, since indice_font() gives equal fonts the same index.
        if (op.font != m_font_attivo) {
            m_p.setFont(m_font[op.font]);
            m_font_attivo = op.font;
        }
        m_p.drawText(op.base, op.testo);
    }
    void operator()(const OpRettangolo& op)
    {
        // With no outline, fillRect paints straight from the colour and leaves the painter's pen
        // and brush alone, so the cached state stays true.
        if (op.tratto.alpha() == 0) {
            m_p.fillRect(op.rettangolo, QColor::fromRgba64(op.riempimento));
            return;
        }
        penna(op.tratto, op.spessore, op.tratteggio);
        pennello(op.riempimento);
        m_p.drawRect(op.rettangolo);
    }
    void operator()(const OpLinea& op)
    {
        penna(op.colore, op.spessore, op.tratteggio);
        m_p.drawLine(op.da, op.a);
    }
    void operator()(const OpImmagine& op) { m_p.drawImage(op.rettangolo, op.immagine); }
    void operator()(const OpPercorso& op)
    {
        penna(op.tratto, op.spessore, 0);
        pennello(op.riempimento);
        m_p.drawPath(op.percorso);
    }

private:
    void penna(QRgba64 colore, float spessore, float tratteggio)
    {
        // The validity flag matters for the first call: a transparent pen of width 0 equals the
        // initial cached values, yet the painter still holds its own default black pen.
        if (m_penna_valida && colore == m_colore_penna && spessore == m_spessore && tratteggio == m_tratteggio)
            return;
        if (colore.alpha() == 0) {
            m_p.setPen(Qt::NoPen);
        } else {
            // Flat caps end a line exactly at its coordinates and keep dashes at their stated
            // length; Qt's default square cap would add half a line width at both ends. A dash of
            // 3 points on a 0.5 point line becomes 6 widths on and 6 off, and a width of 0 skips
            // the pattern, as it cannot divide.
            QPen penna(QColor::fromRgba64(colore), spessore, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            // Qt measures dashes in line widths.
            if (tratteggio > 0 && spessore > 0)
                penna.setDashPattern({tratteggio / spessore, tratteggio / spessore});
            m_p.setPen(penna);
        }
        m_penna_valida = true;
        m_colore_penna = colore;
        m_spessore = spessore;
        m_tratteggio = tratteggio;
    }
    void pennello(QRgba64 colore)
    {
        if (m_pennello_valido && colore == m_colore_pennello)
            return;
        if (colore.alpha() == 0)
            m_p.setBrush(Qt::NoBrush);
        else
            m_p.setBrush(QColor::fromRgba64(colore));
        m_pennello_valido = true;
        m_colore_pennello = colore;
    }

    QPainter& m_p;
    const std::vector<QFont>& m_font;
    // No font has index -1, so the first whole-point text sets its font.
    int m_font_attivo = -1;
    bool m_penna_valida = false;
    QRgba64 m_colore_penna = QRgba64::fromRgba64(0);
    float m_spessore = 0;
    float m_tratteggio = 0;
    bool m_pennello_valido = false;
    QRgba64 m_colore_pennello = QRgba64::fromRgba64(0);
};

QString errore_scrittura(const QString& percorso, const QString& motivo)
{
    return T("scrittura_file_err", {{"f", percorso}, {"err", motivo}});
}

} // namespace

QFont font_pdf(QStringView nome, double corpo)
{
    QStringView base = nome;
    bool grassetto = false;
    bool corsivo = false;
    const qsizetype trattino = nome.indexOf(u'-');
    // A hyphen in first place leaves no family before it, so such a name is kept whole.
    // "Helvetica-BoldOblique" gives the variant "BoldOblique": "Bold" is taken off, "Oblique"
    // remains, and the base is "Helvetica" with both flags set. "Arial-Black" matches no variant
    // and stays a family name.
    if (trattino > 0) {
        const QStringView variante = nome.mid(trattino + 1);
        grassetto = variante.startsWith(u"Bold");
        const QStringView resto = grassetto ? variante.mid(4) : variante;
        corsivo = resto == u"Oblique" || resto == u"Italic";
        if (corsivo || (grassetto && resto.isEmpty()))
            base = nome.left(trattino);
        else
            grassetto = false; // not a variant we know: the whole name is a family
    }
    QFont f;
    if (base == u"Helvetica")
        f.setFamily(famiglie().helvetica);
    else if (base == u"Arial")
        f.setFamily(famiglie().arial);
    else
        f.setFamily(base.toString());
    // Qt tries the families in order, character by character, so the symbol face serves just the
    // characters the first one lacks.
    f.setFamilies({f.family(), famiglie().simboli});
    f.setStyleHint(QFont::SansSerif);
    // Qt refuses a point size of 0 or less, so such a size becomes 1 point.
    f.setPointSizeF(corpo > 0 ? corpo : 1.0);
    f.setBold(grassetto);
    f.setItalic(corsivo);
    // Standard font widths: no kerning pairs, unhinted advances on every device.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The face is enlarged by the factor the replay uses for its text, and the accessors divide it out
// again. A 4.5 point font is measured at 45 points and its advances divided by 10.
MetrichePdf::MetrichePdf(const QFont& font)
    : m_metriche(ingrandito(font, scala_corpo(font)), &dispositivo_punti()), m_scala(scala_corpo(font))
{
}

MetrichePdf metriche_pdf(const QFont& font)
{
    return MetrichePdf(font);
}

Adattato adatta_testo(const QString& t, QStringView faccia, double corpo, double spazio, double corpo_minimo)
{
    // Sizes are handled as whole tenths of a point, so stepping down is exact and the size
    // returned is the one measured. A given size is rounded to tenths first: 8.26 is tried as 8.3.
    const auto larghezza = [faccia](const QString& s, int decimi) {
        return metriche_pdf(font_pdf(faccia, decimi / 10.0)).horizontalAdvance(s);
    };
    int decimi = static_cast<int>(std::lround(corpo * 10));
    const double w = larghezza(t, decimi);
    if (w <= spazio)
        return {t, decimi / 10.0, w};
    // Width grows with the size: start from the size the ratio gives and step down to one that fits.
    const int minimo = std::min(decimi, static_cast<int>(std::lround(corpo_minimo * 10)));
    // For a text 150 points wide at 12 points and a room of 100, the start is 120 x 100 / 150 = 80
    // tenths, or 8 points. Advances need not scale exactly with the size, hence the loop that
    // measures and steps down.
    decimi = std::clamp(static_cast<int>(std::floor(decimi * spazio / w)), minimo, decimi);
    while (decimi > minimo && larghezza(t, decimi) > spazio)
        --decimi;
    // The loop also stops at the minimum without a fit, so the width is measured again before the
    // text is accepted whole.
    if (const double v = larghezza(t, decimi); v <= spazio)
        return {t, decimi / 10.0, v};
    // The longest start that fits with the ellipsis, found by halving.
    const QString puntini = QStringLiteral("…");
    const auto taglio = [&](qsizetype n) {
        // Never between the two halves of a character outside the basic plane.
        if (n > 0 && n < t.size() && t[n].isLowSurrogate())
            --n;
        QString s = t.left(n);
        // Blanks before the cut go, so the ellipsis touches the last word: "Ciao mondo" cut after
        // 5 characters gives "Ciao…".
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s + puntini;
    };
    // si is the longest start known to fit, no the shortest taken not to. With 8 characters of
    // which 5 fit, the middles are 4 (fits), 6 (too wide) and 5 (fits), ending with si = 5 and no
    // = 6.
    qsizetype si = 0, no = t.size();
    while (no - si > 1) {
        const qsizetype m = (si + no) / 2;
        (larghezza(taglio(m), decimi) <= spazio ? si : no) = m;
    }
    const QString corto = taglio(si);
    const double v = larghezza(corto, decimi);
    // Length 0 was assumed to fit and not measured, so a room narrower than the ellipsis itself is
    // found here and gives an empty text.
    if (v > spazio)
        return {QString(), decimi / 10.0, 0};
    return {corto, decimi / 10.0, v};
}

GenerazioneAnnullata::GenerazioneAnnullata() : std::runtime_error("Generazione annullata") {}

ElegantNumberedCanvas::ElegantNumberedCanvas(const QString& percorso, QSizeF dimensione_pagina)
    : m_percorso(percorso), m_dimensione(dimensione_pagina)
{
}

// Tries the last font used first, since neighbouring texts often share one, then searches the
// table. Fonts are appended and not removed or reordered, which keeps the indices in recorded
// operations valid until replay.
quint16 ElegantNumberedCanvas::indice_font(const QFont& font)
{
    if (!m_font.empty() && m_font[m_ultimo_font] == font)
        return m_ultimo_font;
    const auto it = std::find(m_font.begin(), m_font.end(), font);
    if (it != m_font.end()) {
        m_ultimo_font = static_cast<quint16>(it - m_font.begin());
    } else {
        // Indices run from 0 to 65535, so the table takes 65536 fonts; one more would wrap round
        // to index 0 and draw in the wrong face.
        if (m_font.size() > std::numeric_limits<quint16>::max())
            throw std::runtime_error("Troppi caratteri diversi nel documento");
        m_font.push_back(font);
        m_ultimo_font = static_cast<quint16>(m_font.size() - 1);
    }
    return m_ultimo_font;
}

void ElegantNumberedCanvas::testo(QPointF base, const QString& testo, const QFont& font, const QColor& colore)
{
    // Returns before the font lookup, so an empty text does not add a font to the table either.
    if (testo.isEmpty())
        return;
    aggiungi(OpTesto{base, testo, indice_font(font), rgba(colore)});
}

void ElegantNumberedCanvas::rettangolo(const QRectF& r, const QColor& riempimento, const Tratto& tratto)
{
    aggiungi(OpRettangolo{r, rgba(riempimento), rgba(tratto.colore), static_cast<float>(tratto.spessore),
                          static_cast<float>(tratto.tratteggio)});
}

void ElegantNumberedCanvas::linea(QPointF da, QPointF a, const Tratto& tratto)
{
    aggiungi(OpLinea{da, a, rgba(tratto.colore), static_cast<float>(tratto.spessore),
                     static_cast<float>(tratto.tratteggio)});
}

void ElegantNumberedCanvas::immagine(const QRectF& r, const QImage& img)
{
    // QImage shares its pixels between copies, so recording the same picture on many pages does
    // not multiply its memory.
    if (!img.isNull())
        aggiungi(OpImmagine{r, img});
}

void ElegantNumberedCanvas::percorso(const QPainterPath& p, const QColor& riempimento, const Tratto& tratto)
{
    aggiungi(OpPercorso{p, rgba(riempimento), rgba(tratto.colore), static_cast<float>(tratto.spessore)});
}

// The page is moved, not copied, so its operations change owner at no cost per operation. An empty
// page is kept too when this is called directly.
void ElegantNumberedCanvas::showPage()
{
    Pagina nuova;
    nuova.numero = m_corrente.numero + 1;
    m_salvate.push_back(std::move(m_corrente));
    m_corrente = std::move(nuova);
}

void ElegantNumberedCanvas::save(Avanzamento* avanzamento)
{
    const auto annullata = [avanzamento] { return avanzamento && avanzamento->annulla.load(std::memory_order_acquire); };
    // Content still on the current page becomes the last page, while the empty page left by a
    // final showPage() is dropped. With nothing kept at all, one blank page is added, so the
    // document has at least one. The total n is settled here, before any footer is drawn.
    if (!m_corrente.operazioni.empty() || m_salvate.empty())
        showPage();
    const int n = static_cast<int>(m_salvate.size());

    // The atomic writer refuses a write the disk took in part, which the PDF engine would
    // pass over in silence, and renames only a file that ends with the PDF's end marker: a
    // refused write leaves the older file whole and is told here.
    bool nel_disegno = false;
    // nel_disegno tells two kinds of error apart. One thrown while drawing passes on as it is,
    // since the drawing code has already put the path in its message; one from opening, ending or
    // checking the file carries a bare reason and is wrapped with the path below.
    try {
        scrivi_file_atomico(m_percorso, [&](QIODevice& file) {
            nel_disegno = true;
            QPdfWriter writer(&file);
            // At 72 dpi with no margins, one painter unit is one point from the page's corner, so
            // the recorded coordinates go through unconverted.
            writer.setResolution(72);
            writer.setPageSize(QPageSize(m_dimensione, QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p;
            if (!p.begin(&writer))
                throw std::runtime_error(
                    errore_scrittura(m_percorso, T("motivo_pdf_avvio")).toStdString());
            for (int i = 0; i < n; ++i) {
                if (annullata())
                    throw GenerazioneAnnullata();
                // Beginning the painter already opens the first page; asking for a new one at i =
                // 0 would leave a blank sheet in front.
                if (i > 0 && !writer.newPage())
                    throw std::runtime_error(
                        errore_scrittura(m_percorso, T("motivo_pdf_pagina")).toStdString());
                // The kept page becomes current again, takes its decorations over its own
                // content, and is emitted; its operations are freed as it goes.
                m_corrente = std::move(m_salvate[i]);
                // The decorations record into m_corrente, so they must come after the move and
                // before the replay. They may also add fonts to the table, which the replayer sees
                // through its reference.
                if (decorazioni && m_corrente.numero == 1)
                    disegna_filigrana_mappamondo();
                else if (decorazioni)
                    disegna_decorazioni_footer(n);
                // A new replayer for each page starts with its cached state unset, so a page sets
                // its own pen, brush and font instead of relying on the page before.
                Riproduttore r(p, m_font);
                for (const Operazione& op : m_corrente.operazioni)
                    std::visit(r, op);
                m_corrente.operazioni = {};
                if (avanzamento)
                    avanzamento->scritte.fetch_add(1, std::memory_order_release);
            }
            // Cleared before the painter ends: the errors after this point give just a reason, and
            // the handler adds the path.
            nel_disegno = false;
            // The engine's own outcome; a stream it stopped shows in the writer's checks.
            if (!p.end())
                throw std::runtime_error(T("motivo_fine_assente").toStdString());
            // A cancel that came while the file was closed still leaves no file.
            if (annullata())
                throw GenerazioneAnnullata();
        }, QByteArrayView("%%EOF"));
    } catch (const GenerazioneAnnullata&) {
        // Caught ahead of std::runtime_error, its base class; otherwise a cancel after the drawing
        // would be turned into a write error.
        throw;
    } catch (const std::runtime_error& e) {
        if (nel_disegno)
            throw;
        throw std::runtime_error(errore_scrittura(m_percorso, QString::fromUtf8(e.what())).toStdString());
    }
    m_salvate.clear();
    m_corrente = Pagina{n + 1, {}};
}

QString ElegantNumberedCanvas::testo_stazione() const
{
    if (!stazione_call.isEmpty())
        return dettagli_op.isEmpty() ? QStringLiteral("Stazione: ") + stazione_call
                                     : QStringLiteral("Stazione: ") + stazione_call + QStringLiteral(" - ") + dettagli_op;
    return dettagli_op.isEmpty() ? QStringLiteral("Registro Log Radio") : dettagli_op;
}

void ElegantNumberedCanvas::disegna_decorazioni_footer(int page_count)
{
    const double w = m_dimensione.width();
    // On a page 842 points high the rule lies at 807 and the first baseline at 822; a second
    // station line goes to 832. The side margins are 25 points.
    const double y_regola = m_dimensione.height() - 35;
    const double y_testo = m_dimensione.height() - 20;
    const QFont f = font_pdf(u"Helvetica", 9);
    const QColor grigio(0x71, 0x80, 0x96);
    linea({25, y_regola}, {w - 25, y_regola}, {QColor(0xD3, 0xD3, 0xD3), 0.5});
    const QString pagina = QStringLiteral("Pagina %1 di %2").arg(m_corrente.numero).arg(page_count);
    // Right-aligned by its measured width, so the number ends at the margin however many digits it
    // has. On a page 595 wide, a number 50 wide starts at 520 and leaves 520 - 12 - 25 = 483
    // points for the station text.
    const double x_pagina = w - 25 - metriche_pdf(f).horizontalAdvance(pagina);
    // The station text keeps clear of the page number: a long one goes on under it, and what
    // does not fit there either ends in "…".
    const QStringList righe = righe_stazione(x_pagina - kStaccoFooter - 25);
    for (qsizetype i = 0; i < righe.size(); ++i)
        testo({25, y_testo + i * kInterlineaFooter}, righe[i], f, grigio);
    testo({x_pagina, y_testo}, pagina, f, grigio);
}

QStringList ElegantNumberedCanvas::righe_stazione(double larghezza) const
{
    const QString t = testo_stazione();
    const MetrichePdf m = metriche_pdf(font_pdf(u"Helvetica", 9));
    if (m.horizontalAdvance(t) <= larghezza)
        return {t};
    // The longest start that ends at a blank and fits makes the first line.
    qsizetype taglio = -1;
    // A longer start is wider, so the search ends at the first blank whose start no longer fits. A
    // blank at position 0 ends it too, which avoids an empty first line.
    for (qsizetype i = t.indexOf(u' '); i > 0; i = t.indexOf(u' ', i + 1)) {
        if (m.horizontalAdvance(t.left(i)) > larghezza)
            break;
        taglio = i;
    }
    // The minimum size equals the size, so the text is not shrunk and goes straight to the
    // ellipsis if too wide.
    const auto corta = [&](const QString& s) { return adatta_testo(s, u"Helvetica", 9, larghezza, 9).testo; };
    // No blank within the room, as with one very long word: the whole text is cut to a single
    // line.
    if (taglio < 0)
        return {corta(t)};
    // Trimming drops the blank at the break, so the second line starts flush with the first.
    return {t.left(taglio), corta(t.mid(taglio).trimmed())};
}

void ElegantNumberedCanvas::_disegna_polilinea(const QList<QPointF>& punti, const Tratto& tratto)
{
    // A path of zero length (the pole's parallel) would stroke nothing; the PDF engine
    // would still write an empty, malformed path for it.
    const auto altrove = [&](const QPointF& q) { return q != punti.front(); };
    // The size is tested first, so front() is not read on an empty list.
    if (punti.size() < 2 || std::none_of(punti.begin() + 1, punti.end(), altrove))
        return;
    QPainterPath p(punti.front());
    for (qsizetype i = 1; i < punti.size(); ++i)
        p.lineTo(punti[i]);
    // The invalid colour means no fill; a filled open path would be closed with a straight edge
    // and painted inside.
    percorso(p, QColor(), tratto);
}

void ElegantNumberedCanvas::cerchio(QPointF centro, double raggio, const QColor& riempimento, const Tratto& tratto)
{
    QPainterPath p;
    p.addEllipse(centro, raggio, raggio);
    percorso(p, riempimento, tratto);
}

// Angle 0 points right and 90 up. da and a are distances from the centre and may come in either
// order: the ticks run inward, the crosshair marks outward.
void ElegantNumberedCanvas::segmento_radiale(QPointF centro, double angolo, double da, double a, const Tratto& tratto)
{
    const double r = qDegreesToRadians(angolo);
    const QPointF dir(std::cos(r), -std::sin(r)); // counter-clockwise with y downwards
    linea(centro + dir * da, centro + dir * a, tratto);
}

// Later shapes cover earlier ones, so the order counts: rings and marks, the tinted disc, the
// graticule, the continents, the arcs, the stations, and last the rim, stroked over whatever
// reaches the edge. The colours are translucent, so the page's content shows through.
void ElegantNumberedCanvas::disegna_filigrana_mappamondo()
{
    const QPointF c(m_dimensione.width() / 2, m_dimensione.height() / 2);
    const double R = RAGGIO_GLOBO;
    QColor primario = QColor::fromString(colore_primario);
    if (!primario.isValid())
        primario = QColor(0x1A, 0x36, 0x5D);

    // Rings, ticks every 10 degrees (long every 30), crosshair marks.
    cerchio(c, R + 18, QColor(), {con_opacita(ACCENTO, 0.10), 0.7});
    cerchio(c, R + 38, QColor(), {con_opacita(ACCENTO, 0.07), 0.7});
    cerchio(c, R + 58, QColor(), {con_opacita(ACCENTO, 0.05), 0.7});
    for (int a = 0; a <= 350; a += 10) {
        const bool lungo = a % 30 == 0;
        segmento_radiale(c, a, R + 18, R + 18 - (lungo ? 8 : 4),
                         {con_opacita(ACCENTO, 0.18), lungo ? 1.0 : 0.5});
    }
    for (int a = 0; a < 360; a += 90)
        segmento_radiale(c, a, R + 6, 210, {con_opacita(ACCENTO, 0.25), 1.0});

    cerchio(c, R, con_opacita(QColor(0xC8, 0xE6, 0xFA), 0.25), {con_opacita(primario, 0.22), 1.2});

    // Graticule: 13 meridians sampled every 3 degrees of latitude, then the parallels.
    const Tratto reticolo{con_opacita(primario, 0.13), 0.5};
    // Along a meridian the visibility depends on the sign of cos(lon), so those beyond 90 degrees
    // either way yield no run and cost just the sampling.
    for (int lon = -180; lon <= 180; lon += 30) {
        QList<QPointF> campioni;
        for (int lat = -90; lat <= 90; lat += 3)
            campioni.append(QPointF(lat, lon));
        for (const QPolygonF& run : tratti_visibili(campioni, c, R))
            _disegna_polilinea(run, reticolo);
    }
    // Seen from latitude 0 a parallel projects to a horizontal line, since y depends on the
    // latitude alone; the samples decide where it meets the rim.
    const auto parallelo = [&](int lat, int passo, const Tratto& tratto) {
        QList<QPointF> campioni;
        for (int lon = -180; lon <= 180; lon += passo)
            campioni.append(QPointF(lat, lon));
        for (const QPolygonF& run : tratti_visibili(campioni, c, R))
            _disegna_polilinea(run, tratto);
    };
    // At latitude 90 the samples fall on one point, which _disegna_polilinea() drops.
    for (int lat : {-60, -30, 0, 30, 60, 90})
        parallelo(lat, 3, reticolo);
    // Already stroked with the other parallels, it takes this stronger line on top.
    parallelo(0, 2, {con_opacita(primario, 0.26), 0.9}); // the equator

    for (const Continente& cont : continenti()) {
        const QPolygonF poligono = contorno(cont, c, R);
        // Fewer than three vertices enclose no area. "OC" lies wholly beyond longitude 113, loses
        // every vertex and is skipped.
        if (poligono.size() < 3)
            continue;
        QPainterPath p;
        p.addPolygon(poligono);
        // The tables repeat the first vertex at the end, but when that vertex is hidden both
        // copies are dropped, and the outline has to be closed here.
        p.closeSubpath();
        percorso(p, con_opacita(primario, 0.18));
    }

    const QList<QPointF> visibili = stazioni_visibili(c, R);
    for (const Arco& a : archi(visibili, c)) {
        QPainterPath p(a.p1);
        p.cubicTo(a.controllo, a.controllo, a.p2);
        percorso(p, QColor(), {con_opacita(ACCENTO, 0.3), 0.8});
    }
    for (const QPointF& s : visibili) {
        cerchio(s, 2.4, con_opacita(ACCENTO, 0.55), {});
        cerchio(s, 5, QColor(), {con_opacita(ACCENTO, 0.3), 0.5});
        cerchio(s, 8, QColor(), {con_opacita(ACCENTO, 0.16), 0.5});
    }

    cerchio(c, R, QColor(), {con_opacita(primario, 0.3), 1.8});
}

const QList<ElegantNumberedCanvas::Continente>& ElegantNumberedCanvas::continenti()
{
    // Vertices are (lat, lon) in outline order, with the first repeated last; neighbours are
    // joined by straight edges, so reordering them would make the shape cross itself.
    static const QList<Continente> tabella = {
        {"EU",
         {{35, -10}, {35, 30}, {60, 30}, {70, 25}, {71, 28}, {70, 20}, {65, 15}, {58, 5}, {51, 2}, {43, -9},
          {36, -10}, {35, -10}}},
        {"NA",
         {{15, -85}, {20, -105}, {30, -115}, {49, -125}, {60, -140}, {70, -140}, {72, -95}, {72, -75}, {60, -65},
          {47, -55}, {43, -65}, {25, -80}, {15, -85}}},
        {"SA",
         {{-5, -80}, {10, -75}, {12, -72}, {10, -62}, {5, -52}, {-5, -35}, {-20, -40}, {-35, -58}, {-55, -68},
          {-55, -72}, {-40, -72}, {-20, -70}, {-5, -80}}},
        {"AF",
         {{37, 10}, {37, 37}, {12, 42}, {0, 42}, {-10, 40}, {-35, 27}, {-35, 18}, {-20, 12}, {-5, 8}, {5, 2},
          {5, -5}, {15, -17}, {30, -13}, {37, 10}}},
        {"AS",
         {{70, 30}, {70, 100}, {55, 160}, {35, 140}, {22, 120}, {10, 105}, {1, 104}, {5, 95}, {20, 90}, {22, 70},
          {10, 77}, {25, 57}, {35, 37}, {40, 37}, {42, 45}, {60, 60}, {70, 60}, {70, 30}}},
        {"OC", {{-15, 130}, {-15, 145}, {-25, 153}, {-38, 147}, {-38, 140}, {-30, 115}, {-22, 114}, {-15, 130}}},
    };
    return tabella;
}

const QList<QPointF>& ElegantNumberedCanvas::stazioni()
{
    // The order matters: archi() refers to stations by position in the visible list, so moving,
    // adding or removing an entry changes which ones are joined.
    static const QList<QPointF> tabella = {{45, 8}, {40, -74}, {-34, -58}, {35, 139}, {-26, 28}, {51, 0}};
    return tabella;
}

bool ElegantNumberedCanvas::visibile(double lat, double lon)
{
    // Zero counts as visible, so points exactly on the rim are kept.
    return coseno_visibile(lat, lon) >= 0;
}

QPointF ElegantNumberedCanvas::proietta(double lat, double lon, QPointF centro, double raggio)
{
    const double phi = qDegreesToRadians(lat);
    const double lambda = qDegreesToRadians(lon);
    // Orthographic: depth is dropped, so (30, 0) lies 190 x 0.5 = 95 points above the centre and
    // (0, 30) 95 to its right. A point behind the globe would land inside the disc too, so callers
    // test visibility first.
    return {centro.x() + raggio * std::cos(phi) * std::sin(lambda), centro.y() - raggio * std::sin(phi)};
}

QList<QPolygonF> ElegantNumberedCanvas::tratti_visibili(const QList<QPointF>& campioni, QPointF centro, double raggio)
{
    QList<QPolygonF> runs;
    QPolygonF corrente;
    for (const QPointF& ll : campioni) {
        if (visibile(ll.x(), ll.y())) {
            corrente.append(proietta(ll.x(), ll.y(), centro, raggio));
        } else if (!corrente.isEmpty()) {
            runs.append(corrente);
            corrente.clear();
        }
    }
    // A line still in view at its last sample has no hidden one to end its run.
    if (!corrente.isEmpty())
        runs.append(corrente);
    return runs;
}

QPolygonF ElegantNumberedCanvas::contorno(const Continente& c, QPointF centro, double raggio)
{
    QPolygonF out;
    for (const QPointF& ll : c.vertici)
        if (coseno_visibile(ll.x(), ll.y()) >= -0.05)
            out.append(proietta(ll.x(), ll.y(), centro, raggio));
    return out;
}

QList<QPointF> ElegantNumberedCanvas::stazioni_visibili(QPointF centro, double raggio)
{
    QList<QPointF> out;
    for (const QPointF& ll : stazioni())
        if (visibile(ll.x(), ll.y()))
            out.append(proietta(ll.x(), ll.y(), centro, raggio));
    return out;
}

QList<ElegantNumberedCanvas::Arco> ElegantNumberedCanvas::archi(const QList<QPointF>& visibili, QPointF centro)
{
    // Positions in the visible list, not in the table. With (35, 139) behind the globe five
    // stations remain, so {0, 5} is skipped and four arcs are drawn.
    static const std::pair<int, int> coppie[] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {0, 5}};
    QList<Arco> out;
    for (const auto& [i, j] : coppie) {
        if (i >= visibili.size() || j >= visibili.size())
            continue;
        const QPointF m = (visibili[i] + visibili[j]) / 2;
        const QPointF d = m - centro;
        // At least 1, so a midpoint on the centre does not divide by zero; the arc is then a
        // straight line.
        const double dist = std::max(std::hypot(d.x(), d.y()), 1.0);
        // Pushes the midpoint 40 points away from the centre. One at (30, -40) is 50 away and
        // moves by (24, -32) to (54, -72), 90 away. With both control points there, the curve
        // itself bulges by three quarters of the push, 30 points.
        out.append({visibili[i], m + d * (40 / dist), visibili[j]});
    }
    return out;
}

} // namespace ludrano::pdf
