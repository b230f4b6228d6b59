/*
 * Keeps a TCP session with a DX cluster node: it connects, sends the callsign as login, splits the
 * received bytes into lines and queues each line that parses as a spot. Every connection is an
 * attempt object. m_attivo is the one whose events count, while m_tenuto is the last one that
 * connected and is the one operator lines are sent through. A loss or a failure clears m_attivo,
 * reports a state and starts a countdown, which ends in a signal asking the listener to call
 * connetti() again. Handlers compare their attempt with m_attivo first, so late events of a
 * replaced one do nothing.
 */
#include "net/dxcluster.h"

#include "config.h"
#include "core/orologio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <array>

namespace ludrano {

namespace {

// Limits in kHz, both ends included. The ranges do not overlap, so a frequency has at most one
// band.
constexpr BandaCluster kBande[] = {
    {u"160M", 1800, 2000},       {u"80M", 3500, 4000},     {u"60M", 5250, 5450},
    {u"40M", 7000, 7300},        {u"30M", 10100, 10150},   {u"20M", 14000, 14350},
    {u"17M", 18068, 18168},      {u"15M", 21000, 21450},   {u"12M", 24890, 24990},
    {u"10M", 28000, 29700},      {u"6M", 50000, 54000},    {u"2M", 144000, 148000},
    {u"70CM", 420000, 450000},   {u"23CM", 1240000, 1300000},
};

// Upper case, because the comment is upper-cased before the search. The order decides when a
// comment names several modes: "CW not FT8" gives FT8.
constexpr std::array kParoleModo = {u"FT8", u"FT4", u"CW", u"SSB", u"RTTY", u"PSK",
                                    u"JT65", u"MSK144", u"SSTV", u"AM", u"FM"};

// Words of a prompt still waiting on its line, and of a banner line, that ask for the login.
constexpr std::array kParolePrompt = {u"login:", u"call:", u"callsign:", u"please enter", u"your call",
                                      u"enter your"};
// Both word lists are lower case and are compared with lower-cased text.
constexpr std::array kParoleBanner = {u"login", u"callsign", u"enter your call", u"your call"};

// \w and \d of any script, as the node's text may hold them.
const QRegularExpression& re_corpo()
{
    // Groups: spotter, frequency, DX call, rest. "SPOTTER: 14025.0 DXCALL CQ 1234Z" gives
    // "SPOTTER", "14025.0", "DXCALL" and "CQ 1234Z"; the colon falls to the separator. Something
    // must follow the DX call, as the text comes trimmed and the pattern wants a space after it.
    static const QRegularExpression re(QStringLiteral(R"(^([\w/\-#]+)[:\s]+([\d.]+)\s+([\w/\-]+)\s+(.*)$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& re_ora()
{
    // Matches at the end of the text only, so four digits in the middle of a comment are not taken
    // as the time.
    static const QRegularExpression re(QStringLiteral(R"((\d{4})Z?\s*$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

template <std::size_t N>
bool contiene_una(const QString& testo, const std::array<const char16_t*, N>& parole)
{
    for (const char16_t* p : parole)
        if (testo.contains(QStringView(p)))
            return true;
    return false;
}

StatoCluster stato_con_connetti(QString testo, const char* colore)
{
    return {std::move(testo), QString::fromLatin1(colore), T("dxc_connetti"), QStringLiteral("#276749"),
            QStringLiteral("#2F855A"), true};
}

// Qt's text for an error that has no code of its own, in English and as Qt translated it.
bool testo_qt(const QString& testo, const char* inglese)
{
    // The context must be the one Qt files these messages under. Without a loaded catalogue
    // translate() gives the English text back.
    return testo == QLatin1String(inglese) ||
           testo == QCoreApplication::translate("QNativeSocketEngine", inglese);
}

StatoCluster stato_disconnesso()
{
    return stato_con_connetti(T("dxc_disconnesso"), "grey");
}

} // namespace

// A view that owns nothing; kBande has static storage, so it stays valid for the whole run.
const std::span<const BandaCluster> BANDE_CLUSTER(kBande);

// 14074 gives 20M and 14350 still does; 14350.5 lies in no range and gives "?".
QString _freq_to_banda(double khz)
{
    for (const BandaCluster& b : kBande)
        if (khz >= b.da_khz && khz <= b.a_khz)
            return b.nome.toString();
    return QStringLiteral("?");
}

// Judges by the comment alone, and returns an empty string when it names no listed mode.
QString _deduci_modo(double, const QString& commento)
{
    const QString maiuscolo = commento.toUpper();
    for (const char16_t* parola : kParoleModo)
        if (maiuscolo.contains(QStringView(parola)))
            return QString::fromUtf16(parola);
    return {};
}

std::optional<double> khz_da_testo(QStringView testo)
{
    QString ascii;
    ascii.reserve(testo.size());
    int punti = 0;
    bool cifre = false;
    for (QChar c : testo) {
        if (c.isDigit()) {
            ascii.append(QChar(u'0' + c.digitValue()));
            cifre = true;
        } else if (c == u'.' && ++punti == 1) {
            ascii.append(c);
        } else {
            return std::nullopt;
        }
    }
    if (!cifre)
        return std::nullopt;
    // "14025." and ".5" are numbers too; QString::toDouble wants a digit after the point.
    if (ascii.endsWith(u'.'))
        ascii.append(u'0');
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// Stricter than khz_da_testo(): ASCII digits only, with at most one point. "14025.5" passes, "."
// and "14.025.5" do not.
bool frequenza_spot_valida(QStringView testo)
{
    int punti = 0;
    bool cifre = false;
    for (QChar c : testo) {
        if (c >= u'0' && c <= u'9')
            cifre = true;
        else if (c != u'.' || ++punti > 1)
            return false;
    }
    return cifre;
}

// The marker may stand anywhere in the line, so text in front of it is skipped. Returns nothing
// for a line that is no spot.
std::optional<Spot> _parse_riga(const QString& riga)
{
    const qsizetype inizio = riga.indexOf(u"DX de");
    if (inizio < 0)
        return std::nullopt;
    const QString corpo = riga.mid(inizio + 5).trimmed();
    const QRegularExpressionMatch m = re_corpo().match(corpo);
    if (!m.hasMatch())
        return std::nullopt;
    const QString freq = m.captured(2);
    // The pattern accepts any run of digits and points, so the conversion can still fail and drop
    // the line.
    const std::optional<double> khz = khz_da_testo(freq);
    if (!khz)
        return std::nullopt;

    const QString resto = m.captured(4);
    QString ora;
    QString commento;
    const QRegularExpressionMatch t = re_ora().match(resto);
    if (t.hasMatch()) {
        ora = t.captured(1);
        // The comment ends where the time begins: "CQ 1234Z" leaves "CQ". A line without a time
        // gets the current UTC in the same four-digit form.
        commento = resto.left(t.capturedStart(0)).trimmed();
    } else {
        ora = adesso().toUTC().toString(QStringLiteral("HHmm"));
        commento = resto.trimmed();
    }

    QString spotter = m.captured(1);
    if (spotter.endsWith(u':'))
        spotter.chop(1);
    Spot s;
    s.utc = ora.left(2) + u':' + ora.mid(2, 2);
    s.dx = m.captured(3).toUpper();
    // The frequency stays as the node wrote it; the number serves to find the band.
    s.freq = freq;
    s.banda = _freq_to_banda(*khz);
    s.modo = _deduci_modo(*khz, commento);
    s.spotter = spotter.toUpper();
    s.commento = commento;
    return s;
}

QString motivo_errore(QAbstractSocket::SocketError errore, const QString& testo_socket)
{
    switch (errore) {
    case QAbstractSocket::ConnectionRefusedError:
        return T("dxc_err_rifiutata");
    case QAbstractSocket::HostNotFoundError:
        return T("dxc_err_host");
    case QAbstractSocket::RemoteHostClosedError:
        return T("dxc_err_chiusa");
    case QAbstractSocket::SocketTimeoutError:
        return T("dxc_err_timeout");
    case QAbstractSocket::NetworkError:
        // The system's "no route" and "unreachable" answers all come as a network error.
        if (testo_qt(testo_socket, "Host unreachable"))
            return T("dxc_err_no_route");
        if (testo_qt(testo_socket, "Network unreachable"))
            return T("dxc_err_rete");
        if (testo_qt(testo_socket, "Connection timed out"))
            return T("dxc_err_timeout");
        break;
    default:
        break;
    }
    return testo_socket;
}

// Doubles from 5 seconds: attempts 1, 2 and 3 wait 5, 10 and 20, and from the fourth on 40 is cut
// to 30. The clamp also keeps the shift in range for any count.
int ritardo_riconnessione_s(int tentativo)
{
    const int esponente = std::clamp(tentativo - 1, 0, 3);
    return std::min(30, 5 * (1 << esponente));
}

// Gives the next complete line without its LF (a CR stays), skipping lines over MAX_RIGA. Call it
// until it returns nothing: only then are the consumed bytes removed, once for the whole batch.
std::optional<QByteArray> RigheCluster::prossima()
{
    for (qsizetype lf; (lf = m_buffer.indexOf('\n', m_inizio)) >= 0;) {
        const bool troppo_lunga = m_troncata || lf - m_inizio > MAX_RIGA;
        m_troncata = false;
        const qsizetype inizio = m_inizio;
        m_inizio = lf + 1;
        if (!troppo_lunga)
            return m_buffer.sliced(inizio, lf - inizio);
    }
    m_buffer.remove(0, m_inizio);
    m_inizio = 0;
    if (m_buffer.size() > MAX_RIGA) {
        // An unfinished line has outgrown the limit. Its tail is kept, so that coda() can still
        // see a prompt, and the flag makes the loop discard the line when its LF arrives.
        m_troncata = true;
        m_buffer = m_buffer.right(MAX_RIGA);
    }
    return std::nullopt;
}

// The unfinished last line, where a prompt without a line end waits. With no LF in the buffer,
// lastIndexOf() gives -1 and the whole buffer counts.
QByteArray RigheCluster::coda() const
{
    return m_buffer.sliced(m_buffer.lastIndexOf('\n') + 1).right(MAX_RIGA);
}

// One connection attempt: its socket, its timers and what it has read. It dies when it fails,
// when the operator disconnects, or when the next connection is made.
class DxClusterLink::Tentativo : public QObject {
public:
    explicit Tentativo(QObject* parent) : QObject(parent), sock(new QTcpSocket(this))
    {
        timeout_connessione.setSingleShot(true);
        lettura.setSingleShot(true);
    }

    QTcpSocket* sock;
    QTimer timeout_connessione;
    QTimer lettura; // restarted by every read: when it fires, a read timed out
    QElapsedTimer dal_collegamento;
    QString host;
    QString callsign;
    RigheCluster righe;
    // Decides whether a socket error means a failed attempt or a lost connection.
    bool collegata = false;
    bool login_inviato = false;
};

DxClusterLink::DxClusterLink(CodaSpot& coda, TempiCluster tempi, QObject* parent)
    : QObject(parent), m_coda(coda), m_tempi(tempi), m_auto([] { return true; })
{
    m_conto.setSingleShot(true);
    connect(&m_conto, &QTimer::timeout, this, &DxClusterLink::passo_conto);
}

DxClusterLink::~DxClusterLink()
{
    // The attempts die with this object; their sockets must not report into it meanwhile.
    // Every other attempt was already cut off when it was dropped or ended.
    for (Tentativo* t : {m_attivo, m_tenuto})
        if (t)
            t->sock->disconnect();
}

qsizetype DxClusterLink::byte_in_attesa() const
{
    return m_attivo ? m_attivo->righe.in_attesa() : 0;
}

void DxClusterLink::connetti(const QString& host, qint64 porta, const QString& callsign)
{
    m_conto.stop();
    emit stato({T("dxc_connessione"), QStringLiteral("#F6AD55"), std::nullopt, {}, {}, false});
    m_disconnessione_voluta = false;
    m_running = false;
    // A connection that is still held is not closed here: invia_riga() can use it until connessa()
    // replaces it.
    if (m_attivo != m_tenuto)
        dismetti(m_attivo);
    m_attivo = nullptr;

    auto* t = new Tentativo(this);
    t->host = host;
    t->callsign = callsign;
    m_attivo = t;
    // Checked before the cast to quint16, which would wrap 65559 to 23. The attempt must already
    // be m_attivo, or fallita() would ignore it.
    if (porta < 0 || porta > 65535) {
        fallita(t, T("dxc_err_porta"));
        return;
    }
    // Qt reads from the system no faster than this object takes the bytes.
    t->sock->setReadBufferSize(64 * 1024);
    connect(t->sock, &QTcpSocket::connected, t, [this, t] { connessa(t); });
    connect(t->sock, &QTcpSocket::readyRead, t, [this, t] { ricevi(t); });
    connect(t->sock, &QTcpSocket::disconnected, t, [this, t] {
        if (t->collegata)
            fine(t, T("dxc_err_chiusa"));
    });
    // After the connection is made, an error that leaves the socket connected does not end it; if
    // a close follows, the handler above does.
    connect(t->sock, &QAbstractSocket::errorOccurred, t, [this, t](QAbstractSocket::SocketError e) {
        if (!t->collegata)
            fallita(t, motivo_errore(e, t->sock->errorString()));
        else if (t->sock->state() != QAbstractSocket::ConnectedState)
            fine(t, motivo_errore(e, t->sock->errorString()));
    });
    connect(&t->timeout_connessione, &QTimer::timeout, t, [this, t] { fallita(t, T("dxc_err_timeout")); });
    connect(&t->lettura, &QTimer::timeout, t, [this, t] { silenzio(t); });
    // Started before connectToHost(), so the limit covers the host name lookup too.
    t->timeout_connessione.start(m_tempi.timeout_connessione_ms);
    t->sock->connectToHost(host, static_cast<quint16>(porta));
}

void DxClusterLink::disconnetti()
{
    m_disconnessione_voluta = true;
    m_running = false;
    m_conto.stop();
    m_tentativi = 0;
    m_motivo.clear();
    // When both pointers name the same attempt, the first call clears both and the second gets
    // null.
    dismetti(m_attivo);
    dismetti(m_tenuto);
    emit stato(stato_disconnesso());
}

void DxClusterLink::connessa(Tentativo* t)
{
    if (t != m_attivo)
        return;
    t->timeout_connessione.stop();
    t->collegata = true;
    // The previous connection is given up only now that the new one stands.
    if (m_tenuto != t)
        dismetti(m_tenuto);
    m_tenuto = t;
    m_running = true;
    m_tentativi = 0;
    m_motivo.clear();
    t->dal_collegamento.start();
    t->lettura.start(m_tempi.timeout_lettura_ms);
    emit stato({T("dxc_connesso", {{"host", t->host}}), QStringLiteral("#48BB78"), T("dxc_disconnetti"),
                QStringLiteral("#9C4221"), QStringLiteral("#7B3618"), true});
}

void DxClusterLink::ricevi(Tentativo* t)
{
    if (t != m_attivo)
        return;
    t->lettura.start(m_tempi.timeout_lettura_ms);
    t->righe.aggiungi(t->sock->readAll());

    // Looks at the unfinished line, since a prompt may come without a line end. A failed send has
    // already ended the connection, so nothing more is read.
    if (!t->login_inviato && contiene_una(QString::fromUtf8(t->righe.coda()).toLower(), kParolePrompt) &&
        !invia_login(t))
        return;

    while (std::optional<QByteArray> riga = t->righe.prossima()) {
        riga_completa(t, *riga);
        if (t != m_attivo)
            return; // a failed login send ended this connection
    }
}

void DxClusterLink::riga_completa(Tentativo* t, const QByteArray& byte)
{
    const QString riga = QString::fromUtf8(byte).trimmed();
    // A line that triggers the login is not parsed as a spot. Once the login is sent, these words
    // no longer matter.
    if (!t->login_inviato && contiene_una(riga.toLower(), kParoleBanner)) {
        invia_login(t);
        return;
    }
    if (std::optional<Spot> s = _parse_riga(riga))
        m_coda.aggiungi(std::move(*s));
}

// False means the write failed and fine() has already run, so the caller must stop using the
// connection. A login already sent counts as success.
bool DxClusterLink::invia_login(Tentativo* t)
{
    if (t->login_inviato)
        return true;
    t->login_inviato = true;
    const QByteArray riga = (t->callsign + QStringLiteral("\r\n")).toUtf8();
    if (t->sock->write(riga) != riga.size()) {
        fine(t, motivo_errore(t->sock->error(), t->sock->errorString()));
        return false;
    }
    t->sock->flush();
    return true;
}

// Silence does not end the connection. A node that asks for nothing gets the callsign at the first
// read timeout past the limit: with timeouts every 5 s and a limit of 12 s, at about 15 s.
void DxClusterLink::silenzio(Tentativo* t)
{
    if (t != m_attivo)
        return;
    if (!t->login_inviato && t->dal_collegamento.elapsed() > m_tempi.login_silenzioso_ms && !invia_login(t))
        return;
    t->lettura.start(m_tempi.timeout_lettura_ms);
}

void DxClusterLink::fine(Tentativo* t, const QString& motivo)
{
    if (t != m_attivo)
        return;
    // Cleared first, so one loss is reported once. The object stays in m_tenuto, because callers
    // up the stack still use it and invia_riga() can still quote its socket's error.
    m_attivo = nullptr;
    t->collegata = false;
    t->lettura.stop();
    t->sock->disconnect();
    t->sock->abort();
    m_running = false;
    m_motivo = motivo;
    emit stato(stato_con_connetti(T("dxc_disconnesso") + QStringLiteral(": ") + motivo, "grey"));
    _pianifica_riconnessione();
}

void DxClusterLink::fallita(Tentativo* t, const QString& errore)
{
    if (t != m_attivo)
        return;
    dismetti(t);
    m_running = false;
    m_motivo = errore;
    emit stato(stato_con_connetti(QStringLiteral("✗ ") + errore, "#FC8181"));
    _pianifica_riconnessione();
}

void DxClusterLink::dismetti(Tentativo* t)
{
    if (!t)
        return;
    if (m_attivo == t)
        m_attivo = nullptr;
    if (m_tenuto == t)
        m_tenuto = nullptr;
    t->timeout_connessione.stop();
    t->lettura.stop();
    // Drops the signal connections, not the network link, and must precede abort(), whose signals
    // would otherwise come back into this object.
    t->sock->disconnect();
    t->sock->abort();
    // Deferred, because the call may come from a signal of this very socket.
    t->deleteLater();
}

// Returns an empty string on success, else the reason. Success means Qt took all the bytes for
// sending, not that the node got them.
QString DxClusterLink::invia_riga(const QString& testo)
{
    if (!m_tenuto)
        return QStringLiteral("Socket is not connected");
    QString riga = testo;
    // Line breaks become spaces, so one call sends one line: "a", LF, "b" goes out as "a b".
    riga.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray byte = (riga + QStringLiteral("\r\n")).toUtf8();
    QTcpSocket* sock = m_tenuto->sock;
    if (sock->state() != QAbstractSocket::ConnectedState)
        return sock->error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("Socket is not connected")
                                                                    : sock->errorString();
    if (sock->write(byte) != byte.size())
        return sock->errorString();
    sock->flush();
    return {};
}

void DxClusterLink::_pianifica_riconnessione()
{
    if (m_disconnessione_voluta || !m_auto())
        return;
    // Grows with each failure or loss until a connection succeeds or the operator disconnects.
    ++m_tentativi;
    m_secondi_rimasti = ritardo_riconnessione_s(m_tentativi);
    passo_conto();
}

// Runs once at the start and then at each timer step: from 5 it shows 5, 4, 3, 2, 1, and the sixth
// call asks for the connection.
void DxClusterLink::passo_conto()
{
    if (m_disconnessione_voluta)
        return;
    if (m_secondi_rimasti <= 0) {
        emit stato(stato_con_connetti(T("dxc_riconnetto"), "#F6AD55"));
        emit riconnetti_ora();
        // Nothing may follow the signal, as its receiver may already have called connetti().
        return;
    }
    // The reason stays in front of the countdown, so the operator sees why it runs.
    const QString conto = T("dxc_riconnetto_tra", {{"s", m_secondi_rimasti}, {"n", m_tentativi}});
    emit stato(stato_con_connetti(m_motivo.isEmpty() ? conto : QStringLiteral("✗ ") + m_motivo + QStringLiteral(" · ") + conto,
                                  "#F6AD55"));
    --m_secondi_rimasti;
    m_conto.start(m_tempi.passo_conto_ms);
}

} // namespace ludrano
