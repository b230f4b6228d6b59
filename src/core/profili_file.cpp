/*
 * Reads the profiles file from disk, sorts the outcome into missing, read or unreadable, and
 * answers typed questions about the parsed JSON. leggi_file_profili does the disk read;
 * profilo_dal_file goes through it on every call, while the remaining helpers work on JSON already
 * in memory. Bad content comes back as a state with a reason, or as the caller's default, not as
 * an exception.
 */
#include "core/profili_file.h"

#include <QFile>
#include <QFileInfo>

namespace ludrano {

namespace {

// A profiles file is a few kilobytes; past these limits it is not one, and reading it
// whole (or writing it back, whose serialiser recurses) would only risk the program.
constexpr qint64 kDimensioneMassima = 32 * 1024 * 1024;
constexpr int kProfonditaMassima = 512;

FileProfili illeggibile(const QString& perche)
{
    FileProfili f;
    f.stato = FileProfili::Stato::Illeggibile;
    f.errore = perche;
    return f;
}

} // namespace

FileProfili leggi_file_profili(const QString& profili_path)
{
    const QFileInfo info(profili_path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return illeggibile(QStringLiteral("%1 non è un file").arg(profili_path));
    if (info.size() > kDimensioneMassima)
        return illeggibile(QStringLiteral("%1 è troppo grande (%2 byte)").arg(profili_path).arg(info.size()));
    QFile file(profili_path);
    if (!file.open(QIODevice::ReadOnly))
        return illeggibile(QStringLiteral("%1: %2").arg(profili_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A file with nothing but whitespace gives the same result as no file: state Mancante and an
    // empty object.
    if (bytes.trimmed().isEmpty())
        return {};

    bool troppo_profondo = false;
    // The outermost container arrives with depth 0, so 512 nested levels pass and the 513th trips
    // the limit. Returning false drops that container while parsing goes on, so the flag is what
    // tells a pruned document from a whole one.
    const json::Ordered::parser_callback_t limite = [&](int depth, json::Ordered::parse_event_t event,
                                                         json::Ordered&) {
        const bool apre = event == json::Ordered::parse_event_t::object_start
                          || event == json::Ordered::parse_event_t::array_start;
        if (apre && depth >= kProfonditaMassima) {
            troppo_profondo = true;
            return false;
        }
        return true;
    };
    // With exceptions turned off, a syntax error yields a discarded value; it is tested after the
    // depth, so a file too deep gets the depth message.
    json::Ordered doc = json::Ordered::parse(bytes.constBegin(), bytes.constEnd(), limite, false);
    if (troppo_profondo)
        return illeggibile(QStringLiteral("%1 è annidato oltre %2 livelli").arg(profili_path).arg(kProfonditaMassima));
    if (doc.is_discarded())
        return illeggibile(QStringLiteral("%1 non è JSON valido").arg(profili_path));
    if (!doc.is_object())
        return illeggibile(QStringLiteral("%1 non contiene un oggetto JSON").arg(profili_path));
    FileProfili f;
    f.stato = FileProfili::Stato::Letto;
    f.contenuto = std::move(doc);
    return f;
}

std::optional<json::Ordered> profilo_dal_file(const QString& profili_path, const QString& nome)
{
    const FileProfili f = leggi_file_profili(profili_path);
    // The state needs no test here: contenuto stays an empty object unless the file was read, so
    // the search finds nothing.
    const auto it = f.contenuto.find(nome.toStdString());
    if (it == f.contenuto.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

QString testo_profilo(const json::Ordered& profilo, std::string_view chiave, const QString& assente)
{
    if (!profilo.is_object())
        return assente;
    const auto it = profilo.find(chiave);
    if (it == profilo.end() || !it->is_string())
        return assente;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

bool flag_profilo(const json::Ordered& profilo, std::string_view chiave, bool assente)
{
    if (!profilo.is_object())
        return assente;
    const auto it = profilo.find(chiave);
    if (it == profilo.end())
        return assente;
    if (it->is_boolean())
        return it->get<bool>();
    // 1 reads as true and 0 as false, while the string "true" or a null falls through to assente.
    if (it->is_number())
        return it->get<double>() != 0.0;
    return assente;
}

std::optional<QString> nome_profilo_predefinito(const json::Ordered& profili)
{
    if (!profili.is_object())
        return std::nullopt;
    // Fallback when no entry is flagged: {"A": {}, "B": {"default": true}} gives B, and without
    // the flag gives A.
    std::optional<QString> primo;
    for (const auto& [nome, profilo] : profili.items()) {
        if (!profilo.is_object())
            continue;
        if (flag_profilo(profilo, "default", false))
            return QString::fromStdString(nome);
        if (!primo)
            primo = QString::fromStdString(nome);
    }
    return primo;
}

} // namespace ludrano
