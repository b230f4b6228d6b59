/*
 * Turns a list of contacts into a CSV text or a three-sheet Excel workbook. Both take their rows
 * from celle_del_record(), which appends satellite and continent to the chosen columns, so each
 * list of headings must end with the same two in that order. CSV fields pass a formula guard and
 * then quoting. For the workbook, the statistics are computed first, the formats are created once
 * and shared by the sheets, and library errors become exceptions through verifica(). Both results
 * reach their destination through scrivi_file_atomico(), and the workbook is first completed in a
 * private folder.
 */
#include "core/export_tabellari.h"

#include "config.h"
#include "config_dxcc.h"
#include "core/adif.h"
#include "core/cartelle_private.h"
#include "core/file_atomico.h"
#include "core/statistiche.h"
#include "core/valori_cella.h"
#include "utils/bandplan.h"
#include "utils/dxcc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ludrano {

namespace {

const Qso& record_di(const QsoPtr& q)
{
    // A null pointer is read as this one empty record, so it still takes a row and the rows stay
    // in step with the list. Being static, it outlives the returned reference.
    static const Qso vuoto;
    return q ? *q : vuoto;
}

// The cells of one record: the chosen columns, the satellite, the continent.
QStringList celle_del_record(const QList<ColonnaPdf>& colonne, const Qso& qso)
{
    static const FieldId sat_name = field_id(u"sat_name");
    QStringList celle;
    celle.reserve(colonne.size() + 2);
    for (const ColonnaPdf& c : colonne)
        celle << valore_cella(c.tag, qso);
    // Satellite, then continent: testo_csv() and scrivi_log_qso() append their last two headings
    // in this order.
    celle << qso.view(sat_name).trimmed().toString() << continente_export(qso);
    return celle;
}

// ---------------------------------------------------------------------------------- CSV

// A plain decimal number, signed or not ("-10", "+5", "14.074", "7,1"): a spreadsheet reads it
// as a number, and no formula can hide in it.
bool numero_semplice(QStringView s)
{
    static const QRegularExpression numero(QStringLiteral(R"(^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$)"));
    return numero.match(s).hasMatch();
}

// Contact texts come from other stations and services: one that a spreadsheet would read as a
// formula (its first character one of = + - @, a tab or a CR) gets the leading apostrophe that
// spreadsheets take as "text". A lone sign, such as the "-" of an unconfirmed contact, holds
// no formula.
QString cella_sicura(const QString& campo)
{
    // The number test has to come before the look at the first character, or "-10" and "+5" would
    // get an apostrophe and turn into text.
    if (campo.size() < 2 || numero_semplice(campo))
        return campo;
    const QChar c = campo.front();
    if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r')
        return u'\'' + campo;
    return campo;
}

void aggiungi_campo_csv(QString& riga, const QString& valore)
{
    // The guard runs before the quoting, so the apostrophe lands inside the quotes: =A;B becomes
    // "'=A;B". Added afterwards, it would stand before the opening quote and break the field.
    const QString campo = cella_sicura(valore);
    const bool da_quotare = std::any_of(campo.begin(), campo.end(), [](QChar c) {
        return c == u';' || c == u'"' || c == u'\r' || c == u'\n';
    });
    if (!da_quotare) {
        riga += campo;
        return;
    }
    riga += u'"';
    // Inner quotes are doubled, so 5" is written as "5""". The replacement works in place, hence
    // the copy of the const text.
    riga += QString(campo).replace(u'"', QStringLiteral("\"\""));
    riga += u'"';
}

void aggiungi_riga_csv(QString& testo, const QStringList& campi)
{
    for (qsizetype i = 0; i < campi.size(); ++i) {
        if (i > 0)
            testo += u';';
        aggiungi_campo_csv(testo, campi[i]);
    }
    testo += QStringLiteral("\r\n");
}

// ---------------------------------------------------------------------------- workbook

void verifica(lxw_error e)
{
    // Throwing from within a sheet is fine for the workbook: scrivi_excel() holds it in a
    // unique_ptr, which frees it as the stack unwinds.
    if (e != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(e));
}

// "#RRGGBB" as the library's colour; a missing or broken colour takes its default.
lxw_color_t colore(const MappaColori& colori, QStringView chiave)
{
    QString testo = colori.value(chiave);
    if (!colore_valido(testo))
        testo = AspettoReport::colori_pdf_predefiniti().value(chiave);
    // mid(1) drops the "#" and the rest is read as hexadecimal: "#1A2B3C" gives 0x1A2B3C.
    const lxw_color_t rgb = testo.mid(1).toUInt(nullptr, 16);
    return rgb == 0 ? lxw_color_t{LXW_COLOR_BLACK} : rgb; // to the library 0 means "no colour"
}

// The formats belong to the workbook that created them, so these pointers are valid until it is
// closed or freed.
struct Stili {
    lxw_format* intestazione = nullptr;
    lxw_format* titolo = nullptr;
    // Normal cells, [1] with the row fill.
    std::array<lxw_format*, 2> centrata{};
    std::array<lxw_format*, 2> sinistra{};
};

Stili crea_stili(lxw_workbook* wb, lxw_color_t primario, lxw_color_t riga_pari)
{
    // Fill, font and alignment live in the format and not in the cell, so each combination needs a
    // format of its own; this builds the bordered ones.
    const auto cella = [wb](uint8_t allineamento, double font, std::optional<lxw_color_t> riempimento) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, font);
        format_set_align(f, allineamento);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, 0xCCCCCC);
        if (riempimento) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *riempimento);
        }
        return f;
    };
    Stili s;
    s.intestazione = cella(LXW_ALIGN_CENTER, 10, primario);
    format_set_bold(s.intestazione);
    format_set_font_color(s.intestazione, LXW_COLOR_WHITE);
    s.centrata = {cella(LXW_ALIGN_CENTER, 9, std::nullopt), cella(LXW_ALIGN_CENTER, 9, riga_pari)};
    s.sinistra = {cella(LXW_ALIGN_LEFT, 9, std::nullopt), cella(LXW_ALIGN_LEFT, 9, riga_pari)};
    // Section titles are made apart from the lambda because they carry no border, fill or
    // alignment.
    s.titolo = workbook_add_format(wb);
    format_set_font_name(s.titolo, "Arial");
    format_set_font_size(s.titolo, 12);
    format_set_bold(s.titolo);
    format_set_font_color(s.titolo, primario);
    return s;
}

