#include "net/testo_ricevuto.h"

#include "core/adif.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <initializer_list>

namespace ludrano::net {

namespace {

bool tra(const QByteArray& etichetta, std::initializer_list<const char*> nomi)
{
    for (const char* n : nomi)
        if (etichetta == n)
            return true;
    return false;
}

// The decoder a browser uses for a charset label; an empty name for UTF-8.
QByteArray decoder_per(QByteArray etichetta)
{
    etichetta = etichetta.trimmed().toLower();
    if (tra(etichetta, {"utf-16", "utf-16le", "ucs-2", "unicode", "csunicode", "iso-10646-ucs-2", "unicodefeff"}))
        return "UTF-16LE";
    if (tra(etichetta, {"utf-16be", "unicodefffe"}))
        return "UTF-16BE";
    if (tra(etichetta, {"iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "latin1", "l1",
                        "cp819", "ibm819", "iso-ir-100", "csisolatin1", "us-ascii", "ascii", "ansi_x3.4-1968",
                        "windows-1252", "cp1252", "x-cp1252"}))
        return "windows-1252";
    if (tra(etichetta, {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"}))
        return {};
    return etichetta;
}

// The charset a byte-order mark names, and how many bytes it takes.
QByteArray da_bom(const QByteArray& b, qsizetype& lunghezza)
{
    lunghezza = 0;
    if (b.startsWith("\xEF\xBB\xBF")) {
        lunghezza = 3;
        return "utf-8";
    }
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF")) {
        lunghezza = 2;
        return b[0] == '\xFF' ? "utf-16le" : "utf-16be";
    }
    return {};
}

QByteArray charset_di(const QString& testo, const QRegularExpression& re)
{
    const QRegularExpressionMatch m = re.match(testo);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The charset the start of the bytes declares: an XML declaration (in UTF-16 too, which its
// first bytes tell) or an HTML <meta>.
QByteArray dichiarato_all_inizio(const QByteArray& b)
{
    if (b.startsWith(QByteArrayView("<\0?\0", 4)))
        return "utf-16le";
    if (b.startsWith(QByteArrayView("\0<\0?", 4)))
        return "utf-16be";
    // A browser looks for the <meta> in the first 1024 bytes.
    const QString inizio = QString::fromLatin1(b.left(1024));
    // Bytes that could be read one by one to find the label are no UTF-16, whatever it says.
    const auto letto = [](const QByteArray& c) { return c.toLower().startsWith("utf-16") ? QByteArray("utf-8") : c; };
    static const QRegularExpression xml(QStringLiteral("^\\s*<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([^\"'\\s]+)[\"']"));
    if (const QByteArray c = charset_di(inizio, xml); !c.isEmpty())
        return letto(c);
    static const QRegularExpression meta(QStringLiteral("<meta\\s[^>]*?charset\\s*=\\s*[\"']?([^\"'\\s;/>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return letto(charset_di(inizio, meta));
}

// The label the bytes declare (a byte-order mark, the Content-Type, their start), with the
// length of the mark; empty when they declare none.
QByteArray dichiarato(const QByteArray& byte, QByteArrayView content_type, qsizetype& bom)
{
    QByteArray etichetta = da_bom(byte, bom);
    if (etichetta.isEmpty()) {
        static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([^\"';\\s]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        etichetta = charset_di(QString::fromLatin1(content_type), charset);
    }
    return etichetta.isEmpty() ? dichiarato_all_inizio(byte) : etichetta;
}

} // namespace

QString testo_ricevuto(const QByteArray& byte, QByteArrayView content_type, bool* fedele)
{
    qsizetype bom = 0;
    const QByteArray nome = decoder_per(dichiarato(byte, content_type, bom));
    // Stateless: the bytes are all there are, and a sequence cut at their end is an error, not
    // the start of more.
    constexpr auto intero = QStringConverter::Flag::Stateless;
    QStringDecoder dec =
        nome.isEmpty() ? QStringDecoder(QStringDecoder::Utf8, intero) : QStringDecoder(nome.constData(), intero);
    if (!dec.isValid())
        dec = QStringDecoder(nome == "windows-1252" ? QStringDecoder::Latin1 : QStringDecoder::Utf8, intero);
    QString testo = dec.decode(QByteArrayView(byte).sliced(bom));
    if (fedele)
        *fedele = !dec.hasError();
    return testo;
}

QString testo_ricevuto(const RispostaHttp& r, bool* fedele)
{
    return testo_ricevuto(r.corpo, r.content_type, fedele);
}

QString log_ricevuto(const RispostaHttp& r)
{
    qsizetype bom = 0;
    if (!decoder_per(dichiarato(r.corpo, r.content_type, bom)).isEmpty())
        return testo_ricevuto(r);
    // UTF-8, declared or not: read as every log from outside is, a stray byte as its Latin-1
    // letter and UTF-16 known by its NULs.
    return adif::decodifica_testo(r.corpo);
}

} // namespace ludrano::net
