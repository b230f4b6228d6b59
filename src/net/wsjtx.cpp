#include "net/wsjtx.h"

#include "config.h"
#include "core/ordine_data_ora.h"
#include "core/validazione_campi.h"
#include "platform/udp_condiviso.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QStringList>
#include <QUdpSocket>

#include <algorithm>
#include <vector>

namespace ludrano {

namespace {

struct BandaWsjtx {
    double da;
    double a;
    const char16_t* nome;
};

constexpr BandaWsjtx kBandeWsjtx[] = {
    {1.8, 2.0, u"160m"},     {3.5, 4.0, u"80m"},     {5.25, 5.45, u"60m"},   {7.0, 7.3, u"40m"},
    {10.1, 10.15, u"30m"},   {14.0, 14.35, u"20m"},  {18.0, 18.17, u"17m"},  {21.0, 21.45, u"15m"},
    {24.89, 24.99, u"12m"},  {28.0, 29.7, u"10m"},   {50.0, 54.0, u"6m"},    {144.0, 148.0, u"2m"},
    {430.0, 440.0, u"70cm"},
};

// Reads the big-endian fields of a datagram; a read past its end fails and reads nothing.
class Lettore {
public:
    explicit Lettore(QByteArrayView d) : m_d(d) {}

    bool intero(int byte, quint64& v)
    {
        if (m_d.size() - m_pos < byte)
            return false;
        v = 0;
        for (int i = 0; i < byte; ++i)
            v = (v << 8) | static_cast<uchar>(m_d[m_pos + i]);
        m_pos += byte;
        return true;
    }
    bool u32(quint32& v)
    {
        quint64 x = 0;
        if (!intero(4, x))
            return false;
        v = static_cast<quint32>(x);
        return true;
    }
    // A length, then that many bytes of UTF-8; the length 0xFFFFFFFF is a null string.
    bool stringa(QString& s)
    {
        quint32 n = 0;
        if (!u32(n))
            return false;
        if (n == 0xFFFFFFFFu) {
            s.clear();
            return true;
        }
        if (n > static_cast<quint64>(m_d.size() - m_pos))
            return false;
        s = QString::fromUtf8(m_d.sliced(m_pos, n));
        m_pos += n;
        return true;
    }
    // Julian day, milliseconds, and the clock the time refers to, which is not used: the time is UTC.
    bool data_ora(QString& data, QString& ora)
    {
        quint64 jd = 0, riferimento_orario = 0;
        quint32 ms = 0;
        if (!intero(8, jd) || !u32(ms) || !intero(1, riferimento_orario))
            return false;
        std::optional<QString> d = data_da_giorno_giuliano(jd);
        std::optional<QString> o = ora_da_millisecondi(ms);
        if (!d || !o)
            return false;
        data = std::move(*d);
        ora = std::move(*o);
        return true;
    }

private:
    QByteArrayView m_d;
    qsizetype m_pos = 0;
};

qint64 div_giu(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString due(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

struct Voce {
    ChiaveDataOra k;
    QsoPtr q;
};

bool voce_minore(const Voce& x, const Voce& y)
{
    return precede(x.k, y.k);
}

// A whole dotted quad: four decimal numbers from 0 to 255 (leading zeros read as decimal).
// Shorter forms such as "127.0.0" are refused, where the address parser would fill them in.
std::optional<QHostAddress> quaterna_ipv4(const QString& testo)
{
    const QStringList parti = testo.split(u'.');
    if (parti.size() != 4)
        return std::nullopt;
    const auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
    quint32 ip = 0;
    for (const QString& p : parti) {
        if (p.isEmpty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), cifra))
            return std::nullopt;
        const int n = p.toInt();
        if (n > 255)
            return std::nullopt;
        ip = ip << 8 | quint32(n);
    }
    return QHostAddress(ip);
}

// Whether the address is one that only broadcasts reach: the limited broadcast address, or
// the broadcast address of a network of this host (127.255.255.255 on loopback among them).
// A socket bound there is silent to WSJT-X, which sends to one host.
bool solo_broadcast(const QHostAddress& a)
{
    const quint32 ip = a.toIPv4Address();
    if (ip == 0xFFFFFFFFu)
        return true;
    for (const QNetworkInterface& interfaccia : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& voce : interfaccia.addressEntries()) {
            const int prefisso = voce.prefixLength();
            if (voce.ip().protocol() != QAbstractSocket::IPv4Protocol || prefisso < 1 || prefisso > 30)
                continue;
            const quint32 rete = ~quint32(0) << (32 - prefisso);
            if (ip == ((voce.ip().toIPv4Address() & rete) | ~rete))
                return true;
        }
    }
    return false;
}

} // namespace

