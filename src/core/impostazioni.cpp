/*
 * Loads and saves three small JSON files, turning unusable content into defaults instead of
 * errors. Each reader first checks that the file parsed and that its top level has the expected
 * shape, then checks the type of every value it takes. The recent-files functions build on each
 * other: an addition rereads the stored list, puts the new path in front and writes the result
 * back. No state is kept between calls, so callers hold the working copies and pass them in.
 */
#include "core/impostazioni.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace ludrano::impostazioni {

namespace {

// A text key of the settings file: absent leaves `campo` empty, the wrong type stops the
// reading (false), a text outside `ammessi` (when given) is ignored.
bool leggi_testo(const json::Ordered& file, const char* chiave, QString& campo, const QStringList& ammessi = {})
{
    const auto it = file.find(chiave);
    // A JSON null counts as an absent key, so the reading goes on to the next one.
    if (it == file.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    const QString v = QString::fromStdString(it->get<std::string>());
    // The match is exact: "dark" is not "Dark", so the field stays as it was, yet the result is
    // still true and later keys are read.
    if (ammessi.isEmpty() || ammessi.contains(v))
        campo = v;
    return true;
}

} // namespace

ValoriProfilo leggi_profilo(const QString& path, AspettoReport& aspetto)
{
    ValoriProfilo v;
    const std::optional<json::Ordered> file = json::leggi(path);
    // Returning here leaves `aspetto` untouched, so the caller's appearance values survive an
    // unusable file.
    if (!file || !file->is_object())
        return v;
    const json::Ordered& f = *file;
    const QStringList temi = {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")};
    const QStringList lingue = {QStringLiteral("IT"), QStringLiteral("EN")};
    // Each step runs only when every one before it read well.
    (void)(leggi_testo(f, "callsign", v.callsign) && leggi_testo(f, "note_op", v.note_op)
           && leggi_testo(f, "tema", v.tema, temi) && leggi_aspetto(f, aspetto)
           && leggi_testo(f, "lingua", v.lingua, lingue) && leggi_testo(f, "window_state", v.window_state));
    return v;
}

void scrivi_profilo(const QString& path, const ValoriProfilo& valori, const AspettoReport& aspetto)
{
    // Starting from an empty object means that any key of the old file not set again below is
    // lost.
    json::Ordered f = json::Ordered::object();
    f["callsign"] = valori.callsign.trimmed().toStdString();
    f["lingua"] = valori.lingua.toStdString();
    f["note_op"] = valori.note_op.trimmed().toStdString();
    f["tema"] = valori.tema.toStdString();
    scrivi_aspetto(f, aspetto);
    f["window_state"] = valori.window_state.toStdString();
    json::scrivi(path, f);
}

bool massimizza(const ValoriProfilo& valori)
{
    // Empty also covers a reading stopped early: a number under "tema" leaves window_state unread,
    // and the window opens maximised.
    return valori.window_state.isEmpty() || valori.window_state == u"zoomed";
}

std::optional<QStringList> leggi_storico(const QString& path)
{
    const std::optional<json::Ordered> file = json::leggi(path);
    if (!file || !file->is_array())
        return std::nullopt;
    QStringList out;
    for (const json::Ordered& v : *file) {
        if (!v.is_string())
            continue;
        const QString p = QString::fromStdString(v.get<std::string>());
        if (!out.contains(p))
            out << p;
        // Only distinct texts count towards the limit, so repeats and non-text entries do not use
        // up places.
        if (out.size() == kStoricoMassimo)
            break;
    }
    return out;
}

QStringList con_in_testa(QStringList storico, const QString& path)
{
    // Entries are compared as text, so the path is normalised first: "logs/../a.adi" and "a.adi"
    // become the same entry.
    const QString assoluto = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    storico.removeAll(assoluto);
    storico.prepend(assoluto);
    // Ten other paths plus the new one make eleven, and the cut drops the oldest.
    if (storico.size() > kStoricoMassimo)
        storico.resize(kStoricoMassimo);
    return storico;
}

bool scrivi_storico(const QString& path, const QStringList& storico)
{
    json::Ordered lista = json::Ordered::array();
    for (const QString& p : storico)
        lista.push_back(p.toStdString());
    try {
        json::scrivi(path, lista, json::Forma::Riga);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QStringList aggiungi_storico(const QString& storico_path, const QStringList& attuale, const QString& path)
{
    // The file wins over `attuale` even when it holds an empty array; only a failed read falls
    // back to the caller's list.
    const QStringList nuovo = con_in_testa(leggi_storico(storico_path).value_or(attuale), path);
    scrivi_storico(storico_path, nuovo);
    return nuovo;
}

QStringList storico_da_file(const QString& storico_path, const QStringList& attuale)
{
    if (!QFileInfo::exists(storico_path))
        return attuale;
    return leggi_storico(storico_path).value_or(QStringList{});
}

QStringList esistenti(const QStringList& storico)
{
    QStringList out;
    for (const QString& p : storico)
        if (!p.isEmpty() && QFileInfo::exists(p))
            out << p;
    return out;
}

bool leggi_controllo_post_apertura(const QString& path)
{
    const std::optional<json::Ordered> file = json::leggi(path);
    if (!file || !file->is_object())
        return false;
    const auto it = file->find("controllo_post_apertura");
    if (it == file->end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // A number works as a flag too: 1 gives true and 0 false, while a text or null gives false.
    return it->is_number() && it->get<double>() != 0.0;
}

bool scrivi_controllo_post_apertura(const QString& path, bool attivo)
{
    json::Ordered f = json::Ordered::object();
    f["controllo_post_apertura"] = attivo;
    try {
        json::scrivi(path, f, json::Forma::RigaAscii);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ludrano::impostazioni