lxw_worksheet* aggiungi_foglio(lxw_workbook* wb, const char* nome)
{
    // The library returns null for a name it refuses, such as one already used in the workbook.
    // Sheets appear in the order in which they are added.
    lxw_worksheet* ws = workbook_add_worksheet(wb, nome);
    if (!ws)
        throw std::runtime_error(std::string("cannot add the sheet ") + nome);
    return ws;
}

void scrivi_testo(lxw_worksheet* ws, int riga, int colonna, const QString& testo, lxw_format* f)
{
    // The text is stored as a string, so one starting with "=" does not become a formula and needs
    // no apostrophe here. The format must not be null: with one, the library writes an empty text
    // as a blank cell that keeps its border and fill, but without one it returns an error, which
    // would end the export.
    verifica(worksheet_write_string(ws, riga, colonna, testo.toUtf8().constData(), f));
}

void scrivi_numero(lxw_worksheet* ws, int riga, int colonna, int n, lxw_format* f)
{
    // Stored as a number, so the spreadsheet can sum and sort the counts.
    verifica(worksheet_write_number(ws, riga, colonna, n, f));
}

void scrivi_intestazioni(lxw_worksheet* ws, const Stili& st, const QStringList& intestazioni)
{
    for (qsizetype c = 0; c < intestazioni.size(); ++c)
        scrivi_testo(ws, 0, static_cast<int>(c), intestazioni[c], st.intestazione);
}

