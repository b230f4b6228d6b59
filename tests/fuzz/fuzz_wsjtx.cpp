// A WSJT-X datagram on any bytes. What decodes, written again as WSJT-X writes it (Julian
// days, milliseconds, Hz), decodes to the same record; bytes after the fields read change
// nothing.

#include "net/wsjtx.h"
#include "datagrammi_wsjtx.h"
#include "fuzz_comune.h"

#include <QDate>

using namespace ludrano;

namespace {

QList<std::pair<QString, QString>> campi(const Qso& q)
{
    QList<std::pair<QString, QString>> out;
    for (int i = 0; i < q.size(); ++i)
        out.append({q.name_at(i), q.value_at(i).toString()});
    return out;
}

quint64 giorno_giuliano(const QString& aaaammgg)
{
    const QDate d = QDate::fromString(aaaammgg, QStringLiteral("yyyyMMdd"));
    fuzz::verifica(d.isValid(), "a date that is no calendar day");
    return static_cast<quint64>(d.toJulianDay());
}

quint32 millisecondi(const QString& hhmmss)
{
    fuzz::verifica(hhmmss.size() == 6, "a time that is not HHMMSS");
    return static_cast<quint32>((hhmmss.left(2).toUInt() * 3600 + hhmmss.mid(2, 2).toUInt() * 60
                                 + hhmmss.right(2).toUInt()) * 1000);
}

// Hz of the MHz text: the digits with the decimals padded to six.
std::optional<quint64> hz(const QString& mhz)
{
    const qsizetype punto = mhz.indexOf(u'.');
    const QString decimali = punto < 0 ? QString() : mhz.mid(punto + 1);
    if (decimali.size() > 6)
        return std::nullopt;
    bool ok = false;
    const quint64 v = (mhz.left(punto < 0 ? mhz.size() : punto) + decimali.leftJustified(6, u'0')).toULongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    const QByteArray datagramma = fuzz::byte(dati, n);
    const QsoPtr q = _decodifica(datagramma);
    if (!q)
        return 0;
    fuzz::verifica(campi(*_decodifica(datagramma + QByteArray("\x00\x00\x00\x05rest!", 9))) == campi(*q),
                   "bytes after the fields changed the record");

    // Above 2^52 Hz the double of the MHz text no longer holds every Hz.
    const auto freq = hz(q->get(u"freq"));
    fuzz::verifica(freq.has_value(), "a frequency that is no decimal number");
    if (*freq > (quint64(1) << 52))
        return 0;
    test::QsoLoggedWsjtx m;
    m.call = q->get(u"call").toUtf8();
    m.grid = q->get(u"gridsquare").toUtf8();
    m.hz = *freq;
    m.modo = q->get(u"mode").toUtf8();
    m.rst_inv = q->get(u"rst_sent").toUtf8();
    m.rst_ric = q->get(u"rst_rcvd").toUtf8();
    m.potenza = q->get(u"tx_pwr").toUtf8();
    m.commento = q->get(u"comment").toUtf8();
    m.nome = q->get(u"name").toUtf8();
    m.jd_on = giorno_giuliano(q->get(u"qso_date"));
    m.ms_on = millisecondi(q->get(u"time_on"));
    m.jd_off = giorno_giuliano(q->get(u"qso_date_off"));
    m.ms_off = millisecondi(q->get(u"time_off"));
    const QsoPtr di_nuovo = _decodifica(m.bytes());
    fuzz::verifica(di_nuovo != nullptr, "a record written again does not decode");
    fuzz::verifica(campi(*di_nuovo) == campi(*q), "a record changed when written again");
    return 0;
}