QString call_visibile(QString call)
{
    for (QChar& c : call)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return call;
}

QString motivo_rifiuto(const Qso& ricevuto)
{
    const QString call = ricevuto.get(u"call");
    if (call.trimmed().isEmpty())
        return T("wsx_rif_senza_call");
    if (!nominativo_valido(call))
        return T("wsx_rif_call", {{"call", call_visibile(call)}});
    bool ok = false;
    const QString freq = ricevuto.get(u"freq");
    const double mhz = freq.toDouble(&ok);
    // The ADIF band plan ends at 7,500 GHz.
    if (!ok || !(mhz > 0.0) || mhz > 7'500'000.0)
        return T("wsx_rif_freq", {{"freq", freq}});
    return {};
}

QString _freq_banda(double mhz)
{
    for (const BandaWsjtx& b : kBandeWsjtx)
        if (mhz >= b.da && mhz <= b.a)
            return QString::fromUtf16(b.nome);
    return QStringLiteral("?");
}

std::optional<QString> data_da_giorno_giuliano(quint64 jd)
{
    // Beyond this no year of four digits can come out, and the sums below cannot overflow.
    if (jd > 10'000'000)
        return std::nullopt;
    // Fliegel and Van Flandern, every division rounding down.
    qint64 l = static_cast<qint64>(jd) + 68569;
    const qint64 n = div_giu(4 * l, 146097);
    l = l - div_giu(146097 * n + 3, 4);
    const qint64 i = div_giu(4000 * (l + 1), 1461001);
    l = l - div_giu(1461 * i, 4) + 31;
    const qint64 j = div_giu(80 * l, 2447);
    const qint64 giorno = l - div_giu(2447 * j, 80);
    const qint64 k = div_giu(j, 11);
    const qint64 mese = j + 2 - 12 * k;
    const qint64 anno = 100 * (n - 49) + i + k;
    if (anno < 1 || anno > 9999)
        return std::nullopt;
    return QStringLiteral("%1").arg(anno, 4, 10, QChar(u'0')) + due(mese) + due(giorno);
}

std::optional<QString> ora_da_millisecondi(quint32 ms)
{
    if (ms >= 86'400'000u)
        return std::nullopt;
    return due(ms / 3600000) + due((ms % 3600000) / 60000) + due((ms % 60000) / 1000);
}

