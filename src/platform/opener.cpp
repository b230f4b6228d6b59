/*
 * Sends each request to a replaceable function kept in a static, or to QDesktopServices when none
 * is set; a file path becomes a file URL and takes the same way.
 */
#include "platform/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace ludrano::platform {

namespace {
std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> f;
    return f;
}
} // namespace

bool apri_indirizzo(const QString& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

bool apri_file(const QString& path)
{
    return apri_indirizzo(QUrl::fromLocalFile(path).toString());
}

void imposta_opener(std::function<bool(const QString& url)> f)
{
    opener() = std::move(f);
}

} // namespace ludrano::platform
