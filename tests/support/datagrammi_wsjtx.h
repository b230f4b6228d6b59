#pragma once
// Datagrams of WSJT-X's published UDP message protocol, built as WSJT-X writes them (Qt
// stream, big-endian), and a sender to a local port.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

namespace ludrano::test {

// A "QSO Logged" message (type 5); every field can be changed before it is written.
struct QsoLoggedWsjtx {
    quint32 magic = 0xADBCCBDA;
    quint32 schema = 3;
    quint32 tipo = 5;
    QByteArray id = "WSJT-X";
    quint64 jd_off = 2460000;
    quint32 ms_off = 52260000;
    QByteArray call = "k1abc";
    QByteArray grid = "fn42";
    quint64 hz = 14074000;
    QByteArray modo = "ft8";
    QByteArray rst_inv = "-10";
    QByteArray rst_ric = "-12";
    QByteArray potenza = "100";
    QByteArray commento = "tnx";
    std::optional<QByteArray> nome = QByteArray("Bob"); // nothing = a null string
    quint64 jd_on = 2460000;
    quint32 ms_on = 52200000;
    quint8 riferimento_orario = 1; // Qt::UTC

    // The whole message, the fields after the contact's start (operator, own call, own grid,
    // exchanges, propagation mode) included.
    QByteArray bytes() const;
    // The length of the message up to the end of the start date and time.
    qsizetype fine_campi_letti() const;
};

// A message of another type with only the common header (Heartbeat 0, Status 1, Decode 2).
QByteArray messaggio_wsjtx(quint32 tipo, const QByteArray& corpo = "WSJT-X");

// Sends a datagram from a socket of its own; true when it went out whole.
bool invia_datagramma(const QByteArray& d, quint16 porta, const QHostAddress& a = QHostAddress::LocalHost);

// A UDP port that was free a moment ago.
quint16 porta_udp_libera();

} // namespace ludrano::test
