/*
 * Turns JSON text into an ordered value and back. Reading gives one empty result both for a file
 * that won't open and for text that won't parse. Writing builds the whole text in memory before
 * handing it to the atomic file writer.
 */
#include "core/json_file.h"

#include "core/file_atomico.h"

#include <QFile>

namespace ludrano::json {

std::optional<Ordered> leggi(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // No callback and no exceptions: a syntax error comes back as a discarded value instead of a
    // throw.
    Ordered value = Ordered::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string come_testo(const Ordered& value, Forma forma)
{
    // Invalid UTF-8 in a string becomes U+FFFD; the library's default handler would throw.
    constexpr auto sostituisci = nlohmann::ordered_json::error_handler_t::replace;
    if (forma == Forma::Indentata)
        return value.dump(2, ' ', false, sostituisci);
    const bool ascii = forma == Forma::RigaAscii;
    // nlohmann's compact form has no blank after its separators; the one-line files have one.
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i)
            out += (i ? ", " : "") + come_testo(value[i], forma);
        return out + "]";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool primo = true;
        for (const auto& [k, v] : value.items()) {
            out += (primo ? "" : ", ") + Ordered(k).dump(-1, ' ', ascii, sostituisci) + ": " + come_testo(v, forma);
            primo = false;
        }
        return out + "}";
    }
    return value.dump(-1, ' ', ascii, sostituisci);
}

void scrivi(const QString& path, const Ordered& value, Forma forma)
{
    scrivi_file_atomico(path, QByteArray::fromStdString(come_testo(value, forma)));
}

} // namespace ludrano::json