QString mhz_da_hz(quint64 hz)
{
    // On the digits: a double has no six exact decimals for the largest values.
    QString t = QString::number(hz / 1000000u) + u'.' + QStringLiteral("%1").arg(hz % 1000000u, 6, 10, QChar(u'0'));
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

QsoPtr _decodifica(QByteArrayView data)
{
    Lettore r(data);
    quint32 magic = 0, schema = 0, tipo = 0;
    if (!r.u32(magic) || magic != wsjtx::MAGIC || !r.u32(schema) || !r.u32(tipo) || tipo != wsjtx::TIPO_QSO_LOGGED)
        return nullptr;
    QString id, data_off, ora_off, call, grid, modo, rst_inv, rst_ric, potenza, commento, nome, data_on, ora_on;
    quint64 hz = 0;
    if (!r.stringa(id) || !r.data_ora(data_off, ora_off) || !r.stringa(call) || !r.stringa(grid) ||
        !r.intero(8, hz) || !r.stringa(modo) || !r.stringa(rst_inv) || !r.stringa(rst_ric) || !r.stringa(potenza) ||
        !r.stringa(commento) || !r.stringa(nome) || !r.data_ora(data_on, ora_on))
        return nullptr;
    const QString mhz = mhz_da_hz(hz);
    return make_qso({{QStringLiteral("call"), call.toUpper()},
                     {QStringLiteral("gridsquare"), grid.toUpper()},
                     {QStringLiteral("freq"), mhz},
                     {QStringLiteral("band"), _freq_banda(static_cast<double>(hz) / 1000000.0)},
                     {QStringLiteral("mode"), modo.toUpper()},
                     {QStringLiteral("rst_sent"), rst_inv},
                     {QStringLiteral("rst_rcvd"), rst_ric},
                     {QStringLiteral("qso_date"), data_on},
                     {QStringLiteral("time_on"), ora_on},
                     {QStringLiteral("qso_date_off"), data_off},
                     {QStringLiteral("time_off"), ora_off},
                     {QStringLiteral("name"), nome},
                     {QStringLiteral("tx_pwr"), potenza},
                     {QStringLiteral("comment"), commento}});
}

// --- the receiver ----------------------------------------------------------------------------

// Lives on the receiver thread with the socket of the current listening period.
class RicevitoreWsjtx::Lavoratore : public QObject {
public:
    explicit Lavoratore(CodaWsjtx& coda) : m_coda(coda) {}

    struct Esito {
        QString errore;
        quint16 porta = 0;
    };

    // A multicast group is joined on a socket bound to every interface; a unicast socket is
    // bound to `locale` only.
    Esito apri(const QString& gruppo, const QHostAddress& locale, quint16 porta)
    {
        chiudi();
        auto* s = new QUdpSocket(this);
        const qintptr fd = platform::socket_udp_condiviso();
        if (fd >= 0 && !s->setSocketDescriptor(fd, QAbstractSocket::UnconnectedState))
            platform::chiudi_descrittore(fd);
        const QHostAddress dove = gruppo.isEmpty() ? locale : QHostAddress(QHostAddress::AnyIPv4);
        if (!s->bind(dove, porta, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            const QString e = s->errorString();
            delete s;
            return {e};
        }
        if (!gruppo.isEmpty()) {
            const QHostAddress g(gruppo);
            if (g.isNull() || !s->joinMulticastGroup(g)) {
                const QString e = g.isNull() ? QStringLiteral("Invalid multicast group address: %1").arg(gruppo)
                                             : s->errorString();
                delete s;
                return {e};
            }
        }
        connect(s, &QUdpSocket::readyRead, this, &Lavoratore::leggi);
        m_sock = s;
        return {{}, s->localPort()};
    }

    void chiudi()
    {
        if (!m_sock)
            return;
        m_sock->close();
        delete m_sock;
        m_sock = nullptr;
    }

private:
    void leggi()
    {
        while (m_sock && m_sock->hasPendingDatagrams()) {
            const QNetworkDatagram d = m_sock->receiveDatagram(wsjtx::MAX_DATAGRAMMA);
            if (!d.isValid())
                break;
            if (QsoPtr q = _decodifica(d.data()))
                m_coda.aggiungi(std::move(q));
        }
    }

    CodaWsjtx& m_coda;
    QUdpSocket* m_sock = nullptr;
};

RicevitoreWsjtx::RicevitoreWsjtx(CodaWsjtx& coda, QObject* parent)
    : QObject(parent), m_lavoratore(new Lavoratore(coda))
{
    m_thread.setObjectName(QStringLiteral("ricevitore-wsjtx"));
    m_lavoratore->moveToThread(&m_thread);
    m_thread.start();
}

RicevitoreWsjtx::~RicevitoreWsjtx()
{
    ferma();
    m_thread.quit();
    m_thread.wait();
    delete m_lavoratore;
}

bool RicevitoreWsjtx::indirizzo_multicast(const QString& indirizzo)
{
    const QString t = indirizzo.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const int primo = t.section(u'.', 0, 0).trimmed().toInt(&ok);
    return ok && primo >= 224 && primo <= 239;
}

QString RicevitoreWsjtx::avvia(const QString& indirizzo, qint64 porta)
{
    ferma();
    if (porta < 0 || porta > 65535)
        return QStringLiteral("port must be 0-65535");
    const QString testo = indirizzo.trimmed();
    const auto ip = quaterna_ipv4(testo.isEmpty() ? QStringLiteral("127.0.0.1") : testo);
    if (!ip)
        return QStringLiteral("Invalid IPv4 address: %1").arg(testo);
    const QHostAddress locale = *ip;
    const QString gruppo = indirizzo_multicast(testo) ? locale.toString() : QString();
    if (gruppo.isEmpty() && solo_broadcast(locale))
        return T("wsx_indirizzo_broadcast", {{"addr", locale.toString()}});
    Lavoratore::Esito e;
    QMetaObject::invokeMethod(
        m_lavoratore, [&] { e = m_lavoratore->apri(gruppo, locale, static_cast<quint16>(porta)); },
        Qt::BlockingQueuedConnection);
    if (!e.errore.isEmpty())
        return e.errore;
    m_in_ascolto = true;
    m_porta_locale = e.porta;
    m_indirizzo = locale.toString();
    return {};
}

void RicevitoreWsjtx::ferma()
{
    if (!m_in_ascolto)
        return;
    m_in_ascolto = false;
    QMetaObject::invokeMethod(m_lavoratore, [this] { m_lavoratore->chiudi(); }, Qt::BlockingQueuedConnection);
}

// --- the insert into the log -----------------------------------------------------------------

namespace {

bool in_ordine(const QsoList& log)
{
    if (log.isEmpty())
        return true;
    ChiaveDataOra prima = chiave_data_ora(*log.front());
    for (qsizetype i = 1; i < log.size(); ++i) {
        const ChiaveDataOra k = chiave_data_ora(*log[i]);
        if (precede(k, prima))
            return false;
        prima = k;
    }
    return true;
}

// The new ones in their own stable order.
std::vector<Voce> arrivi_in_ordine(const QsoList& nuovi)
{
    std::vector<Voce> arrivi;
    arrivi.reserve(nuovi.size());
    for (const QsoPtr& q : nuovi)
        arrivi.push_back({chiave_data_ora(*q), q});
    std::stable_sort(arrivi.begin(), arrivi.end(), voce_minore);
    return arrivi;
}

// Where the stable sort of the appended log puts a new record: after every record of
// log[da, fine) whose key is not greater than its own.
qsizetype dopo_gli_uguali(const QsoList& log, qsizetype da, const ChiaveDataOra& k)
{
    const auto pos = std::upper_bound(log.cbegin() + da, log.cend(), k,
                                      [](const ChiaveDataOra& x, const QsoPtr& q) { return precede(x, chiave_data_ora(*q)); });
    return pos - log.cbegin();
}

} // namespace

void inserisci_in_ordine(QsoList& log, const QsoList& nuovi)
{
    if (nuovi.isEmpty())
        return;
    const QsoList& vecchio = log;
    if (!in_ordine(vecchio)) {
        // Someone left the log out of order: the whole stable sort, with the keys read once.
        std::vector<Voce> tutte;
        tutte.reserve(vecchio.size() + nuovi.size());
        for (const QsoPtr& q : vecchio)
            tutte.push_back({chiave_data_ora(*q), q});
        for (const QsoPtr& q : nuovi)
            tutte.push_back({chiave_data_ora(*q), q});
        std::stable_sort(tutte.begin(), tutte.end(), voce_minore);
        QsoList out;
        out.reserve(static_cast<qsizetype>(tutte.size()));
        for (Voce& v : tutte)
            out.append(std::move(v.q));
        log = std::move(out);
        return;
    }

    // Each new one after every old record of a key not greater than its own: what the stable
    // sort of the appended log would give.
    QsoList out;
    out.reserve(vecchio.size() + nuovi.size());
    qsizetype da = 0;
    for (Voce& v : arrivi_in_ordine(nuovi)) {
        const qsizetype pos = dopo_gli_uguali(vecchio, da, v.k);
        for (; da != pos; ++da)
            out.append(vecchio[da]);
        out.append(std::move(v.q));
    }
    for (; da != vecchio.size(); ++da)
        out.append(vecchio[da]);
    log = std::move(out);
}

std::optional<std::vector<qsizetype>> OrdineLog::inserisci(QsoList& log, const QsoList& nuovi)
{
    if (nuovi.isEmpty())
        return std::vector<qsizetype>{};
    if (!stessi_record(log, m_record, m_versioni)) {
        // Another road has changed the log since: its order is read again, once.
        m_record.clear();
        m_versioni.clear();
        const bool ordinato = in_ordine(log);
        if (!ordinato)
            inserisci_in_ordine(log, nuovi);
        m_record.reserve(log.size());
        m_versioni.reserve(log.size());
        for (const QsoPtr& q : log) {
            m_record.push_back(q.get());
            m_versioni.push_back(q ? q->versione() : 0);
        }
        if (!ordinato)
            return std::nullopt;
    }

    std::vector<Voce> arrivi = arrivi_in_ordine(nuovi);
    // Where each goes among the old records, in the order of arrival.
    std::vector<qsizetype> dove;
    dove.reserve(arrivi.size());
    qsizetype da = 0;
    for (const Voce& v : arrivi)
        dove.push_back(da = dopo_gli_uguali(log, da, v.k));
    std::vector<qsizetype> posizioni;
    posizioni.reserve(arrivi.size());
    for (std::size_t j = 0; j < arrivi.size(); ++j)
        posizioni.push_back(dove[j] + qsizetype(j));

    if (arrivi.size() <= 16) {
        // A few: into their places, the last first, so that the places found stay right.
        for (std::size_t j = arrivi.size(); j-- > 0;) {
            const auto p = std::ptrdiff_t(dove[j]);
            m_record.insert(m_record.begin() + p, arrivi[j].q.get());
            m_versioni.insert(m_versioni.begin() + p, arrivi[j].q->versione());
            log.insert(dove[j], std::move(arrivi[j].q));
        }
        return posizioni;
    }
    // Many: one pass that copies the old records with what is remembered of them.
    const qsizetype n = log.size();
    const std::size_t totale = std::size_t(n) + arrivi.size();
    QsoList out;
    out.reserve(qsizetype(totale));
    std::vector<const Qso*> record;
    std::vector<std::uint64_t> versioni;
    record.reserve(totale);
    versioni.reserve(totale);
    da = 0;
    const auto copia_fino_a = [&](qsizetype a) {
        for (qsizetype i = da; i < a; ++i)
            out.append(log[i]);
        record.insert(record.end(), m_record.begin() + da, m_record.begin() + a);
        versioni.insert(versioni.end(), m_versioni.begin() + da, m_versioni.begin() + a);
        da = a;
    };
    for (std::size_t j = 0; j < arrivi.size(); ++j) {
        copia_fino_a(dove[j]);
        record.push_back(arrivi[j].q.get());
        versioni.push_back(arrivi[j].q->versione());
        out.append(std::move(arrivi[j].q));
    }
    copia_fino_a(n);
    log = std::move(out);
    m_record = std::move(record);
    m_versioni = std::move(versioni);
    return posizioni;
}

} // namespace ludrano
