/*
 * Holds the calculations around making a PDF from a log: number and file-name texts, the width
 * warning, the split by year and the progress figures. anni_del_log counts the records of each
 * year, serve_scelta_anno decides from such counts whether to ask, and qso_dell_anno picks out the
 * year chosen. The functions share no state and depend on their arguments alone.
 */
#include "core/generazione_pdf.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace ludrano {

QString con_migliaia(qint64 n)
{
    const bool negativo = n < 0;
    QString cifre = QString::number(negativo ? -n : n);
    // Commas go in from the right, so positions still to be visited don't shift: 1234567 becomes
    // 1234,567 and then 1,234,567. The sign is left out until the end, or -100 would become -,100.
    for (qsizetype i = cifre.size() - 3; i > 0; i -= 3)
        cifre.insert(i, u',');
    return negativo ? QStringLiteral("-") + cifre : cifre;
}

std::optional<QString> testo_troppi_campi(int somma, const QString& formato)
{
    const bool letter = formato == u"US Letter";
    const int obiettivo = letter ? 756 : 792;
    // The 5% margin lets 831 pt pass on A4 (limit 831.6) and 793 pt on US Letter (limit 793.8). A
    // format other than "US Letter" is measured as A4.
    if (somma <= obiettivo * 1.05)
        return std::nullopt;
    return QStringLiteral("Le colonne selezionate occupano %1 pt ma lo spazio disponibile è %2 pt (formato %3, "
                          "orizzontale).\n\nIl PDF risulterà con testo tagliato o illeggibile.\n\n"
                          "Suggerimento: deseleziona alcuni campi dalla sidebar — ad esempio Frequenza, Nome, "
                          "Locator — e riprova.\nSi consigliano al massimo 8-9 colonne.")
        .arg(somma)
        .arg(obiettivo)
        .arg(letter ? QStringLiteral("US Letter") : QStringLiteral("A4"));
}

namespace {

// The year of a record's date, or an empty view.
QStringView anno_di(const Qso& q)
{
    const QStringView d = q.view(u"qso_date");
    if (d.size() != 8)
        return {};
    // isDigit also accepts digits of other scripts, hence the ASCII limit.
    for (int i = 0; i < 4; ++i)
        if (!d[i].isDigit() || d[i].unicode() > 0x7F)
            return {};
    return d.left(4);
}

} // namespace

QList<QPair<QString, int>> anni_del_log(const QsoList& qsos)
{
    QHash<QString, int> conteggi;
    for (const QsoPtr& q : qsos) {
        const QStringView a = q ? anno_di(*q) : QStringView();
        if (!a.isEmpty())
            ++conteggi[a.toString()];
    }
    QList<QPair<QString, int>> out;
    for (auto it = conteggi.cbegin(); it != conteggi.cend(); ++it)
        out.append({it.key(), it.value()});
    // The hash gives no order; four-digit years compare as text just as they do as numbers.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

QsoList qso_dell_anno(const QsoList& qsos, const QString& anno)
{
    QsoList out;
    for (const QsoPtr& q : qsos)
        if (q && q->view(u"qso_date").startsWith(anno))
            out.append(q);
    return out;
}

bool serve_scelta_anno(int anni, int record)
{
    return anni > 1 || record > 10000;
}

QString nome_base_pdf(const QString& filepath, QDate oggi)
{
    // Only the last extension is dropped: log.2024.adi gives log.2024.
    if (!filepath.isEmpty())
        return QFileInfo(filepath).completeBaseName();
    return QStringLiteral("ADIF_VEK_") + oggi.toString(QStringLiteral("yyyyMMdd"));
}

QString nome_file_pdf(const QString& base, const QString& anno)
{
    return base + (anno.isEmpty() ? QString() : QStringLiteral("_") + anno) + QStringLiteral("_registro.pdf");
}

int stima_pagine(int contatti)
{
    // Integer division: 89 contacts give 3 pages, 90 give 4 and 1000 give 24.
    return std::max(3, 2 + contatti / 45);
}

double avanzamento_scrittura(int pagine, int stima)
{
    // The product is a double before the division, so nothing is truncated: 12 pages of 24 give
    // 0.89. A build that outruns its estimate stays at 0.98.
    return std::min(0.98, 0.8 + 0.18 * pagine / std::max(1, stima));
}

} // namespace ludrano
