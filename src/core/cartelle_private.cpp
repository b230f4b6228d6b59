#include "core/cartelle_private.h"

#include "core/file_atomico.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace ludrano {

namespace {

const QString kPrefisso = QStringLiteral("adif_vek-privata-");
const QString kFileBlocco = QStringLiteral(".in_uso");

// A folder with no lock yet is one being made right now, unless it is older than this.
constexpr qint64 kNascitaMs = 60'000;

} // namespace

CartellaPrivata::CartellaPrivata(const QString& uso)
    : m_cartella(QDir::tempPath() + u'/' + kPrefisso + uso + QStringLiteral("-XXXXXX"))
{
    if (!m_cartella.isValid()) {
        m_errore = motivo_cartella(QDir::tempPath());
        return;
    }
    m_blocco = std::make_unique<QLockFile>(m_cartella.filePath(kFileBlocco));
    // Never stale by age: an import or an export may run for minutes.
    m_blocco->setStaleLockTime(0);
    if (!m_blocco->tryLock(0)) {
        m_errore = motivo_cartella(m_cartella.path());
        return;
    }
    m_valida = true;
}

CartellaPrivata::~CartellaPrivata()
{
    // A folder without its lock is left alone by other starts for a while: time enough to go.
    if (m_blocco)
        m_blocco->unlock();
    m_cartella.remove();
}

int rimuovi_cartelle_orfane()
{
    int rimosse = 0;
    QDir temp(QDir::tempPath());
    const QFileInfoList cartelle =
        temp.entryInfoList({kPrefisso + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& c : cartelle) {
        const QString blocco = QDir(c.absoluteFilePath()).filePath(kFileBlocco);
        if (!QFileInfo::exists(blocco)) {
            if (c.lastModified().msecsTo(QDateTime::currentDateTime()) < kNascitaMs)
                continue;
        } else {
            // Taken only when the program that holds it no longer runs.
            QLockFile l(blocco);
            l.setStaleLockTime(0);
            if (!l.tryLock(0))
                continue;
        }
        if (QDir(c.absoluteFilePath()).removeRecursively())
            ++rimosse;
    }
    return rimosse;
}

} // namespace ludrano
