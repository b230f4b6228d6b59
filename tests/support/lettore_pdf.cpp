#include "lettore_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ludrano::test {

namespace {

QByteArray esegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    const bool finito = p.waitForFinished(60000);
    // poppler reports a malformed content stream on stderr and still exits 0.
    const QByteArray errori = p.readAllStandardError();
    if (!finito || p.exitCode() != 0 || errori.contains("Error"))
        ADD_FAILURE() << programma.toStdString() << " failed: " << errori.toStdString();
    return p.readAllStandardOutput();
}

} // namespace

bool poppler_presente()
{
    for (const char* p : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    return true;
}

QString testo_pdf(const QString& pdf, int pagina)
{
    const QString n = QString::number(pagina);
    return QString::fromUtf8(
        esegui(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")}));
}

QList<Parola> parole_pdf(const QString& pdf, int pagina)
{
    const QString n = QString::number(pagina);
    const QString html = QString::fromUtf8(esegui(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf,
                                      QStringLiteral("-")}));
    static const QRegularExpression parola(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Parola> out;
    for (auto it = parola.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString t = m.captured(5);
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        out.append({t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

QString info_pdf(const QString& pdf, const char* voce)
{
    for (const QString& riga : QString::fromUtf8(esegui(QStringLiteral("pdfinfo"), {pdf})).split(u'\n'))
        if (riga.startsWith(QString::fromLatin1(voce) + u':'))
            return riga.section(u':', 1).trimmed();
    return {};
}

QImage immagine_pdf(const QString& pdf, int pagina, const QString& png, int dpi)
{
    QString radice = png;
    if (radice.endsWith(QStringLiteral(".png")))
        radice.chop(4);
    const QString n = QString::number(pagina);
    esegui(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-r"),
                                        QString::number(dpi), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                                        radice});
    return QImage(radice + QStringLiteral(".png"));
}

std::vector<pdf::OpTesto> testi(const pdf::Pagina& p)
{
    std::vector<pdf::OpTesto> out;
    for (const pdf::Operazione& op : p.operazioni)
        if (const auto* t = std::get_if<pdf::OpTesto>(&op))
            out.push_back(*t);
    return out;
}

} // namespace ludrano::test
