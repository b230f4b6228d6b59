/*
 * Answers the calls of an automation host from fields the test sets beforehand, and keeps a record
 * of creations, tool runs, launches and pauses. The process list is a single flag: a successful
 * launch sets it, a successful taskkill clears it, and tasklist reports it. One mutex guards the
 * records, and the test gets copies of them.
 */
#include "host_windows_scriptato.h"

#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace ludrano::test {

HostWindowsScriptato::HostWindowsScriptato(QString radice) : m_radice(std::move(radice)) {}

int HostWindowsScriptato::creazioni() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_creazioni;
}

QList<HostWindowsScriptato::Esecuzione> HostWindowsScriptato::esecuzioni() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_esecuzioni;
}

QList<QPair<QString, QString>> HostWindowsScriptato::avvii() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_avvii;
}

QList<int> HostWindowsScriptato::pause() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_pause;
}

std::shared_ptr<platform::AutomationObject> HostWindowsScriptato::crea(const QString& prog_id)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before any refusal: with creazioni_fallite at 2, calls 1 and 2 give null and call 3
    // gives the server. A call with another prog_id uses up a number too.
    ++m_creazioni;
    if (!com || prog_id != u"OmniRig.OmniRigX" || m_creazioni <= creazioni_fallite)
        return nullptr;
    return server;
}

std::optional<QString> HostWindowsScriptato::registro_classi(const QString& chiave)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps a missing key apart from one whose value is empty.
    if (!registro.contains(chiave))
        return std::nullopt;
    return registro.value(chiave);
}

platform::EsitoProcesso HostWindowsScriptato::esegui(const QString& strumento, const QStringList& argomenti,
                                                     int timeout_ms)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded first, so runs that fail by script still show in esecuzioni().
    m_esecuzioni.append({strumento, argomenti, timeout_ms});
    if (!strumenti_eseguibili)
        return {};
    if (strumento == u"tasklist") {
        const QString elenco = in_esecuzione
                                   ? QStringLiteral("\r\nImage Name   PID\r\n===========\r\nOmniRig.exe  4242 Console\r\n")
                                   : QStringLiteral("INFO: No tasks are running which match the specified criteria.\r\n");
        return {true, 0, elenco};
    }
    if (strumento == u"taskkill") {
        if (codice_taskkill == 0)
            in_esecuzione = false;
        return {true, codice_taskkill, {}};
    }
    return {};
}

bool HostWindowsScriptato::avvia(const QString& programma, const QString& cartella)
{
    // Sleeps before taking the mutex, so that launches can overlap and other calls go on
    // meanwhile.
    if (durata_avvio_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(durata_avvio_ms));
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_avvii.append({programma, cartella});
    if (avvio_riesce)
        in_esecuzione = true;
    return avvio_riesce;
}

QString HostWindowsScriptato::percorso_locale(const QString& percorso_windows) const
{
    // With radice "/tmp/r", "c:\Radio\a.exe" becomes "/tmp/r/C/Radio/a.exe": the drive letter is
    // put in upper case. A path without a drive and a slash comes back unchanged.
    static const QRegularExpression unita(QStringLiteral("^([A-Za-z]):[\\\\/](.*)$"));
    const auto m = unita.match(percorso_windows);
    if (!m.hasMatch())
        return percorso_windows;
    if (m_radice.isEmpty())
        return {};
    return m_radice + u'/' + m.captured(1).toUpper() + u'/' + m.captured(2).replace(u'\\', u'/');
}

void HostWindowsScriptato::pausa(int ms)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pause.append(ms);
}

} // namespace ludrano::test
