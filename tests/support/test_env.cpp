/*
 * Gives tests small file and record helpers, a temporary HOME and a main window that cleans up
 * after itself. The two classes act on process-wide state, the environment and the window's static
 * timings, so what they set reaches code that takes no parameter for it.
 */
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace ludrano::test {

QStringList calls(const QsoList& l)
{
    QStringList out;
    for (const QsoPtr& q : l)
        out << q->get(u"call");
    return out;
}

QStringList campi(const Qso& q)
{
    QStringList out;
    for (int i = 0; i < q.size(); ++i)
        out << q.name_at(i) + u'=' + q.value_at(i).toString();
    return out;
}

QString dati_adif()
{
    return QStringLiteral(LUDRANO_TEST_DATA "/adif");
}

QString scrivi(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write fails the test as well, but the path is still returned and the test goes on.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray leggi(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TempHome::TempHome() : m_old(qgetenv("HOME"))
{
    qputenv("HOME", m_dir.path().toUtf8());
}

TempHome::~TempHome()
{
    // Runs before m_dir is destroyed, so HOME no longer names the folder when it is removed.
    qputenv("HOME", m_old);
}

Finestra::Finestra(bool profilo_all_avvio)
{
    // Set before the window is built, because its constructor takes no options. The destructor
    // does not put these two values back.
    LudranoApp::tempi.mostra_splash = false;
    LudranoApp::tempi.profilo_all_avvio = profilo_all_avvio;
    m_w = new LudranoApp;
    QCoreApplication::processEvents();
}

Finestra::~Finestra()
{
    // The QPointer is null when the window has already deleted itself, which avoids a second
    // delete.
    if (m_w) {
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
        delete m_w.data();
    }
}

} // namespace ludrano::test