void scrivi_log_qso(lxw_workbook* wb, const Stili& st, const QList<ColonnaPdf>& colonne, const QsoList& qsos)
{
    lxw_worksheet* ws = aggiungi_foglio(wb, "Log QSO");
    QStringList intestazioni;
    for (const ColonnaPdf& c : colonne)
        intestazioni << c.nome;
    intestazioni << QStringLiteral("SAT") << QStringLiteral("Continente");
    scrivi_intestazioni(ws, st, intestazioni);
    verifica(worksheet_set_row(ws, 0, 20, nullptr));

    std::vector<qsizetype> larghezze;
    // Widths start from the headings and grow with the cells: "SAT" starts at 3 + 4 = 7, and a
    // cell of length 10 raises it to 12. There is one entry per heading, so a record must not
    // yield more cells than there are headings, or the index below would run past the end.
    for (const QString& h : intestazioni)
        larghezze.push_back(adif::lunghezza(h) + 4);
    for (qsizetype r = 0; r < qsos.size(); ++r) {
        const QStringList celle = celle_del_record(colonne, record_di(qsos[r]));
        lxw_format* f = st.centrata[r % 2 == 0]; // sheet rows 2, 4, 6 ... are filled
        for (qsizetype c = 0; c < celle.size(); ++c) {
            scrivi_testo(ws, static_cast<int>(r + 1), static_cast<int>(c), celle[c], f);
            larghezze[c] = std::max(larghezze[c], adif::lunghezza(celle[c]) + 2);
        }
    }
    // Set after the rows, once the longest cell is known; the limit of 40 keeps one long text from
    // stretching its column.
    for (std::size_t c = 0; c < larghezze.size(); ++c)
        verifica(worksheet_set_column(ws, c, c, static_cast<double>(std::min<qsizetype>(larghezze[c], 40)), nullptr));
    // Keeps the heading row in view while the sheet scrolls.
    worksheet_freeze_panes(ws, 1, 0);
}

using Coppie = std::vector<std::pair<QString, int>>;

