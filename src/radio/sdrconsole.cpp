/*
 * Talks to a CAT server over a serial port, one command and one reply at a time. The reading
 * methods and set_freq go through _invia, which opens the port if necessary, discards old input,
 * writes the command and gathers bytes until a semicolon or the time limit; small parsers then
 * turn the reply into a value, or into nothing when its form is wrong. A port failure drops _ser,
 * so the next command opens it afresh. Once m_interrotto is set, nothing clears it and later
 * commands are refused.
 */
#include "radio/sdrconsole.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <limits>

namespace ludrano {

namespace {

// The mode digit of the TS-2000 "MD" reply.
std::optional<QString> modo_da_codice(QStringView codice)
{
    static const struct {
        const char16_t* codice;
        const char* modo;
    } kModi[] = {{u"1", "LSB"}, {u"2", "USB"}, {u"3", "CW"},   {u"4", "FM"},
                 {u"5", "AM"},  {u"6", "RTTY"}, {u"7", "CW"}, {u"9", "RTTY"}};
    // The whole code must match, so an empty body or one with extra characters gives no mode. CW
    // and RTTY each have two codes, so the name cannot be turned back into the digit that was
    // read.
    for (const auto& m : kModi)
        if (codice == m.codice)
            return QString::fromLatin1(m.modo);
    return std::nullopt;
}

// The text between a reply's two command letters and its ";", when the reply has that form.
std::optional<QStringView> corpo(const QString& risposta, QStringView lettere)
{
    if (risposta.size() < lettere.size() + 1 || !risposta.startsWith(lettere) || !risposta.endsWith(u';'))
        return std::nullopt;
    // "FA00014074000;" gives "00014074000". The result is a view into risposta, so the caller must
    // keep that string alive while using it.
    return QStringView(risposta).mid(lettere.size(), risposta.size() - lettere.size() - 1);
}

// Decimal digits only, at least one, as a value that does not overflow.
std::optional<Hz> cifre(QStringView testo)
{
    if (testo.isEmpty())
        return std::nullopt;
    Hz valore = 0;
    for (QChar c : testo) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int cifra = c.unicode() - u'0';
        // Tested before multiplying, so the overflow never takes place. If the maximum were 127,
        // then 12 could take a 7, since (127 - 7) / 10 is 12, but not an 8, since (127 - 8) / 10
        // is 11.
        if (valore > (std::numeric_limits<Hz>::max() - cifra) / 10)
            return std::nullopt;
        valore = valore * 10 + cifra;
    }
    return valore;
}

// The largest frequency the set command's eleven digits can carry.
constexpr Hz kFreqMassima = 99'999'999'999;

} // namespace

SDRConsoleControl::SDRConsoleControl(QString porta_, int baud_, TempiCat tempi)
    : porta(std::move(porta_)), baud(baud_), m_tempi(tempi)
{
}

SDRConsoleControl::~SDRConsoleControl()
{
    _chiudi();
}

void SDRConsoleControl::imposta_porta(const QString& nuova_porta, int nuovo_baud)
{
    // The old port has to go first: _assicura accepts any open port and would keep using it under
    // the new name. The new one opens with the next command.
    _chiudi();
    porta = nuova_porta;
    if (nuovo_baud != 0)
        baud = nuovo_baud;
}

bool SDRConsoleControl::disponibile()
{
    return true; // the serial-port facility is part of this build on every system
}

bool SDRConsoleControl::connetti(bool)
{
    if (!disponibile())
        return false;
    if (_ser && _ser->isOpen())
        return true;
    // Configured in a local pointer and moved into _ser only once open, so a failed attempt leaves
    // _ser null.
    auto ser = std::make_unique<QSerialPort>();
    ser->setPortName(porta);
    ser->setBaudRate(baud);
    ser->setDataBits(QSerialPort::Data8);
    ser->setParity(QSerialPort::NoParity);
    ser->setStopBits(QSerialPort::OneStop);
    ser->setFlowControl(QSerialPort::NoFlowControl);
    if (!ser->open(QIODevice::ReadWrite)) {
        _ser.reset();
        return false;
    }
    _ser = std::move(ser);
    return true;
}

bool SDRConsoleControl::_assicura()
{
    return (_ser && _ser->isOpen()) || connetti(true);
}

void SDRConsoleControl::_chiudi()
{
    if (!_ser)
        return;
    if (_ser->isOpen())
        _ser->close();
    _ser.reset();
}

