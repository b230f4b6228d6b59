/*
 * Reads PDFs back in two ways. Text, word boxes, document info and page images come from poppler's
 * tools, run by one helper that records a test failure yet still returns the output, so callers go
 * on with whatever came. Font sizes come from the file's own bytes: a page object leads to its
 * content stream, the stream is inflated and split into tokens, and a small interpreter follows
 * the matrices and the font size. One last function reads no file and filters the operations of a
 * page recorded in memory.
 */
#include "lettore_pdf.h"

#include <QFile>
#include <QProcess>
#include <QTransform>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ludrano::test {

namespace {

// Blocks until the program ends and returns its standard output. The failure it adds is non-fatal,
// so a caller must cope with empty or partial output.
QByteArray esegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    // False after 60 seconds, and also when the program could not start. The exit code means
    // something only after a finish, so the test below looks at this flag first.
    const bool finito = p.waitForFinished(60000);
    // poppler reports a malformed content stream on stderr and still exits 0.
    const QByteArray errori = p.readAllStandardError();
    if (!finito || p.exitCode() != 0 || errori.contains("Error"))
        ADD_FAILURE() << programma.toStdString() << " failed: " << errori.toStdString();
    return p.readAllStandardOutput();
}

// The decoded content stream of the object `numero`, empty when it is not found.
QByteArray flusso(const QByteArray& file, int numero)
{
    // The start or white space demanded before the number keeps object 2 from matching inside "12
    // 0 obj".
    const QRegularExpression inizio(QStringLiteral("(?:^|\\s)%1 0 obj\\b").arg(numero));
    // Latin-1 turns each byte into exactly one character, so the offsets of the match are also
    // byte offsets in `file`.
    const auto m = inizio.match(QString::fromLatin1(file));
    if (!m.hasMatch())
        return {};
    const qsizetype da = file.indexOf("stream", m.capturedEnd());
    if (da < 0)
        return {};
    // What lies between "obj" and "stream" is the dictionary, which names the filter.
    const QByteArray dizionario = file.mid(m.capturedEnd(), da - m.capturedEnd());
    // 6 is the length of "stream"; the line end after the keyword is not part of the data and is
    // stepped over too.
    qsizetype corpo = da + 6;
    if (file.mid(corpo, 2) == "\r\n")
        corpo += 2;
    else if (file[corpo] == '\n')
        corpo += 1;
    const qsizetype fine = file.indexOf("endstream", corpo);
    QByteArray dati = file.mid(corpo, fine - corpo);
    if (!dizionario.contains("/FlateDecode"))
        return dati;
    // qUncompress wants the expected length in front of the zlib stream; it grows past it.
    const quint32 atteso = static_cast<quint32>(std::max<qsizetype>(dati.size() * 20, 1 << 16));
    QByteArray con_lunghezza(4, '\0');
    // The length goes in big-endian order. A stream of 1000 bytes gives 20000, raised to the
    // minimum 65536, hence the bytes 0, 1, 0, 0.
    con_lunghezza[0] = char(atteso >> 24);
    con_lunghezza[1] = char(atteso >> 16);
    con_lunghezza[2] = char(atteso >> 8);
    con_lunghezza[3] = char(atteso);
    return qUncompress(con_lunghezza + dati);
}

// The tokens of a content stream that matter for text sizes: numbers and operators;
// strings, names, arrays and dictionaries become placeholders.
QList<QByteArray> gettoni(const QByteArray& c)
{
    QList<QByteArray> out;
    qsizetype i = 0;
    // Ends a bare token even without a space: "/F1 12 Tf(ab)Tj" gives "/F1", "12", "Tf", "(str)",
    // "Tj".
    const auto delimitatore = [](char ch) { return QByteArray("()<>[]{}/%").contains(ch) || std::isspace(uchar(ch)); };
    while (i < c.size()) {
        const char ch = c[i];
        if (std::isspace(uchar(ch))) {
            ++i;
        } else if (ch == '%') {
            while (i < c.size() && c[i] != '\n' && c[i] != '\r')
                ++i;
        } else if (ch == '(') {
            // Parentheses may nest in a string, so "(a(b)c)" is one token that ends when the level
            // is back at 0.
            int livello = 0;
            for (; i < c.size(); ++i) {
                // An escaped character is skipped unseen: "\)" must not close the string, nor "\("
                // open a level.
                if (c[i] == '\\') {
                    ++i;
                    continue;
                }
                if (c[i] == '(')
                    ++livello;
                else if (c[i] == ')' && --livello == 0)
                    break;
            }
            ++i;
            out << "(str)";
        } else if (ch == '<' && i + 1 < c.size() && c[i + 1] == '<') {
            i += 2;
            out << "<<";
        } else if (ch == '>' && i + 1 < c.size() && c[i + 1] == '>') {
            i += 2;
            out << ">>";
        } else if (ch == '<') {
            i = c.indexOf('>', i) + 1;
            out << "(str)";
        } else if (QByteArray("[]{}").contains(ch)) {
            out << QByteArray(1, ch);
            ++i;
        } else {
            // The first byte is taken whatever it is: a name starts with "/", itself a delimiter,
            // and a stray ")" must still move the index on.
            const qsizetype da = i++;
            while (i < c.size() && !delimitatore(c[i]))
                ++i;
            out << c.mid(da, i - da);
        }
    }
    return out;
}

} // namespace