// Largest count first; equal counts keep the order of the statistics.
Coppie per_conteggio(const ConteggiOrdinati& conteggi)
{
    Coppie v(conteggi.begin(), conteggi.end());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

// One titled section of (label, value) rows from `riga_start`; returns the row where the
// next section starts, two empty rows further down.
int scrivi_sezione(lxw_worksheet* ws, const Stili& st, const QString& titolo, const Coppie& dati, int riga_start)
{
    scrivi_testo(ws, riga_start, 0, titolo, st.titolo);
    scrivi_testo(ws, riga_start + 1, 0, QStringLiteral("Voce"), st.intestazione);
    scrivi_testo(ws, riga_start + 1, 1, QStringLiteral("Valore"), st.intestazione);
    int riga = riga_start + 2;
    // After the loop riga is the first free row. Six entries from row 0 fill rows 2 to 7, so riga
    // is 8 and the next section starts at 10. With no data the title and headings are still
    // written.
    for (std::size_t i = 0; i < dati.size(); ++i, ++riga) {
        lxw_format* f = st.sinistra[i % 2 == 0];
        scrivi_testo(ws, riga, 0, dati[i].first, f);
        scrivi_numero(ws, riga, 1, dati[i].second, f);
    }
    return riga + 2;
}

void scrivi_statistiche(lxw_workbook* wb, const Stili& st, const StatisticheLog& s)
{
    lxw_worksheet* ws = aggiungi_foglio(wb, "Statistiche");
    verifica(worksheet_set_column(ws, 0, 0, 28, nullptr));
    verifica(worksheet_set_column(ws, 1, 1, 18, nullptr));
    // These rows keep the order given here, while the breakdowns below are sorted by count.
    const Coppie riepilogo = {
        {QStringLiteral("QSO Totali"), s.totale},           {QStringLiteral("DXCC Unici"), s.dxcc},
        {QStringLiteral("Bande Utilizzate"), s.bande},      {QStringLiteral("Modi Distinti"), s.modi_distinti},
        {QStringLiteral("Conferme LoTW"), s.lotw_confermati}, {QStringLiteral("Conferme eQSL"), s.eqsl_confermati},
    };
    // Each section needs the row returned by the one before it, so a new section must be put into
    // this chain or it would overwrite another.
    int riga = scrivi_sezione(ws, st, QStringLiteral("Riepilogo Generale"), riepilogo, 0);
    riga = scrivi_sezione(ws, st, QStringLiteral("QSO per Modo"), per_conteggio(s.ripartizione_modi), riga);
    riga = scrivi_sezione(ws, st, QStringLiteral("QSO per Banda"), per_conteggio(s.ripartizione_bande), riga);
    scrivi_sezione(ws, st, QStringLiteral("QSO per Continente"), per_conteggio(s.ripartizione_continenti), riga);
}

QString ordinati(const QSet<QString>& insieme, bool bande = false)
{
    QStringList l(insieme.begin(), insieme.end());
    // A QSet has no fixed order; sorting makes the cell the same at each export. Bands are then
    // put in the order of ordina_bande().
    l.sort();
    if (bande)
        ordina_bande(l);
    return l.join(QStringLiteral(", "));
}

QString si_no(int conferme)
{
    return conferme > 0 ? QStringLiteral("Y") : QStringLiteral("-");
}

void scrivi_dxcc(lxw_workbook* wb, const Stili& st, const StatisticheLog& s)
{
    lxw_worksheet* ws = aggiungi_foglio(wb, "DXCC Lavorati");
    constexpr std::array<double, 7> larghezze = {30, 10, 10, 25, 25, 10, 10};
    for (std::size_t c = 0; c < larghezze.size(); ++c)
        verifica(worksheet_set_column(ws, c, c, larghezze[c], nullptr));
    scrivi_intestazioni(ws, st,
                        {QStringLiteral("Country / DXCC"), QStringLiteral("Continente"), QStringLiteral("QSO"),
                         QStringLiteral("Bande"), QStringLiteral("Modi"), QStringLiteral("LoTW"),
                         QStringLiteral("eQSL")});

    using Voce = MappaOrdinata<DettaglioPaese>::Voce;
    int riga = 1;
    // Countries are grouped by scanning the details once per continent, so a country gets a row
    // when its continent equals an entry of CONTINENTS_ORDER.
    for (const QStringView continente : CONTINENTS_ORDER) {
        // The pointers refer to entries of `s`, which is not changed here, and spare copying the
        // sets of bands and modes.
        std::vector<const Voce*> paesi;
        for (const Voce& v : s.dxcc_dettaglio)
            if (v.second.continente == continente)
                paesi.push_back(&v);
        std::sort(paesi.begin(), paesi.end(), [](const Voce* a, const Voce* b) { return a->first < b->first; });
        // The fill starts again with every continent.
        for (std::size_t i = 0; i < paesi.size(); ++i, ++riga) {
            const DettaglioPaese& d = paesi[i]->second;
            // riga runs on across continents while i restarts, so two filled rows can meet: three
            // countries end on a filled row and the next continent begins with one.
            const bool piena = i % 2 == 0;
            lxw_format* centro = st.centrata[piena];
            scrivi_testo(ws, riga, 0, paesi[i]->first, st.sinistra[piena]);
            scrivi_testo(ws, riga, 1, d.continente, centro);
            scrivi_numero(ws, riga, 2, d.qso, centro);
            scrivi_testo(ws, riga, 3, ordinati(d.bande, true), centro);
            scrivi_testo(ws, riga, 4, ordinati(d.modi), centro);
            scrivi_testo(ws, riga, 5, si_no(d.lotw), centro);
            scrivi_testo(ws, riga, 6, si_no(d.eqsl), centro);
        }
    }
    worksheet_freeze_panes(ws, 1, 0);
}

} // namespace

QString continente_export(const Qso& qso)
{
    static const FieldId cont = field_id(u"cont");
    static const FieldId country = field_id(u"country");
    static constexpr std::array<QStringView, 6> kPropri = {u"EU", u"NA", u"SA", u"AS", u"AF", u"OC"};
    const QString proprio = qso.view(cont).trimmed().toString().toUpper();
    // A value outside the six, such as "AN", is not exported as it stands: the country decides,
    // and an unknown country leaves the cell empty.
    if (std::find(kPropri.begin(), kPropri.end(), proprio) != kPropri.end())
        return proprio;
    return continente_del_paese(qso.view(country)).value_or(QString());
}

