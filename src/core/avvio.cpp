/*
 * Looks up the start-up icon and splash image on disk and computes where and how long the splash
 * shows. A search tries fixed file names over a list of folders and returns the first regular file
 * found, or nothing. The geometry functions work in whole pixels from the sizes given, and nothing
 * here keeps state between calls.
 */
#include "core/avvio.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace ludrano::avvio {

namespace {
const char* const kSottocartelle[] = {"", "assets", "resources"};
const char* const kIcone[] = {"adif_vek.ico", "icon.ico", "logo.ico", "app.ico", "diriviv.ico"};
const char* const kSplash[] = {"splash.png", "splash.bmp", "splash.jpg", "splash.jpeg",
                               "banner.png", "banner.bmp", "logo.png"};

// The empty sub-folder entry means the folder itself; a directory bearing a wanted name does not
// count, since only regular files pass.
std::optional<QString> esiste(const QString& cartella, const char* sotto, const char* nome)
{
    QDir d(cartella);
    const QString p = *sotto ? d.filePath(QLatin1String(sotto) + u'/' + QLatin1String(nome))
                             : d.filePath(QLatin1String(nome));
    if (QFileInfo(p).isFile())
        return p;
    return std::nullopt;
}
} // namespace

QStringList cartelle_ricerca(const QStringList& candidate)
{
    QStringList out;
    for (const QString& c : candidate)
        if (!c.isEmpty() && !out.contains(c))
            out.append(c);
    return out;
}

std::optional<QString> trova_icona(const QStringList& cartelle)
{
    for (const QString& c : cartelle)
        for (const char* sub : kSottocartelle)
            for (const char* nome : kIcone)
                if (auto p = esiste(c, sub, nome))
                    return p;
    return std::nullopt;
}

// Sub-folders are the inner loop, so splash.png in assets wins over splash.bmp in the folder
// itself.
std::optional<QString> trova_immagine_splash(const QStringList& cartelle)
{
    for (const QString& c : cartelle)
        for (const char* nome : kSplash)
            for (const char* sub : kSottocartelle)
                if (auto p = esiste(c, sub, nome))
                    return p;
    return std::nullopt;
}

QRect geometria_splash(const QSize& schermo, const QSize& immagine)
{
    if (immagine.width() <= 0 || immagine.height() <= 0)
        return geometria_banner(schermo);
    // The 1.0 keeps small images from being enlarged. A 1200 x 600 image on a 1000 x 1000 screen
    // gets min(0.5, 1, 1), so 600 x 300 at (200, 350).
    const double scala = std::min({0.6 * schermo.width() / immagine.width(),
                                   0.6 * schermo.height() / immagine.height(), 1.0});
    const int w = static_cast<int>(immagine.width() * scala);
    const int h = static_cast<int>(immagine.height() * scala);
    return QRect((schermo.width() - w) / 2, (schermo.height() - h) / 2, w, h);
}

QRect geometria_banner(const QSize& schermo)
{
    return QRect((schermo.width() - 420) / 2, (schermo.height() - 260) / 2, 420, 260);
}

// After 800 ms of a 2500 ms minimum, 1700 remain; after 3000 ms the result is 0, not negative.
int attesa_prima_dissolvenza(qint64 trascorsi_ms, int minimo_ms)
{
    return static_cast<int>(std::max<qint64>(0, minimo_ms - trascorsi_ms));
}

} // namespace ludrano::avvio