QList<double> corpi_pdf(const QString& pdf, int pagina)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << pdf.toStdString();
        return {};
    }
    const QByteArray file = f.readAll();
    // Page objects in file order, each naming its content stream.
    static const QRegularExpression pagina_re(QStringLiteral("/Type\\s*/Page\\b[^>]*?/Contents\\s+(\\d+)\\s+0\\s+R"));
    // Object numbers of the content streams; page 1 is at index 0.
    QList<int> contenuti;
    for (auto it = pagina_re.globalMatch(QString::fromLatin1(file)); it.hasNext();)
        contenuti << it.next().captured(1).toInt();
    if (pagina < 1 || pagina > contenuti.size()) {
        ADD_FAILURE() << "no page " << pagina << " in " << pdf.toStdString();
        return {};
    }
    QList<double> out;
    // Page matrices saved by "q" and taken back by "Q".
    QList<QTransform> pila;
    QTransform ctm;
    QTransform tm;
    double corpo = 0;
    // Operands come before their operator, so numbers gather here until one uses them.
    QList<double> numeri;
    for (const QByteArray& t : gettoni(flusso(file, contenuti[pagina - 1]))) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok) {
            numeri << v;
            continue;
        }
        // Reads the last six operands, in the order a b c d e f that QTransform also takes. Call
        // it only with at least six numbers gathered.
        const auto matrice = [&] {
            return QTransform(numeri[numeri.size() - 6], numeri[numeri.size() - 5], numeri[numeri.size() - 4],
                              numeri[numeri.size() - 3], numeri[numeri.size() - 2], numeri[numeri.size() - 1]);
        };
        if (t == "q") {
            pila << ctm;
        } else if (t == "Q" && !pila.isEmpty()) {
            ctm = pila.takeLast();
        } else if (t == "cm" && numeri.size() >= 6) {
            // The new matrix goes on the left: points are row vectors, so it acts before the
            // matrix already in force.
            ctm = matrice() * ctm;
        } else if (t == "BT") {
            // A text object starts from the identity. The operators that only move the text
            // position are not followed, since a shift leaves the size unchanged.
            tm = QTransform();
        } else if (t == "Tm" && numeri.size() >= 6) {
            // "Tm" replaces the text matrix and does not multiply it.
            tm = matrice();
        } else if (t == "Tf" && !numeri.isEmpty()) {
            corpo = numeri.back();
        } else if (t == "Tj" || t == "TJ" || t == "'" || t == "\"") {
            const QTransform m = tm * ctm;
            // The root of the determinant is the mean scale of both axes, and the absolute value
            // admits mirrored ones. Size 12 under a page scale of 0.5 has determinant 0.25, root
            // 0.5, and gives 6.
            out << std::round(corpo * std::sqrt(std::abs(m.determinant())) * 100) / 100;
        }
        // Strings and array brackets are operands too, so they leave the numbers standing; any
        // other token uses them up.
        if (t != "(str)" && t != "[" && t != "]")
            numeri.clear();
    }
    return out;
}

// Looks the tools up in PATH without running them; one missing is enough for false.
bool poppler_presente()
{
    for (const char* p : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    return true;
}

// First and last page are the same number, which selects one page; the final "-" sends the text to
// standard output.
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
    // The word's text cannot hold a bare "<", which arrives as an entity, so the match stops at
    // the closing tag.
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
        // Built from two corners: x from 10 to 40 and y from 20 to 32 make a box 30 wide and 12
        // high.
        out.append({t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

// The colon is part of the match, so "Page" does not find "Pages:". Only the first colon splits
// the line, which keeps a time such as 10:20:30 whole. Empty when no line matches.
QString info_pdf(const QString& pdf, const char* voce)
{
    for (const QString& riga : QString::fromUtf8(esegui(QStringLiteral("pdfinfo"), {pdf})).split(u'\n'))
        if (riga.startsWith(QString::fromLatin1(voce) + u':'))
            return riga.section(u':', 1).trimmed();
    return {};
}

QImage immagine_pdf(const QString& pdf, int pagina, const QString& png, int dpi)
{
    // pdftoppm adds ".png" to the name it is given, and -singlefile keeps it from adding a page
    // number, so the suffix comes off here and goes back on for reading.
    QString radice = png;
    if (radice.endsWith(QStringLiteral(".png")))
        radice.chop(4);
    const QString n = QString::number(pagina);
    esegui(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-r"),
                                        QString::number(dpi), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                                        radice});
    return QImage(radice + QStringLiteral(".png"));
}

// Copies out the text operations and passes over the other kinds, keeping their order.
std::vector<pdf::OpTesto> testi(const pdf::Pagina& p)
{
    std::vector<pdf::OpTesto> out;
    for (const pdf::Operazione& op : p.operazioni)
        if (const auto* t = std::get_if<pdf::OpTesto>(&op))
            out.push_back(*t);
    return out;
}

} // namespace ludrano::test
