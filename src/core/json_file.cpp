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
    Ordered value = Ordered::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

void scrivi(const QString& path, const Ordered& value)
{
    const std::string text =
        value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    scrivi_file_atomico(path, QByteArray::fromStdString(text));
}

} // namespace ludrano::json
