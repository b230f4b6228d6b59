/*
 * Writes message fields in order into a big-endian QDataStream over a byte array, and sends the
 * result by UDP. The fields up to the contact's start come from one function, shared by the full
 * message and by the length measurement, so the two cannot drift apart.
 */
#include "datagrammi_wsjtx.h"

#include <QDataStream>
#include <QIODevice>
#include <QUdpSocket>

namespace ludrano::test {

namespace {

class Scrittore {
public:
    Scrittore() : m_s(&m_b, QIODevice::WriteOnly) { m_s.setByteOrder(QDataStream::BigEndian); }
    Scrittore& u32(quint32 v)
    {
        m_s << v;
        return *this;
    }
    Scrittore& u64(quint64 v)
    {
        m_s << v;
        return *this;
    }
    // utf8 strings go as QByteArray: a length, then the bytes; a null array as 0xFFFFFFFF.
    Scrittore& str(const std::optional<QByteArray>& v)
    {
        if (!v)
            m_s << quint32(0xFFFFFFFF);
        else
            m_s << *v;
        return *this;
    }
    // Julian day, milliseconds since midnight, time reference: 8 + 4 + 1 = 13 bytes. The default
    // 52260000 ms is 14:31:00.
    Scrittore& data_ora(quint64 jd, quint32 ms, quint8 riferimento_orario)
    {
        m_s << jd << ms << riferimento_orario;
        return *this;
    }
    QByteArray bytes() const { return m_b; }

private:
    // Declared before m_s, which is constructed on its address.
    QByteArray m_b;
    QDataStream m_s;
};

void fino_all_inizio(Scrittore& w, const QsoLoggedWsjtx& m)
{
    w.u32(m.magic).u32(m.schema).u32(m.tipo).str(m.id);
    w.data_ora(m.jd_off, m.ms_off, m.riferimento_orario).str(m.call).str(m.grid).u64(m.hz).str(m.modo);
    w.str(m.rst_inv).str(m.rst_ric).str(m.potenza).str(m.commento).str(m.nome);
    w.data_ora(m.jd_on, m.ms_on, m.riferimento_orario);
}

} // namespace

QByteArray QsoLoggedWsjtx::bytes() const
{
    Scrittore w;
    fino_all_inizio(w, *this);
    w.str(QByteArray("QX0VEK")).str(QByteArray("QX0VEK")).str(QByteArray("JN61"));
    // Null arrays, each written as the length 0xFFFFFFFF and no bytes.
    w.str(QByteArray()).str(QByteArray()).str(QByteArray());
    return w.bytes();
}

qsizetype QsoLoggedWsjtx::fine_campi_letti() const
{
    Scrittore w;
    fino_all_inizio(w, *this);
    return w.bytes().size();
}

QByteArray messaggio_wsjtx(quint32 tipo, const QByteArray& corpo)
{
    Scrittore w;
    w.u32(0xADBCCBDA).u32(3).u32(tipo).str(QByteArray("WSJT-X")).str(corpo);
    return w.bytes();
}

bool invia_datagramma(const QByteArray& d, quint16 porta, const QHostAddress& a)
{
    QUdpSocket s;
    // A failed send gives -1, which never equals a size.
    return s.writeDatagram(d, a, porta) == d.size();
}

quint16 porta_udp_libera()
{
    QUdpSocket s;
    // Port 0 lets the system choose; the socket closes on return, so another program can take the
    // port.
    s.bind(QHostAddress::AnyIPv4, 0);
    return s.localPort();
}

} // namespace ludrano::test