SDRConsoleControl::Scambio SDRConsoleControl::_invia(const QByteArray& comando)
{
    if (m_interrotto || !_assicura())
        return {};
    // A wait that runs out sets TimeoutError, which is ordinary here and must not close the port.
    const auto guasto = [this] {
        const auto e = _ser->error();
        return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
    };
    const auto fallito = [this] {
        _chiudi();
        return Scambio{};
    };

    // Whatever the server sent before this command is not its reply.
    _ser->clearError();
    _ser->readAll();
    _ser->clear(QSerialPort::Input);
    if (guasto() || _ser->write(comando) != comando.size())
        return fallito();
    if (_ser->bytesToWrite() > 0 && !_ser->waitForBytesWritten(m_tempi.lettura_ms))
        return fallito();

    QByteArray risposta;
    QElapsedTimer attesa;
    attesa.start();
    while (attesa.elapsed() < m_tempi.risposta_ms) {
        if (_ser->bytesAvailable() == 0) {
            // With the default limits, 900 ms into the wait this leaves 100 ms rather than a full
            // 200. The lower bound of 1 matters because a negative timeout would make Qt wait
            // without end.
            const int resto = m_tempi.risposta_ms - static_cast<int>(attesa.elapsed());
            if (!_ser->waitForReadyRead(std::clamp(resto, 1, m_tempi.lettura_ms))) {
                if (guasto())
                    return fallito();
                _ser->clearError();
                // Looked at after each quiet wait, so an interruption is noticed within about one
                // lettura_ms while the server is silent.
                if (m_interrotto)
                    break;
                continue;
            }
        }
        // Reading one byte at a time stops exactly at the semicolon; anything after it is
        // discarded by the next command.
        char c;
        if (!_ser->getChar(&c))
            continue;
        risposta += c;
        if (c == ';')
            break;
    }

    QString testo;
    testo.reserve(risposta.size());
    // Bytes outside ASCII become a replacement character, which no parser above accepts as a digit
    // or mode.
    for (const char c : risposta)
        testo += static_cast<unsigned char>(c) < 0x80 ? QChar(QLatin1Char(c)) : QChar(QChar::ReplacementCharacter);
    // The first member stays true even without a reply, and set_freq counts that as success.
    return {true, testo};
}

std::optional<Hz> SDRConsoleControl::leggi_frequenza(const char* comando)
{
    const QString lettere = QString::fromLatin1(comando, 2);
    const auto risposta = _invia(QByteArray(comando));
    const auto testo = corpo(risposta.risposta, lettere);
    return testo ? cifre(*testo) : std::nullopt;
}

std::optional<Hz> SDRConsoleControl::get_freq()
{
    return leggi_frequenza("FA;");
}

std::pair<std::optional<Hz>, std::optional<Hz>> SDRConsoleControl::get_freq_ab()
{
    const auto a = get_freq();
    return {a, leggi_frequenza("FB;")};
}

std::optional<QString> SDRConsoleControl::get_modo()
{
    const auto risposta = _invia(QByteArrayLiteral("MD;"));
    const auto codice = corpo(risposta.risposta, u"MD");
    return codice ? modo_da_codice(*codice) : std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>> SDRConsoleControl::get_modo_ab()
{
    const auto modo = get_modo();
    return {modo, modo};
}

bool SDRConsoleControl::set_freq(Hz hz)
{
    // A frequency the eleven digits cannot carry is refused rather than sent malformed.
    if (hz <= 0 || hz > kFreqMassima || !_assicura())
        return false;
    // Padded with zeros to eleven digits: 14074000 is sent as "FA00014074000;".
    const QByteArray comando = QStringLiteral("FA%1;").arg(hz, 11, 10, QLatin1Char('0')).toLatin1();
    return _invia(comando).scritto;
}

bool SDRConsoleControl::set_modo(const QString&, bool)
{
    return false;
}

bool SDRConsoleControl::qsy(Hz hz, const std::optional<QString>&, bool, bool)
{
    return set_freq(hz);
}

std::optional<bool> SDRConsoleControl::is_split()
{
    return false;
}

std::optional<bool> SDRConsoleControl::toggle_split()
{
    return std::nullopt;
}

bool SDRConsoleControl::vfo_swap()
{
    return false;
}

std::optional<QString> SDRConsoleControl::nome_radio()
{
    return QStringLiteral("SDR Console");
}

bool SDRConsoleControl::chiudi_omnirig(bool)
{
    _chiudi();
    return false;
}

} // namespace ludrano