QByteArray testo_csv(const QList<ColonnaPdf>& colonne, const QsoList& qsos)
{
    QStringList intestazioni;
    for (const ColonnaPdf& c : colonne)
        intestazioni << c.nome;
    intestazioni << QStringLiteral("SAT_NAME") << QStringLiteral("CONT");
    QString testo;
    aggiungi_riga_csv(testo, intestazioni);
    for (const QsoPtr& q : qsos)
        aggiungi_riga_csv(testo, celle_del_record(colonne, record_di(q)));
    // The byte-order mark lets spreadsheets recognise the text as UTF-8; without it accented
    // letters may be read in a local encoding.
    return QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
}

void scrivi_csv(const QString& path, const QList<ColonnaPdf>& colonne, const QsoList& qsos)
{
    scrivi_file_atomico(path, testo_csv(colonne, qsos));
}

void scrivi_excel(const QString& path, const QList<ColonnaPdf>& colonne, const QsoList& qsos,
                  const MappaColori& colori_pdf)
{
    // Computed before the folder and the workbook exist, and shared by the last two sheets, so
    // their figures agree.
    const StatisticheLog statistiche = calcola_statistiche(qsos);

    // The library writes its file only when closing; it goes to a private folder first and
    // replaces `path` atomically once complete.
    CartellaPrivata cartella(QStringLiteral("excel"));
    // A private folder that refuses the workbook, whole or in part, is said in the interface's
    // language, naming the temporary folder (the library's own text does neither).
    const auto rifiuto = [](const QString& motivo) {
        return std::runtime_error(T("excel_temporanea_err", {{"f", QDir::toNativeSeparators(QDir::tempPath())}, {"err", motivo}})
                                      .toStdString());
    };
    if (!cartella.isValid())
        throw rifiuto(cartella.errorString());
    const QString provvisorio = cartella.filePath(QStringLiteral("libro.xlsx"));
    // Until the close below, an exception from a sheet frees the workbook through this pointer
    // without writing it.
    std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)> wb(
        workbook_new(QFile::encodeName(provvisorio).constData()), &lxw_workbook_free);
    if (!wb)
        throw std::runtime_error("cannot create the workbook");

    const Stili st = crea_stili(wb.get(), colore(colori_pdf, u"primario"), colore(colori_pdf, u"riga_pari"));
    // The order of these three calls is the order of the sheets in the workbook.
    scrivi_log_qso(wb.get(), st, colonne, qsos);
    scrivi_statistiche(wb.get(), st, statistiche);
    scrivi_dxcc(wb.get(), st, statistiche);
    // release() gives up ownership first, because the unique_ptr would otherwise free the workbook
    // a second time.
    const lxw_error chiuso = workbook_close(wb.release()); // frees the workbook whatever the outcome
    // Relies on the library numbering its file and ZIP errors in one unbroken range; other errors
    // go on to verifica() with the library's own text.
    if (chiuso >= LXW_ERROR_CREATING_XLSX_FILE && chiuso <= LXW_ERROR_ZIP_CLOSE) {
        const QFileInfo c(cartella.path());
        // A folder that is still there, writable and with free space suggests a file written in
        // part; otherwise motivo_cartella() supplies the reason. An invalid volume reports -1
        // bytes and so takes the second way.
        throw rifiuto(c.isDir() && c.isWritable() && QStorageInfo(c.absoluteFilePath()).bytesAvailable() > 0
                          ? T("motivo_parziale")
                          : motivo_cartella(c.absoluteFilePath()));
    }
    verifica(chiuso);

    // Opened after the close, since before it the file is not complete. It lies inside `cartella`,
    // which therefore has to stay in scope until the content has been read.
    QFile f(provvisorio);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(motivo_scrittura(f, provvisorio).toStdString());
    scrivi_file_atomico(path, f.readAll());
}

} // namespace ludrano
