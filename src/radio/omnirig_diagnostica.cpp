/*
 * Turns what OmniRig has on disk and what its attached rig answers into short diagnostic texts.
 * The configuration report locates the program and the Rigs folder first, then reads the live rig,
 * and last joins that folder with the selected rig file to list the modes found there. The split
 * report and the raw split value use the live rig alone. _rig is read only after _assicura()
 * succeeds; when it fails, a report leaves those lines out or ends early.
 */
#include "radio/omnirig_diagnostica.h"

#include "core/adif.h"
#include "radio/omnirig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace ludrano {

namespace {

// PM_MODI ranks the digital modes first for decoding, so the listing needs an order of its own: a
// file with [pmDIG_U] and [pmCW_U] gives pmCW_U first. A name that PM_MODI lacks would drop out
// silently.
constexpr const char* kOrdineModi[] = {"pmCW_U", "pmCW_L", "pmSSB_U", "pmSSB_L",
                                       "pmDIG_U", "pmDIG_L", "pmAM",    "pmFM"};

// An empty path counts as missing, so callers may pass the results of locale() and ambiente()
// unchecked.
bool esiste_cartella(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString esadecimale(std::int64_t v)
{
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart and
    // negating it would overflow. -32768 reads "-0x8000".
    const qulonglong assoluto = v < 0 ? 0ULL - static_cast<qulonglong>(v) : static_cast<qulonglong>(v);
    return (v < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) + QString::number(assoluto, 16);
}

} // namespace

ModiSupportati _modi_supportati_da_ini(const QString& path_ini)
{
    QFile file(path_ini);
    if (path_ini.isEmpty() || !QFileInfo(path_ini).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString testo = adif::decodifica_utf8(file.readAll(), adif::AltriByte::Scartati);
    ModiSupportati modi;
    for (const char* nome : kOrdineModi) {
        // The brackets are part of the search, so a parameter name mentioned without them does not
        // count.
        if (!testo.contains(u'[' + QString::fromLatin1(nome) + u']'))
            continue;
        for (const ParametroModo& p : OmniRigControl::PM_MODI)
            if (std::string_view(p.nome) == nome)
                modi.append({QString::fromLatin1(p.nome), QString::fromLatin1(p.modo)});
    }
    return modi;
}

// The first existing folder wins: the operator's own, those beside the program, the fixed and
// per-user places, then a scan. *errore is written only when the scan meets an unreadable root; a
// plain miss returns nothing and leaves it untouched.
std::optional<QString> OmniRigControl::_trova_cartella_rigs(QString* errore)
{
    if (esiste_cartella(rigs_path))
        return rigs_path;

    QStringList candidati;
    if (const auto exe = _trova_omnirig_exe()) {
        const QDir cartella_exe(QFileInfo(*exe).path());
        candidati << cartella_exe.filePath(QStringLiteral("Rigs")) << cartella_exe.filePath(QStringLiteral("rigs"));
    }
    candidati << locale("C:\\Program Files\\OmniRig\\Rigs") << locale("C:\\Program Files (x86)\\OmniRig\\Rigs")
              << locale("C:\\OmniRig\\Rigs");
    for (const char* variabile : {"APPDATA", "LOCALAPPDATA", "PROGRAMDATA"}) {
        // An unset variable must be skipped: joined to an empty base, the path would be relative
        // to the current directory.
        const QString base = m_host->ambiente(QString::fromLatin1(variabile));
        if (!base.isEmpty())
            candidati << QDir(base).filePath(QStringLiteral("OmniRig/Rigs"));
    }
    candidati << locale("C:\\Program Files\\Afreet\\OmniRig\\Rigs")
              << locale("C:\\Program Files (x86)\\Afreet\\OmniRig\\Rigs");
    for (const QString& c : candidati)
        if (esiste_cartella(c))
            return c;

    // Last resort: any folder named like OmniRig under the usual roots that holds a Rigs folder.
    const QStringList radici = {locale("C:\\Program Files"), locale("C:\\Program Files (x86)"),
                                m_host->ambiente(QStringLiteral("APPDATA")),
                                m_host->ambiente(QStringLiteral("LOCALAPPDATA"))};
    for (const QString& radice : radici) {
        if (!esiste_cartella(radice))
            continue;
        const QFileInfo info(radice);
        // Tested beforehand because entryList() gives an empty list for a folder it cannot read,
        // which would pass for "nothing found". The roots after this one are not tried.
        if (!info.isReadable() || !info.isExecutable()) {
            if (errore)
                *errore = QStringLiteral("Accesso negato: '%1'").arg(radice);
            return std::nullopt;
        }
        const QDir dir(radice);
        // Hidden and system entries are included, and files too; a file whose name matches falls
        // out below, having no Rigs folder under it. Unsorted means that among several matches the
        // file system's order decides.
        const auto voci = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Unsorted);
        for (const QString& voce : voci) {
            if (!voce.contains(QStringLiteral("omnirig"), Qt::CaseInsensitive))
                continue;
            const QString rigs = QDir(dir.filePath(voce)).filePath(QStringLiteral("Rigs"));
            if (esiste_cartella(rigs))
                return rigs;
        }
    }
    return std::nullopt;
}

std::optional<QString> OmniRigControl::diagnostica_ini(QString* errore)
{
    QStringList righe;
    const auto exe = _trova_omnirig_exe();
    righe << QStringLiteral("OmniRig.exe: ") + exe.value_or(QStringLiteral("NON TROVATO"));
    righe << QStringLiteral("In esecuzione: ") + (_omnirig_in_esecuzione() ? QStringLiteral("sì") : QStringLiteral("no"));

    QString errore_rigs;
    const auto rigs = _trova_cartella_rigs(&errore_rigs);
    // The local text tells a failed search from an empty one even when the caller passes no
    // errore: a failure ends the report, a miss only prints "NON TROVATA".
    if (!errore_rigs.isEmpty()) {
        if (errore)
            *errore = errore_rigs;
        return std::nullopt;
    }
    righe << QStringLiteral("Cartella Rigs: ") + rigs.value_or(QStringLiteral("NON TROVATA"));

    if (_assicura()) {
        for (const char* membro : {"RigType", "DeviceName"}) {
            const auto lettura = _rig->proprieta(QString::fromLatin1(membro));
            if (lettura.valore && !lettura.valore->toString().isEmpty())
                righe << QString::fromLatin1(membro) + QStringLiteral(" (COM): ") + lettura.valore->toString();
        }
        const auto stato = _rig->proprieta(QStringLiteral("StatusStr"));
        if (stato.valore)
            righe << QStringLiteral("Status (COM): ") + stato.valore->toString();
    }

    const auto radio = _radio_selezionata();
    righe << QStringLiteral("Radio dal config: ") + radio.value_or(QStringLiteral("NON RILEVATA"));
    if (rigs && radio) {
        // A missing file and one without known headers both give an empty list, and the heading is
        // then left out.
        const ModiSupportati modi = _modi_supportati_da_ini(QDir(*rigs).filePath(*radio));
        if (!modi.isEmpty()) {
            righe << QStringLiteral("Modi supportati dal file:");
            for (const auto& [nome, modo] : modi)
                righe << QStringLiteral("  ") + nome + QStringLiteral(" → ") + modo;
        }
    }
    return righe.join(u'\n');
}

QString OmniRigControl::diagnostica_split()
{
    if (!_assicura())
        return QStringLiteral("OmniRig non connesso.");
    QStringList righe;
    const auto split = _rig->proprieta(QStringLiteral("Split"));
    const auto valore = split.valore ? intero(*split.valore) : std::nullopt;
    if (valore) {
        // With split on, a value of 32768 (PM_SPLIT_ON) prints as ".Split = 32768  (hex 0x8000)".
        righe << QStringLiteral(".Split = %1  (hex %2)").arg(*valore).arg(esadecimale(*valore));
    } else {
        // A value that was read but is not whole gets its own label; otherwise the reading's error
        // type is shown, or "Errore" when that is empty.
        QString tipo = split.valore ? QStringLiteral("ValoreNonIntero") : split.tipo_errore;
        righe << QStringLiteral(".Split non leggibile (%1)").arg(tipo.isEmpty() ? QStringLiteral("Errore") : tipo);
    }
    for (const char* membro : {"Freq", "FreqA", "FreqB"}) {
        const auto lettura = _rig->proprieta(QString::fromLatin1(membro));
        righe << QStringLiteral("  .") + QString::fromLatin1(membro)
                     + (lettura.valore ? QStringLiteral(" = ") + lettura.valore->toString() : QStringLiteral(" → n/d"));
    }
    QStringList metodi;
    for (const char* metodo : {"SetSplit", "SetSplitMode", "SetSimplexMode"})
        if (_rig->offre(QString::fromLatin1(metodo)))
            metodi << QString::fromLatin1(metodo);
    righe << QStringLiteral("Metodi: ") + metodi.join(QStringLiteral(", "));
    return righe.join(u'\n');
}

std::optional<std::int64_t> OmniRigControl::leggi_valore_split()
{
    if (!_assicura())
        return std::nullopt;
    return leggi_intero("Split");
}

} // namespace ludrano
